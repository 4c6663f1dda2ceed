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
    }
    return {};
}
} // namespace disckit
