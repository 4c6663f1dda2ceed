#pragma once

#include <juce_core/juce_core.h>

// A file the program writes, made anew: whatever has the name already (an old
// file, a FIFO, a link) is removed first, never opened, so nothing is written
// through a link into another file and no open waits for a FIFO's reader; the
// file is then created exclusively (O_EXCL, O_NOFOLLOW), so an entry that
// appears under the name in between makes the creation fail instead. A folder
// of that name is left alone and fails the creation.
//
// Used for the DDP set's files, the temporary files that the WAV export, the
// PQ sheet and the CD-TEXT file are written to before they take their names,
// and the test CD's rendered audio. As a juce::OutputStream it gathers small
// writes in a buffer of its own and remembers the first failure.
class NewFile : public juce::OutputStream
{
public:
    explicit NewFile(const juce::File& file, int mode = 0644);
    ~NewFile() override;

    bool openedOk() const { return fd >= 0; }
    bool hasFailed() const { return failed; }
    // Why the file cannot be created or written ("Permission denied", ...).
    const juce::String& getError() const { return error; }

    // Closes the file; false when the close or any write before it failed.
    bool close();

    void flush() override;
    bool setPosition(juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write(const void* data, size_t numBytes) override;

    // Makes the file anew and returns its descriptor open for writing, -1
    // (errno set) when it cannot be made. The caller closes it.
    static int create(const juce::File& file, int mode = 0644);

private:
    bool store(const char* data, size_t size);

    int fd = -1;
    bool failed = false;
    juce::int64 position = 0;
    juce::String error;
    static constexpr size_t bufferSize = 1 << 16;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;

    JUCE_DECLARE_NON_COPYABLE(NewFile)
};
