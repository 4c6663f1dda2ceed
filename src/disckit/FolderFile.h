#pragma once

#include <string>

#include <juce_core/juce_core.h>

namespace disckit
{
// A file of a virtual recorder's folder, taken as outside input: only a
// regular file that lies inside the folder (its links followed) is read. A
// pipe, a device or a link leading out of the folder is refused without a
// read, so none can block a reader or feed it without end; the file
// system's size of such a file is 0 and says nothing. A file is opened
// without blocking and checked on what was opened, and a cap holds on the
// bytes actually read.
class FolderFile
{
public:
    enum class Status
    {
        ok,
        missing,      // no such file (or a link to none)
        outside,      // the name, its links followed, leads out of the folder
        notRegular,   // a pipe, a device, a socket or a folder
        unreadable,   // it cannot be opened or read
        tooLarge,     // more bytes than the cap
    };

    // The size of the regular file `name` leads to from `folder`. A relative
    // name is taken from the folder, an absolute one as it stands (as
    // libcdio takes the names of a cue sheet).
    static Status size(const juce::File& folder, const std::string& name, juce::int64& bytes);

    // The whole file into `data` when it holds at most maxBytes; at most
    // maxBytes + 1 bytes are ever read.
    static Status read(const juce::File& folder, const std::string& name, juce::int64 maxBytes,
                       juce::MemoryBlock& data);

    // What a refusal means, for a reason ("not a regular file (a pipe or a
    // device)").
    static std::string describe(Status status);
};
} // namespace disckit
