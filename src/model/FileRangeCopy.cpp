/*
 * Copies one block per call from a file offset to the output's current position. It uses the
 * kernel function held in kernel first and, once that copies nothing, falls back to pread into a 1
 * MiB buffer followed by write.
 */
#include "FileRangeCopy.h"

#include <cerrno>
#include <unistd.h>

ssize_t FileRangeCopy::kernelCopy(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t bytes,
                                  unsigned int flags)
{
    return ::copy_file_range(in, inOffset, out, outOffset, bytes, flags);
}

FileRangeCopy::FileRangeCopy(KernelCopy k) : kernel(k)
{
}

FileRangeCopy::Outcome FileRangeCopy::copy(int in, juce::int64 offset, int out, size_t bytes, size_t& copied)
{
    copied = 0;
    // The loop repeats only after EINTR; a result of 0 or any other error clears kernel for good,
    // so later calls go straight to reading and writing.
    while (kernel != nullptr)
    {
        // A local copy of the offset leaves the input's file position alone, and a null output
        // offset makes the kernel write at and advance the output's position.
        loff_t from = (loff_t) offset;
        const auto n = kernel(in, &from, out, nullptr, bytes, 0);
        if (n > 0)
        {
            copied = (size_t) n;
            return Outcome::copied;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing copied: the end of the input, or a file system that copies
        // nothing this way (some report 0 for files they cannot copy); the
        // read below tells which.
        kernel = nullptr;
    }
    // After a kernel failure the same offset is read again, so no bytes are skipped.
    return readAndWrite(in, offset, out, bytes, copied);
}

FileRangeCopy::Outcome FileRangeCopy::readAndWrite(int in, juce::int64 offset, int out, size_t bytes, size_t& copied)
{
    if (buffer == nullptr)
        buffer.malloc(bufferBytes);
    // A request larger than 1 MiB copies only its first 1 MiB, as reported in copied.
    const size_t want = std::min(bytes, bufferBytes);
    ssize_t got = 0;
    do
        got = ::pread(in, buffer.get(), want, (off_t) offset);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return Outcome::endOfInput;
    if (got < 0)
        return Outcome::readFailed;
    // Short writes resume until the whole block read is out; a write of 0 counts as a failure.
    for (size_t done = 0; done < (size_t) got;)
    {
        const auto n = ::write(out, buffer.get() + done, (size_t) got - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Outcome::writeFailed;
        done += (size_t) n;
    }
    copied = (size_t) got;
    return Outcome::copied;
}
