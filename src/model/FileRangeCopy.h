#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

// Copies byte ranges of one file to the file position of another, block by
// block. The kernel copies (copy_file_range): the bytes never pass through
// the program, as with a plain file copy. Where it cannot copy between the
// two files (another file system, an old kernel, a file system that refuses:
// EXDEV, ENOSYS, EINVAL, EOPNOTSUPP and the like) the copy goes on by reading
// and writing, from the byte where the kernel stopped; so does every block
// after it. Any other failure of the kernel's copy is also tried again by
// reading and writing, which tells a failed read from a failed write.
class FileRangeCopy
{
public:
    // copy_file_range's form; a test puts a stand-in that fails here.
    using KernelCopy = ssize_t (*)(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t bytes,
                                   unsigned int flags);
    static ssize_t kernelCopy(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t bytes, unsigned int flags);

    explicit FileRangeCopy(KernelCopy kernel = &kernelCopy);

    enum class Outcome
    {
        copied,       // `copied` bytes (1 to `bytes`) went out
        endOfInput,   // the input ends at `offset`
        readFailed,
        writeFailed
    };

    // Copies up to `bytes` bytes of `in` from `offset` on (its file position
    // is not used) to `out` at its file position, which advances.
    Outcome copy(int in, juce::int64 offset, int out, size_t bytes, size_t& copied);

    // Whether the kernel still copies (false once it could not).
    bool copiesInKernel() const { return kernel != nullptr; }

private:
    Outcome readAndWrite(int in, juce::int64 offset, int out, size_t bytes, size_t& copied);

    KernelCopy kernel;
    static constexpr size_t bufferBytes = (size_t) 1 << 20;
    juce::HeapBlock<char> buffer;   // made when reading and writing first
};
