#pragma once

#include <functional>

// A point where a test of the whole program holds a long job until it has
// acted (closed a window, answered a box), so that what the test checks never
// depends on how fast the job runs. For jobs that nothing outside the program
// can hold: burns, copies and uploads are held by the virtual recorder and
// the test servers instead.
//
// Off unless the environment variable PLINDOR_JOB_HOLDS names a folder by its
// full path: then a job reaching the point `name` waits while that folder
// holds a file "<name>.hold", at most two minutes, and no longer than
// `keepWaiting` says yes, so a job asked to stop goes on to its end at once.
class JobHold
{
public:
    static void at(const char* name, const std::function<bool()>& keepWaiting);

    static constexpr int maxHoldMs = 120 * 1000;
};
