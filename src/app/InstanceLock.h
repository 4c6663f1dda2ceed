#pragma once

#include <juce_core/juce_core.h>

// One running program per user: an exclusive lock on a file in the user's
// private cache folder, held for the life of the process. The holder writes
// into the file where its window can be found, so that a second start of the
// same user can bring that window to the front instead of opening its own.
// Other users (and tests, which run with folders of their own) have other
// lock files and are never blocked.
class InstanceLock
{
public:
    enum class State
    {
        held,         // this process is the one instance
        heldElsewhere,// another process of this user holds the lock
        unavailable   // the lock file cannot be used: the program runs without the check
    };

    // What the running instance wrote into the lock file.
    struct Holder
    {
        int processId = 0;
        juce::uint64 window = 0;  // its native top-level window, 0 while it has none
        juce::String display;     // the X display that window lives on
    };

    explicit InstanceLock(const juce::File& lockFile);
    ~InstanceLock();

    State getState() const { return state; }
    const juce::File& getFile() const { return file; }

    // While held: records the window a second start should raise.
    void publishWindow(juce::uint64 window, const juce::String& display);

    // The holder's record (another process's, when heldElsewhere).
    Holder readHolder() const;

    // "instance.lock" in the user's private cache folder.
    static juce::File defaultLockFile();

private:
    juce::File file;
    int handle = -1;
    State state = State::unavailable;

    JUCE_DECLARE_NON_COPYABLE(InstanceLock)
};
