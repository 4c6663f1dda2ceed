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
        link,         // (writing) a symbolic link
        hardLink,     // (writing) a file with other names
        folder,       // (writing) a folder stands in its place
        unwritable,   // (writing) it cannot be created or opened
    };

    // The size of the regular file `name` leads to from `folder`. A relative
    // name is taken from the folder, an absolute one as it stands (as
    // libcdio takes the names of a cue sheet).
    static Status size(const juce::File& folder, const std::string& name, juce::int64& bytes);

    // The whole file into `data` when it holds at most maxBytes; at most
    // maxBytes + 1 bytes are ever read.
    static Status read(const juce::File& folder, const std::string& name, juce::int64 maxBytes,
                       juce::MemoryBlock& data);

    // The regular file `name` of the folder (a plain name, no "/"), created
    // or emptied, opened for writing into `fd` (to be closed by the caller).
    // Only a regular file of the folder itself is written: a link is never
    // followed (in the folder or out of it; a hard link's other names would
    // change too), and a pipe or a device is never opened (O_NONBLOCK,
    // checked on what was opened before a byte is cut or written). A refused
    // file is left as it is.
    // `error` receives the operating system's error of an unwritable file.
    static Status create(const juce::File& folder, const std::string& name, int& fd, int& error);

    // What a refusal means, for a reason ("not a regular file (a pipe or a
    // device)").
    static std::string describe(Status status);
};
} // namespace disckit
