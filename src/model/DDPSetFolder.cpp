/*
 * Finds and reads the files of one image-set folder on a POSIX file system. Symbolic links are
 * followed, but anything that does not resolve to a regular file is refused. A DDPSetFolder takes
 * a sorted snapshot of the folder's non-folder entries when it is constructed. find looks for the
 * exact name first and only then matches the snapshot regardless of case. readWhole and readAt
 * both open files through openRegular, which checks the node before the open and checks the open
 * descriptor again afterwards.
 */
#include "DDPSetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// stat() of the file, links followed; false when nothing is there (a link
// that leads nowhere included).
bool statOf(const juce::File& file, struct stat& st)
{
    return ::stat(file.getFullPathName().toRawUTF8(), &st) == 0;
}

bool isFolder(const juce::File& file)
{
    struct stat st {};
    return statOf(file, st) && S_ISDIR(st.st_mode);
}

// lstat(): whether anything, even a link that leads nowhere, has the name.
bool hasEntry(const juce::File& file)
{
    struct stat st {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &st) == 0;
}
}

DDPSetFolder::DDPSetFolder(const juce::File& f) : folder(f)
{
    // isFolder follows links, so any entry that resolves to a folder is left out of the snapshot.
    for (const auto& entry : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (! isFolder(entry))
            entries.add(entry);
    // Sorting makes the case-insensitive search in find deterministic: when several names match,
    // it returns the last one in sorted order.
    entries.sort();
}

bool DDPSetFolder::isPlainName(const juce::String& name)
{
    // These rules keep the name to a single entry inside the folder. Without them, a name from the
    // set could reach a parent folder or a subfolder.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf("/\\"))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

juce::File DDPSetFolder::childOf(const juce::File& f, const juce::String& plainName)
{
    // juce::File::getChildFile would read a leading '~' as a home folder.
    return juce::File(f.getFullPathName() + juce::File::getSeparatorString() + plainName);
}

juce::File DDPSetFolder::find(const juce::String& name) const
{
    if (! isPlainName(name))
        return {};
    const auto exact = childOf(folder, name);
    // hasEntry uses lstat, so an exact name that is a dangling link is returned here. It is not
    // replaced by a case variant, and reading it later reports missing.
    if (hasEntry(exact) && ! isFolder(exact))
        return exact;
    juce::File found;
    for (const auto& f : entries)
        if (f.getFileName().equalsIgnoreCase(name))
            found = f;
    return found;
}

juce::File DDPSetFolder::lookUp(const juce::File& f, const juce::String& name)
{
    if (! isPlainName(name))
        return {};
    const auto exact = childOf(f, name);
    if (hasEntry(exact) && ! isFolder(exact))
        return exact;
    // The exact test runs first, so the folder is listed only when that test fails.
    return DDPSetFolder(f).find(name);
}

DDPSetFolder::Node DDPSetFolder::nodeOf(const juce::File& file, juce::int64* size)
{
    struct stat st {};
    if (! statOf(file, st))
        return Node::none;
    if (! S_ISREG(st.st_mode))
        return Node::other;
    // The size is filled in only for regular files.
    if (size != nullptr)
        *size = (juce::int64) st.st_size;
    return Node::regular;
}

int DDPSetFolder::openRegular(const juce::File& file, juce::int64* size)
{
    // A device is never opened (opening one can act on it); a FIFO that
    // takes the file's place after this look is opened without waiting for a
    // writer and refused by the second look.
    if (nodeOf(file) != Node::regular)
        return -1;
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Checks the opened descriptor itself, so a file swapped in between the look and the open is
    // refused.
    if (::fstat(fd, &st) != 0 || ! S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size != nullptr)
        *size = (juce::int64) st.st_size;
    return fd;
}

DDPSetFolder::Status DDPSetFolder::readWhole(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                                             juce::int64* sizeOut)
{
    data.reset();
    juce::int64 size = 0;
    const auto node = nodeOf(file, &size);
    if (sizeOut != nullptr)
        *sizeOut = size;
    if (node == Node::none)
        return Status::missing;
    if (node == Node::other)
        return Status::notRegular;
    // This early check against the size from stat avoids opening a file that is already known to
    // be too large.
    if (size > maxBytes)
        return Status::tooLarge;
    const int fd = openRegular(file, &size);
    if (fd < 0)
        return nodeOf(file) == Node::regular ? Status::unreadable : Status::notRegular;
    if (sizeOut != nullptr)
        *sizeOut = size;
    // Checks again with the size from fstat, since the file may have changed after the first look.
    if (size > maxBytes)
    {
        ::close(fd);
        return Status::tooLarge;
    }
    data.setSize((size_t) size);
    size_t done = 0;
    while (done < (size_t) size)
    {
        const auto got = ::read(fd, static_cast<char*>(data.getData()) + done, (size_t) size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A return of zero means the file ended early, for example because it shrank. The loop
        // stops, and the shortfall is reported as unreadable.
        if (got <= 0)
            break;
        done += (size_t) got;
    }
    ::close(fd);
    if (done != (size_t) size)
    {
        // Clears the block so the caller never receives part of a file.
        data.reset();
        return Status::unreadable;
    }
    return Status::ok;
}

bool DDPSetFolder::readAt(const juce::File& file, juce::int64 position, void* buffer, size_t count)
{
    if (position < 0)
        return false;
    juce::int64 size = 0;
    const int fd = openRegular(file, &size);
    if (fd < 0)
        return false;
    size_t done = 0;
    // Compares count with size minus position rather than adding position to count, which cannot
    // overflow. A range past the end reads nothing, so it fails for any nonzero count. A count of
    // zero succeeds for any non-negative position.
    if (position <= size && (juce::int64) count <= size - position)
        while (done < count)
        {
            const auto got = ::pread(fd, static_cast<char*>(buffer) + done, count - done, (off_t) (position + (juce::int64) done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (size_t) got;
        }
    ::close(fd);
    return done == count;
}
