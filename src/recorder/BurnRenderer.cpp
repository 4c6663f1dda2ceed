/*
 * Renders the plan's rows into one 16-bit stereo 44100 Hz WAV file for the recorder. render checks
 * the length, creates the file, skips the header space and calls renderRows, which writes each
 * track's rows in order: silence for offsets and rows without a file, and writeSource for the
 * rest. writeSource copies bytes unchanged through copyRaw for the program's audio images and
 * plain WAV files, and otherwise decodes, dithering where needed. Every failure goes through fail,
 * which throws Failed up to render; render then closes and deletes the file. dataBytes counts each
 * written byte for the header, which is written last.
 */
#include "BurnRenderer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "model/CDDuration.h"
#include "model/Dither.h"
#include "model/NewFile.h"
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
    // Scratch space for one block, allocated once per renderer; zeros stays zero for silence.
    juce::HeapBlock<int> left { (size_t) blockSamples }, right { (size_t) blockSamples };
    juce::AudioBuffer<float> floats { 2, blockSamples };
    juce::HeapBlock<char> bytes { (size_t) blockSamples * bytesPerSample, true };  // also the silence
    juce::HeapBlock<char> zeros { (size_t) blockSamples * bytesPerSample, true };
};

BurnRenderer::BurnRenderer(const IndexItemList& rows, Dither& d, int c)
    : items(rows), dither(d), carry(c), buffers(std::make_unique<Buffers>()),
      convertedBuffers(ConvertingSourceReader::makeBuffers())
{
}

BurnRenderer::~BurnRenderer() = default;

// Throws, so nothing after a call to fail runs; only render catches it.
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
    // A last leftover of 0 means no padding; 300 means padding.
    return left >= 1 && left <= 587;
}

juce::int64 BurnRenderer::audioBytes(const IndexItemList& rows, int carry)
{
    // Leftovers telescope: each row adds its own and takes the previous one's, starting from
    // carry, so with S samples per frame the total is every row's frames times S plus the last
    // leftover minus carry.
    juce::int64 samples = -carry;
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
    // The RIFF size counts the data plus the 36 header bytes that follow the first 8.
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
    // pwrite at offset 0 leaves the file position at the end of the audio.
    return ::pwrite(out, h, headerBytes, 0) == headerBytes;
}

BurnRenderer::Result BurnRenderer::render(const juce::File& wavFile)
{
    errorText = {};
    createFailed = false;
    stopped = false;
    dataBytes = 0;
    outFile = wavFile;
    resetDither(dither);

    Result result = Result::done;
    try
    {
        if (items.isEmpty())
            fail("The project holds no audio.");
        // The RIFF size field, 36 plus the data, must fit in 32 bits.
        if (audioBytes(items, carry) > 0xFFFFFFFFll - 36)
            fail("The project is too long for one WAV file.");

        // The seek leaves room for the header, which is filled in once the data size is known.
        out = NewFile::create(wavFile, 0600);
        if (out < 0 || ::lseek(out, headerBytes, SEEK_SET) != headerBytes)
            fail("Error creating file " + wavFile.getFullPathName() + ".", true);

        renderRows();

        if (! stopped)
        {
            // The header is written once every sample is in.
            if (! writeHeader((juce::uint32) dataBytes))
                fail("Error writing file " + wavFile.getFullPathName() + ".", true);
            // The close result is checked, since a write error can first show there.
            const int closed = ::close(out);
            out = -1;
            if (closed != 0)
                fail("Error writing file " + wavFile.getFullPathName() + ".", true);
        }
        result = stopped ? Result::stopped : Result::done;
    }
    catch (const Failed&)
    {
        result = Result::failed;
    }
    // Every path ends with the descriptor closed and out at -1.
    if (out >= 0)
        ::close(out);
    out = -1;
    // A stopped or failed rendering leaves no WAV behind.
    if (result != Result::done)
        wavFile.deleteFile();
    return result;
}

void BurnRenderer::writeBytes(const void* data, size_t bytes)
{
    auto* p = static_cast<const char*>(data);
    for (size_t done = 0; done < bytes;)
    {
        // Loops over short writes and retries on EINTR; any other error or a zero write fails.
        const auto n = ::write(out, p + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("Error writing temporary file " + outFile.getFullPathName() + ".", true);
        done += (size_t) n;
    }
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
    // render refuses an empty list, so the last row exists here; its track number bounds the loop.
    const int lastTrack = items.getLast()->track;
    const int n = items.size();
    int previousLeftover = carry;
    for (int t = 1; t <= lastTrack; ++t)
    {
        if (onProgress)
            onProgress((double) (t - 1) / lastTrack);
        // Rows are scanned once per track, so they are written grouped by track number in list
        // order.
        for (int i = 0; i < n; ++i)
        {
            const auto& row = *items.getReference(i);
            if (row.track != t)
                continue;

            // With S samples per frame, 100 frames, leftover 200 and a previous leftover of 50
            // give 100·S + 150 samples.
            const juce::int64 count = (juce::int64) row.length.getTimeInFrames() * samplesPerFrame
                                    + row.leftoverSamples - previousLeftover;
            if (count < 0 || row.indexOffset < 0 || row.leftoverSamples < 0 || row.leftoverSamples > 587)
                fail("The length of " + rowName(row) + " is invalid; the test CD cannot be written.");

            if (row.hasFile())
            {
                // The row's index offset goes down as silence before its source audio.
                writeSilence((juce::int64) row.indexOffset * samplesPerFrame);
                writeSource(row, count);
            }
            else
            {
                writeSilence(count);
            }
            // The next row takes this leftover off its own count.
            previousLeftover = row.leftoverSamples;

            // The session ends on a frame boundary.
            if (i == n - 1 && lastRowPadded(items))
                writeSilence(samplesPerFrame - row.leftoverSamples);

            // writeSource and copyRaw set stopped themselves when they see the stop request.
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
    // The source's first sample is its frame offset times S.
    const juce::int64 first = (juce::int64) row.fileOffset.getTimeInFrames() * samplesPerFrame;
    if (first < 0)
        fail("The source offset of " + rowName(row) + " is invalid; the test CD cannot be written.");

    // The program's own audio image holds the samples as they go on the disc.
    if (SourceReader::kindOf(file) == SourceReader::Kind::ddpImage)
    {
        // The image holds 4 bytes per sample, so its byte range is the sample range times 4.
        copyRaw(file, first * bytesPerSample, count * bytesPerSample);
        return;
    }

    juce::String error;
    ConvertingSourceReader::Options options;
    options.buffers = convertedBuffers;
    auto reader = SourceReader::openForDisc(file, error, options);
    if (reader == nullptr)
        fail(error + " The test CD cannot be written.");
    // A source shorter now than when it was added fails instead of reading past its end.
    if (first + count > reader->lengthInSamples)
        fail("File " + file.getFullPathName() + " no longer holds the audio of " + rowName(row)
             + ": it is shorter than when it was added. The test CD cannot be written.");

    // The reader's damage report is checked before the read result, so a damaged source gets the
    // damage text.
    const auto checkRead = [&](bool ok) {
        const auto damage = SourceIntegrity::failureOf(reader.get());
        if (damage.isNotEmpty())
            fail(SourceReader::damagedText(file.getFullPathName(), damage) + " The test CD cannot be written.");
        if (! ok)
            fail("Error reading file " + file.getFullPathName() + ". The test CD cannot be written.");
    };

    // A plain 16-bit stereo WAV file: its samples are copied as they are (a
    // converted source reads converted, whatever its file holds).
    auto* converting = dynamic_cast<ConvertingSourceReader*>(reader.get());
    // The raw copy needs a non-converting reader on a WAV of 2 channels of 16-bit integers, and
    // wavDataStart finding a plain format before the data; anything else decodes.
    if (converting == nullptr && SourceReader::kindOf(file) == SourceReader::Kind::wav && reader->numChannels == 2
        && reader->bitsPerSample == 16 && ! reader->usesFloatingPointData)
    {
        const auto dataStart = wavDataStart(file);
        if (dataStart > 0)
        {
            // The reader is dropped before the file is read directly.
            reader.reset();
            copyRaw(file, dataStart + first * bytesPerSample, count * bytesPerSample);
            return;
        }
    }

    auto& b = *buffers;
    const bool sixteenBit = reader->bitsPerSample == 16 && ! reader->usesFloatingPointData;
    for (juce::int64 done = 0; done < count;)
    {
        const int chunk = (int) std::min<juce::int64>(blockSamples, count - done);
        if (converting != nullptr)
        {
            // Converted: the disc's samples as the image writer gets them.
            checkRead(converting->readInt16LE(first + done, chunk, b.bytes.get()));
        }
        else if (sixteenBit)
        {
            // The samples pass unchanged: the top 16 bits of the reader's integers.
            int* channels[2] = { b.left.get(), b.right.get() };
            checkRead(reader->read(channels, 2, first + done, chunk, true));
            auto* o = reinterpret_cast<juce::uint8*>(b.bytes.get());
            for (int i = 0; i < chunk; ++i)
            {
                // The reader's integers carry the sample in their top 16 bits: 0x12340000 gives
                // 0x1234, written as the bytes 0x34, 0x12.
                const auto l = (juce::uint16) (channels[0][i] >> 16), r = (juce::uint16) (channels[1][i] >> 16);
                o[4 * i] = (juce::uint8) l;
                o[4 * i + 1] = (juce::uint8) (l >> 8);
                o[4 * i + 2] = (juce::uint8) r;
                o[4 * i + 3] = (juce::uint8) (r >> 8);
            }
        }
        else
        {
            // Cleared so channels the reader does not fill stay silent.
            b.floats.clear();
            checkRead(reader->read(&b.floats, 0, chunk, first + done, true, true));
            // A view of just the samples read, so dither and conversion touch only those.
            juce::AudioBuffer<float> view(b.floats.getArrayOfWritePointers(), 2, chunk);
            applyDither(&view, ditherType, noiseShaping, wordLength, dither);
            Dither::toInt16LE(view, 0, chunk, b.bytes.get());
        }
        writeBytes(b.bytes.get(), (size_t) chunk * bytesPerSample);
        done += chunk;
        // The stop request is polled once per block.
        if (stopRequested())
        {
            stopped = true;
            return;
        }
    }
}

// Returns the byte offset of the data chunk's body, or -1 when the file is not RIFF/WAVE or its
// format is not plain.
juce::int64 BurnRenderer::wavDataStart(const juce::File& file)
{
    juce::FileInputStream in(file);
    char id[4];
    if (! in.openedOk() || in.read(id, 4) != 4 || memcmp(id, "RIFF", 4) != 0)
        return -1;
    in.readInt();
    if (in.read(id, 4) != 4 || memcmp(id, "WAVE", 4) != 0)
        return -1;
    bool plainFormat = false;
    while (! in.isExhausted())
    {
        if (in.read(id, 4) != 4)
            return -1;
        // Sizes are read as unsigned 32-bit values.
        const juce::int64 size = (juce::uint32) in.readInt();
        const juce::int64 body = in.getPosition();
        if (memcmp(id, "fmt ", 4) == 0)
        {
            const int tag = (juce::uint16) in.readShort();
            const int channels = in.readShort();
            const int rate = in.readInt();
            in.readInt();
            const int align = in.readShort();
            const int bits = in.readShort();
            // A data chunk before any fmt chunk finds plainFormat false and gives -1.
            plainFormat = (tag == 1 || tag == 0xFFFE) && channels == 2 && rate == 44100 && align == 4 && bits == 16;
        }
        else if (memcmp(id, "data", 4) == 0)
        {
            return plainFormat ? body : -1;
        }
        // Odd chunk sizes carry one pad byte: a chunk of size 17 is followed by the next at body +
        // 18.
        if (! in.setPosition(body + size + (size & 1)))
            return -1;
    }
    return -1;
}

void BurnRenderer::copyRaw(const juce::File& file, juce::int64 offset, juce::int64 bytes)
{
    const auto name = file.getFullPathName();
    const int in = ::open(name.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("Error opening file " + name + ". The test CD cannot be written.");
    const auto readFailed = [&] {
        ::close(in);
        fail("Error reading file " + name + ". The test CD cannot be written.");
    };
    // The length is found by seeking to the end; the range checked must lie inside it.
    const juce::int64 length = ::lseek(in, 0, SEEK_END);
    if (length < offset + bytes)
    {
        ::close(in);
        fail("File " + name + " is shorter than the audio the project takes from it."
             " The test CD cannot be written.");
    }

    // In-kernel copy where the system offers it, else through a buffer; the
    // stop request is polled between blocks.
    constexpr juce::int64 bufferStep = (juce::int64) blockSamples * bytesPerSample;
    constexpr juce::int64 kernelStep = (juce::int64) 16 << 20;
    bool kernelCopy = true;
    // copy_file_range advances position itself; the buffered path advances it by hand.
    loff_t position = offset;
    for (juce::int64 done = 0; done < bytes;)
    {
        const auto chunk = (size_t) std::min<juce::int64>(kernelCopy ? kernelStep : bufferStep, bytes - done);
        ssize_t n = -1;
        if (kernelCopy)
        {
            n = ::copy_file_range(in, &position, out, nullptr, chunk, 0);
            // These errors switch to the buffered copy for the rest, and the block is tried again.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            {
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A full disc or file size limit is reported as a write failure of the temporary file.
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            {
                ::close(in);
                fail("Error writing temporary file " + outFile.getFullPathName() + ".", true);
            }
            // A zero result means the source ended early, a read failure.
            if (n <= 0)
                readFailed();
            // These bytes bypass writeBytes, so they are counted here.
            dataBytes += n;
        }
        else
        {
            n = ::pread(in, buffers->bytes.get(), chunk, position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                readFailed();
            position += n;
            writeBytes(buffers->bytes.get(), (size_t) n);
        }
        // On a stop the loop ends and the source is closed below.
        done += n;
        if (stopRequested())
        {
            stopped = true;
            break;
        }
    }
    ::close(in);
}
