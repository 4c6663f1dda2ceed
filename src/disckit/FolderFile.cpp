#include "FolderFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disckit
{
namespace
{
class Descriptor
{
public:
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

// The path with every link and every "." and ".." resolved; empty, with
// errno set, when that fails.
std::string resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

// Whether `path` names something below `folder` (both absolute and
// without "." or "..").
bool below(const std::string& folder, const std::string& path)
{
    const std::string prefix = ! folder.empty() && folder.back() == '/' ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

FolderFile::Status openInside(const juce::File& folder, const std::string& name, Descriptor& file,
                              juce::int64& bytes)
{
    using Status = FolderFile::Status;
    if (name.empty())
        return Status::missing;
    // Inside the folder as written and with every link followed: "/dev/ptmx"
    // and "../x" lead out, and so does a link to /dev/zero.
    const std::string base = folder.getFullPathName().toStdString();
    const std::string path = name.front() == '/' ? name : base + "/" + name;
    if (! below(std::filesystem::path(base).lexically_normal().string(),
                std::filesystem::path(path).lexically_normal().string()))
        return Status::outside;
    const std::string root = resolved(base);
    if (root.empty())
        return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;
    const std::string real = resolved(path);
    if (real.empty())
        return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;
    if (! below(root, real))
        return Status::outside;

    // A pipe opens at once when it is not to block, and is then refused for
    // what it is; O_NOFOLLOW: the path resolved above holds no link, so a
    // link put in its place since is not followed.
    file.fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return errno == ENOENT ? Status::missing : Status::unreadable;
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        return Status::unreadable;
    if (! S_ISREG(info.st_mode))
        return Status::notRegular;
    bytes = (juce::int64) info.st_size;
    return Status::ok;
}
} // namespace

FolderFile::Status FolderFile::size(const juce::File& folder, const std::string& name, juce::int64& bytes)
{
    Descriptor file;
    return openInside(folder, name, file, bytes);
}

FolderFile::Status FolderFile::read(const juce::File& folder, const std::string& name, juce::int64 maxBytes,
                                    juce::MemoryBlock& data)
{
    data.reset();
    Descriptor file;
    juce::int64 bytes = 0;
    const auto status = openInside(folder, name, file, bytes);
    if (status != Status::ok)
        return status;
    // The bytes read count, not the size: a file may grow while it is read.
    juce::int64 total = 0;
    char buffer[16384];
    while (total <= maxBytes)
    {
        const auto want = (size_t) std::min<juce::int64>((juce::int64) sizeof buffer, maxBytes + 1 - total);
        const ssize_t got = ::read(file.fd, buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Status::unreadable;
        if (got == 0)
            break;
        data.append(buffer, (size_t) got);
        total += got;
    }
    if (total > maxBytes)
    {
        data.reset();
        return Status::tooLarge;
    }
    return Status::ok;
}

FolderFile::Status FolderFile::create(const juce::File& folder, const std::string& name, int& fd, int& error)
{
    fd = -1;
    error = 0;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Status::outside;
    const auto fail = [&error](Status status) {
        error = errno;
        return status;
    };
    Descriptor dir;
    dir.fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unwritable);

    // What stands there now, its links not followed: nothing, or a regular
    // file of one name.
    struct stat before;
    const bool existed = ::fstatat(dir.fd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (! existed && errno != ENOENT)
        return fail(Status::unwritable);
    if (existed)
    {
        if (S_ISLNK(before.st_mode))
            return Status::link;
        if (S_ISDIR(before.st_mode))
            return Status::folder;
        if (! S_ISREG(before.st_mode))
            return Status::notRegular;
        if (before.st_nlink > 1)
            return Status::hardLink;
    }

    // Something put in its place since is caught on the open itself:
    // O_NOFOLLOW refuses a link, O_NONBLOCK opens a pipe without a reader
    // not at all (ENXIO) and one with a reader at once, and what was opened
    // is looked at before a byte of it is cut.
    Descriptor file;
    file.fd = ::openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (file.fd < 0)
    {
        if (errno == ELOOP)
            return Status::link;
        if (errno == EISDIR)
            return Status::folder;
        if (errno == ENXIO || errno == ENODEV)
            return Status::notRegular;
        return fail(Status::unwritable);
    }
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        return fail(Status::unwritable);
    if (! S_ISREG(info.st_mode))
        return Status::notRegular;
    if (info.st_nlink > 1)
        return Status::hardLink;
    if (existed && (info.st_dev != before.st_dev || info.st_ino != before.st_ino))
    {
        error = EAGAIN;   // replaced while it was opened
        return Status::unwritable;
    }
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (::ftruncate(file.fd, 0) != 0 || flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(Status::unwritable);
    fd = file.fd;
    file.fd = -1;
    return Status::ok;
}

std::string FolderFile::describe(Status status)
{
    switch (status)
    {
        case Status::ok: return "a regular file of the folder";
        case Status::missing: return "missing";
        case Status::outside: return "outside the disc's folder";
        case Status::notRegular: return "not a regular file (a pipe or a device)";
        case Status::unreadable: return "cannot be read";
        case Status::tooLarge: return "too large";
        case Status::link: return "a link";
        case Status::hardLink: return "a file with other names (a hard link)";
        case Status::folder: return "a folder";
        case Status::unwritable: return "cannot be written";
    }
    return {};
}
} // namespace disckit
