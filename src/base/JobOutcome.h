#pragma once

// How the work of a long job, or a step of one that can be stopped (a WAV
// export, the test CD's render, a scan of a disc's sub-channel), ended.
enum class JobOutcome
{
    done,     // all of it was done
    stopped,  // a stop was asked for and the work ended early
    failed    // it could not be done; an error text says why
};
