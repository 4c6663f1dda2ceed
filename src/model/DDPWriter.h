#pragma once

#include <functional>
#include <vector>

#include <juce_cryptography/juce_cryptography.h>

#include "DDPRecords.h"
#include "ConvertingSourceReader.h"
#include "IndexItem.h"
#include "TrackSource.h"

class CDItem;
class DDPOutputFile;

// Writes a project as a DDP 2.00 image set into a folder: the audio image,
// the data image of a data session, PQDESCR, CDTEXT.BIN (the project's
// originalCDText byte for byte when it holds one, else the program's own
// encoding of its texts), DDPMS, DDPID (the
// three control files enciphered with the lent cipher) and the MD5 list.
// Audio is streamed in small blocks: the sources are read on the calling
// thread, converted to 16 bits on a second one, and digested and stored by
// the image file's own helpers, all at the same time. A source at another
// rate or in floating point is read converted (ConvertingSourceReader, its
// segments converted on conversionWorkers threads).
//
// The write either produces the complete set or fails with errorText set and
// leaves none of the set's files behind (the folder itself is removed when
// nothing else is in it). It runs on any thread; progress and stop requests
// go through the two callbacks.
class DDPWriter
{
public:
    DDPWriter(CDItem& project, const juce::File& folder, bool writeCDText, const juce::BlowFish& cipher);
    ~DDPWriter();

    // progress: 0..1, or -1 for a busy bar.
    std::function<void(double progress, const juce::String& status)> onProgress;
    std::function<bool()> shouldStop;

    bool write();

    juce::String errorText;

    // Worker threads of each converted source (ConvertingSourceReader); 0 one
    // per core.
    int conversionWorkers = 0;

    // After a write: one entry per track of the audio session, in order, with
    // its source's format and the samples its conversion clipped or found
    // not to be numbers.
    TrackSources sources;

    // The names a set can hold, in the order they are written.
    static juce::StringArray setFileNames();

private:
    struct Failed
    {
    };
    [[noreturn]] void fail(const juce::String& message);
    void checkStop();
    void progress(double value, const juce::String& status);

    void writeSet();
    juce::MemoryBlock buildPQ();
    void writeAudioImage();
    void writeRowAudio(const IndexItem& row, juce::int64 frames);
    // Silence of the audio image, after everything queued before it.
    void queueZeros(juce::int64 bytes);
    void writeDataImage();
    void copyISOVolume(const IndexItem& row, class DDPOutputFile& out);
    void writeControlFile(const juce::String& name, juce::MemoryBlock plain);
    void removeSet();

    CDItem& project;
    juce::File folder;
    bool withCDText;
    const juce::BlowFish& cipher;
    bool hasDataSession = false;
    bool folderExisted = false;
    // Set once the folder is known to hold no older set: from then on every
    // set file in it is this writer's own and may be removed on failure.
    bool ownsSetFiles = false;
    // The bar's last value: the control-file steps change the status only.
    double bar = -1.0;

    std::unique_ptr<DDPOutputFile> image;
    juce::String imageName;
    juce::String imageDigest, dataDigest;
    juce::int64 imageFrames = 0, dataSectors = 0, dataStart = 0;
    juce::int64 queuedBytes = 0;  // bytes of the audio image handed to the conversion stage

    struct Conversion;
    std::unique_ptr<Conversion> conversion;
    // The converted sources' segment memory, shared by their readers.
    std::shared_ptr<ConvertingSourceReader::Buffers> convertedBuffers;
};
