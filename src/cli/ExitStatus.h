#pragma once

// The exit statuses of the modes without a window: 0 done (a sound set), 1 a
// refused or damaged input (the reason on standard error), 2 a usage error.
struct ExitStatus
{
    static constexpr int ok = 0;
    static constexpr int refused = 1;
    static constexpr int usage = 2;
};
