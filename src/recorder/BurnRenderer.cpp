#include "BurnRenderer.h"

#include "model/CDDuration.h"
#include "model/Dither.h"
#include "model/SourceIntegrity.h"
#include "model/SourceReader.h"

namespace
{
constexpr int samplesPerFrame = CDDuration::samplesPerFrame;
constexpr int bytesPerSample = 4;          // 16-bit stereo
constexpr int blockSamples = 1 << 18;      // 1 MiB of output per block

juce::String rowName(const IndexItem& row)
{
    return "track " + juce::String(row.track) + " index " + juce::String(row.index);
}

void putLE32(juce::uint8* p, juce::uint32 v)
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
    p[2] = (juce::uint8) (v >> 16);
    p[3] = (juce::uint8) (v >> 24);
}

void putLE16(juce::uint8* p, int v)
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
}
}

struct BurnRenderer::Buffers
{
    juce::HeapBlock<int> left { (size_t) blockSamples }, right { (size_t) blockSamples };
    juce::AudioBuffer<float> floats { 2, blockSamples };
    juce::HeapBlock<char> bytes { (size_t) blockSamples * bytesPerSample, true };  // also the silence
    juce::HeapBlock<char> zeros { (size_t) blockSamples * bytesPerSample, true };
};

BurnRenderer::BurnRenderer(const IndexItemList& rows, Dither& d) : items(rows), dither(d), buffers(std::make_unique<Buffers>())
{
}

BurnRenderer::~BurnRenderer() = default;

void BurnRenderer::fail(const juce::String& message, bool creating)
{
    errorText = message;
    createFailed = creating;
    throw Failed {};
}

bool BurnRenderer::lastRowPadded(const IndexItemList& rows)
{
    if (rows.isEmpty())
        return false;
    const int left = rows.getLast()->leftoverSamples;
    return left >= 1 && left <= 587;
}

juce::int64 BurnRenderer::audioBytes(const IndexItemList& rows)
{
    juce::int64 samples = 0;
    for (const auto& row : rows)
        samples += (juce::int64) (row->indexOffset + row->length.getTimeInFrames()) * samplesPerFrame;
    if (! rows.isEmpty())
    {
        samples += rows.getLast()->leftoverSamples;
        if (lastRowPadded(rows))
            samples += samplesPerFrame - rows.getLast()->leftoverSamples;
    }
    return samples * bytesPerSample;
}

bool BurnRenderer::writeHeader(juce::uint32 audioDataBytes)
{
    juce::uint8 h[headerBytes];
    memcpy(h, "RIFF", 4);
    putLE32(h + 4, 36 + audioDataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);                       // integer PCM
    putLE16(h + 22, 2);                       // channels
    putLE32(h + 24, 44100);
    putLE32(h + 28, 44100 * bytesPerSample);  // bytes a second
    putLE16(h + 32, bytesPerSample);          // block align
    putLE16(h + 34, 16);                      // bits
    memcpy(h + 36, "data", 4);
    putLE32(h + 40, audioDataBytes);
    return out->write(h, headerBytes);
}

BurnRenderer::Result BurnRenderer::render(const juce::File& wavFile)
{
    errorText = {};
    createFailed = false;
    stopped = false;
    dataBytes = 0;
    resetDither(dither);

    Result result = Result::done;
    try
    {
        if (items.isEmpty())
            fail("The project holds no audio.");
        if (audioBytes(items) > 0xFFFFFFFFll - 36)
            fail("The project is too long for one WAV file.");

        wavFile.deleteFile();
        out = std::make_unique<juce::FileOutputStream>(wavFile, 32768);
        if (! out->openedOk() || ! writeHeader(0))
            fail("Error creating file " + wavFile.getFullPathName() + ".", true);

        renderRows();

        if (! stopped)
        {
            // The header gets the real sizes only once every sample is in.
            if (! out->setPosition(0) || ! writeHeader((juce::uint32) dataBytes))
                fail("Error writing file " + wavFile.getFullPathName() + ".", true);
            out->flush();
            if (out->getStatus().failed())
                fail("Error writing file " + wavFile.getFullPathName() + ".", true);
            result = Result::done;
        }
        else
        {
            result = Result::stopped;
        }
    }
    catch (const Failed&)
    {
        result = Result::failed;
    }
    out.reset();
    if (result != Result::done)
        wavFile.deleteFile();
    return result;
}

void BurnRenderer::writeBytes(const void* data, size_t bytes)
{
    if (! out->write(data, bytes))
        fail("Error writing temporary file " + out->getFile().getFullPathName() + ".", true);
    dataBytes += (juce::int64) bytes;
}

void BurnRenderer::writeSilence(juce::int64 samples)
{
    while (samples > 0)
    {
        const int chunk = (int) std::min<juce::int64>(blockSamples, samples);
        writeBytes(buffers->zeros.get(), (size_t) chunk * bytesPerSample);
        samples -= chunk;
    }
}

void BurnRenderer::renderRows()
{
    const int lastTrack = items.getLast()->track;
    const int n = items.size();
    int previousLeftover = 0;
    for (int t = 1; t <= lastTrack; ++t)
    {
        if (onProgress)
            onProgress((double) (t - 1) / lastTrack);
        for (int i = 0; i < n; ++i)
        {
            const auto& row = *items.getReference(i);
            if (row.track != t)
                continue;

            const juce::int64 count = (juce::int64) row.length.getTimeInFrames() * samplesPerFrame
                                    + row.leftoverSamples - previousLeftover;
            if (count < 0 || row.indexOffset < 0 || row.leftoverSamples < 0 || row.leftoverSamples > 587)
                fail("The length of " + rowName(row) + " is invalid; the test CD cannot be written.");

            if (row.hasFile())
            {
                writeSilence((juce::int64) row.indexOffset * samplesPerFrame);
                writeSource(row, count);
            }
            else
            {
                writeSilence(count);
            }
            previousLeftover = row.leftoverSamples;

            // The session ends on a frame boundary.
            if (i == n - 1 && lastRowPadded(items))
                writeSilence(samplesPerFrame - row.leftoverSamples);

            if (stopped || stopRequested())
            {
                stopped = true;
                return;
            }
        }
    }
}

void BurnRenderer::writeSource(const IndexItem& row, juce::int64 count)
{
    const auto file = row.getFile();
    const juce::int64 first = (juce::int64) row.fileOffset.getTimeInFrames() * samplesPerFrame;
    if (first < 0)
        fail("The source offset of " + rowName(row) + " is invalid; the test CD cannot be written.");

    if (SourceReader::kindOf(file) == SourceReader::Kind::ddpImage)
    {
        copyImage(row, first, count);
        return;
    }

    juce::String error;
    auto reader = SourceReader::openChecked(file, error);
    if (reader == nullptr)
        fail(error + " The test CD cannot be written.");
    if (first + count > reader->lengthInSamples)
        fail("File " + file.getFullPathName() + " no longer holds the audio of " + rowName(row)
             + ": it is shorter than when it was added. The test CD cannot be written.");

    const auto checkRead = [&](bool ok) {
        const auto damage = SourceIntegrity::failureOf(reader.get());
        if (damage.isNotEmpty())
            fail(SourceReader::damagedText(file.getFullPathName(), damage) + " The test CD cannot be written.");
        if (! ok)
            fail("Error reading file " + file.getFullPathName() + ". The test CD cannot be written.");
    };

    auto& b = *buffers;
    const bool sixteenBit = reader->bitsPerSample == 16 && ! reader->usesFloatingPointData;
    for (juce::int64 done = 0; done < count;)
    {
        const int chunk = (int) std::min<juce::int64>(blockSamples, count - done);
        if (sixteenBit)
        {
            // The samples pass unchanged: the top 16 bits of the reader's integers.
            int* channels[2] = { b.left.get(), b.right.get() };
            checkRead(reader->read(channels, 2, first + done, chunk, true));
            auto* o = reinterpret_cast<juce::uint8*>(b.bytes.get());
            for (int i = 0; i < chunk; ++i)
            {
                const auto l = (juce::uint16) (channels[0][i] >> 16), r = (juce::uint16) (channels[1][i] >> 16);
                o[4 * i] = (juce::uint8) l;
                o[4 * i + 1] = (juce::uint8) (l >> 8);
                o[4 * i + 2] = (juce::uint8) r;
                o[4 * i + 3] = (juce::uint8) (r >> 8);
            }
        }
        else
        {
            b.floats.clear();
            checkRead(reader->read(&b.floats, 0, chunk, first + done, true, true));
            juce::AudioBuffer<float> view(b.floats.getArrayOfWritePointers(), 2, chunk);
            applyDither(&view, 1, 0, 1, dither);
            Dither::toInt16LE(view, 0, chunk, b.bytes.get());
        }
        writeBytes(b.bytes.get(), (size_t) chunk * bytesPerSample);
        done += chunk;
        if (stopRequested())
        {
            stopped = true;
            return;
        }
    }
}

void BurnRenderer::copyImage(const IndexItem& row, juce::int64 first, juce::int64 count)
{
    // The image holds the disc's samples as they go on the disc: copied as they are.
    const auto file = row.getFile();
    juce::FileInputStream in(file);
    if (! in.openedOk())
        fail("Error opening file " + file.getFullPathName() + ". The test CD cannot be written.");
    if ((first + count) * bytesPerSample > in.getTotalLength())
        fail("File " + file.getFullPathName() + " no longer holds the audio of " + rowName(row)
             + ": it is shorter than when it was written. The test CD cannot be written.");
    if (! in.setPosition(first * bytesPerSample))
        fail("Error reading file " + file.getFullPathName() + ". The test CD cannot be written.");

    auto* buffer = buffers->bytes.get();
    for (juce::int64 done = 0; done < count;)
    {
        const int chunk = (int) std::min<juce::int64>(blockSamples, count - done);
        const int bytes = chunk * bytesPerSample;
        if (in.read(buffer, bytes) != bytes)
            fail("Error reading file " + file.getFullPathName() + ". The test CD cannot be written.");
        writeBytes(buffer, (size_t) bytes);
        done += chunk;
        if (stopRequested())
        {
            stopped = true;
            return;
        }
    }
}
