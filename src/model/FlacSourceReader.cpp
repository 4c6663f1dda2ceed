/*
 * Decodes a FLAC stream through libFLAC's stream decoder and serves random-access reads as
 * left-aligned 32-bit integers, recording every fault it finds instead of hiding it. libFLAC calls
 * back into static functions that feed it bytes from the JUCE input stream and hand each decoded
 * frame to useFrame. useFrame copies the frame into a per-channel reservoir and checks that frame
 * numbering is continuous and the format is unchanged. readSamples serves samples from that
 * reservoir. When a wanted sample is not held, it either decodes the next frame or seeks a block
 * ahead of the sample. nextSample, positioned, seeking and scanning tell useFrame which of these
 * modes it is in.
 */
#include "FlacSourceReader.h"

#include <cstring>

namespace
{
// libFLAC hands back the client pointer given to FLAC__stream_decoder_init_stream, which the
// constructor sets to this reader.
FlacSourceReader& self(void* data)
{
    return *static_cast<FlacSourceReader*>(data);
}

// Produces the phrase that errorCallback puts before " near sample N"; any status not listed gets
// the generic wording.
juce::String describe(FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:          return "a stretch of its audio is unreadable";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:         return "a frame header is damaged";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame fails its checksum";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "a frame cannot be decoded";
        default:                                                   return "its data is damaged";
    }
}
}

// Any early return leaves opened false, and readSamples then fills its destination with zeros and
// returns false.
FlacSourceReader::FlacSourceReader(juce::InputStream* in) : juce::AudioFormatReader(in, "FLAC file")
{
    lengthInSamples = 0;
    decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr || input == nullptr)
        return;
    if (FLAC__stream_decoder_init_stream(decoder, readCallback, seekCallback, tellCallback, lengthCallback,
                                         eofCallback, writeCallback, metadataCallback, errorCallback, this)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return;
    // metadataCallback fills sampleRate, numChannels, bitsPerSample and lengthInSamples during
    // this call, so these tests see the STREAMINFO values.
    if (! FLAC__stream_decoder_process_until_end_of_metadata(decoder) || ! haveStreamInfo || sampleRate <= 0
        || numChannels == 0 || bitsPerSample == 0)
        return;
    // The byte position just past the metadata; rewind returns the input here to restart at sample
    // 0 without parsing the metadata again.
    if (! FLAC__stream_decoder_get_decode_position(decoder, &firstFrameOffset))
        return;
    opened = true;
    positioned = true;
    nextSample = 0;

    if (lengthInSamples == 0)
    {
        // No length in STREAMINFO (a stream encoded on the fly): count the
        // samples by decoding the whole stream once, then start over.
        scanning = true;
        // Decoder errors raised during the scan still reach fail, so a damaged stream is already
        // marked failed before any read.
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        scanning = false;
        // The end of the highest frame seen becomes the length; a stream with no frames keeps a
        // length of 0.
        lengthInSamples = scannedLength;
        // The scan left the decoder at the end of the stream, so it must be put back on the first
        // frame.
        rewind();
    }
}

FlacSourceReader::~FlacSourceReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete(decoder);
}

juce::String FlacSourceReader::failureText() const
{
    const juce::ScopedLock sl(failureLock);
    return failure;
}

// The first message wins, so later faults cannot replace it.
void FlacSourceReader::fail(const juce::String& text)
{
    {
        const juce::ScopedLock sl(failureLock);
        if (failure.isNotEmpty())
            return;  // the first fault explains the file best
        failure = text;
    }
    // failed is raised only after the text is stored, so whoever sees readFailed() true also finds
    // failureText() filled in.
    failed = true;
}

// ---- libFLAC callbacks ------------------------------------------------------

FLAC__StreamDecoderReadStatus FlacSourceReader::readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                             size_t* bytes, void* data)
{
    // libFLAC needs at least one byte of room; an empty request is treated as a fatal read.
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    // The request is capped at 2^30 bytes so that it fits the int that InputStream::read takes.
    const int got = self(data).input->read(buffer, (int) juce::jmin<size_t>(*bytes, 1 << 30));
    if (got < 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = (size_t) got;
    // A read of zero bytes is how libFLAC learns the stream has ended.
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacSourceReader::seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                             void* data)
{
    return self(data).input->setPosition((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacSourceReader::tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                             void* data)
{
    const auto position = self(data).input->getPosition();
    if (position < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = (FLAC__uint64) position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacSourceReader::lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                                 void* data)
{
    // A stream of unknown length reports the call as unsupported rather than as an error.
    const auto total = self(data).input->getTotalLength();
    if (total < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *length = (FLAC__uint64) total;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacSourceReader::eofCallback(const FLAC__StreamDecoder*, void* data)
{
    return self(data).input->isExhausted();
}

FLAC__StreamDecoderWriteStatus FlacSourceReader::writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                               const FLAC__int32* const buffer[], void* data)
{
    // Faults go through fail rather than aborting, so libFLAC keeps decoding and later frames can
    // still be read.
    self(data).useFrame(*frame, buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacSourceReader::metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    auto& r = self(data);
    // Only the first STREAMINFO block counts; any later one is ignored.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || r.haveStreamInfo)
        return;
    const auto& info = metadata->data.stream_info;
    r.haveStreamInfo = true;
    r.sampleRate = info.sample_rate;
    r.bitsPerSample = info.bits_per_sample;
    r.numChannels = info.channels;
    r.lengthInSamples = (juce::int64) info.total_samples;
    r.maxBlockSize = info.max_blocksize;
    // One buffer per channel, sized to the largest block (at least one sample); useFrame enlarges
    // a buffer when a frame is bigger.
    r.reservoir.assign(info.channels, std::vector<int>(juce::jmax(1u, info.max_blocksize)));
}

void FlacSourceReader::errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
{
    auto& r = self(data);
    // nextSample is where the decoder expected to be, so the reported position can be off by up to
    // one frame.
    r.fail(describe(status) + " near sample " + juce::String(r.nextSample));
}

// ---- Decoding -----------------------------------------------------------------

void FlacSourceReader::useFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[])
{
    const auto& header = frame.header;
    // Variable-blocksize frames carry their first sample; fixed-blocksize frames carry a frame
    // index. For example, frame 3 of 4096-sample blocks starts at 3 × 4096 = 12288 and ends at
    // 16384.
    const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                           ? (juce::int64) header.number.sample_number
                           : (juce::int64) header.number.frame_number * (juce::int64) header.blocksize;
    const auto end = first + (juce::int64) header.blocksize;

    if (scanning)
    {
        // While counting, only the furthest end matters, and the reservoir is left untouched.
        scannedLength = juce::jmax(scannedLength, end);
        return;
    }
    if (seeking)
    {
        // The frame a seek lands on is never checked by libFLAC; it lies
        // wholly before the wanted sample, so only its end is of use.
        nextSample = end;
        reservoirStart = reservoirEnd = end;
        return;
    }

    frameDelivered = true;
    // After rewind, nextSample is 0 and positioned is true, so even the first frame must start at
    // sample 0.
    if (positioned && first != nextSample)
        fail("its audio is missing between sample " + juce::String(nextSample) + " and sample " + juce::String(first));
    if (header.channels != numChannels || header.bits_per_sample != bitsPerSample)
        fail("its format changes within the audio near sample " + juce::String(first));

    const int count = (int) header.blocksize;
    const int channels = (int) juce::jmin(numChannels, header.channels);
    // This left-aligns the sample to 32 bits. For 16-bit audio the shift is 16, and −3 becomes
    // (uint32)(−3) << 16, which is read back as −196608, or −3 × 65536. Shifting the unsigned
    // value avoids the undefined behaviour of shifting a negative int.
    const unsigned shift = 32 - juce::jlimit(1u, 32u, header.bits_per_sample);
    for (int c = 0; c < (int) reservoir.size(); ++c)
    {
        auto& dest = reservoir[(size_t) c];
        if ((int) dest.size() < count)
            dest.resize((size_t) count);
        // Channels the frame lacks are zero-filled, so stale samples from an earlier frame never
        // show through.
        if (c < channels)
            for (int i = 0; i < count; ++i)
                dest[(size_t) i] = (int) ((juce::uint32) buffer[c][i] << shift);
        else
            std::fill(dest.begin(), dest.begin() + count, 0);
    }
    // The reservoir now holds exactly [first, end), and decoding continues from end.
    reservoirStart = first;
    reservoirEnd = end;
    nextSample = end;
    positioned = true;
}

bool FlacSourceReader::decodeNext()
{
    frameDelivered = false;
    // This call can return without a frame, for example after reading metadata or at the end of
    // the stream, so frameDelivered tells success apart.
    const bool ok = FLAC__stream_decoder_process_single(decoder);
    if (frameDelivered)
        return true;
    const auto state = FLAC__stream_decoder_get_state(decoder);
    // The end of the stream, or a failure without an abort, counts as truncation. Any other state,
    // such as an abort from a read callback, is reported by its libFLAC state name.
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || (! ok && state != FLAC__STREAM_DECODER_ABORTED))
        fail("its audio ends after sample " + juce::String(nextSample) + " of " + juce::String(lengthInSamples));
    else
        fail("its audio cannot be decoded after sample " + juce::String(nextSample) + " ("
             + FLAC__StreamDecoderStateString[state] + ")");
    // This forces the next read to seek or rewind instead of trusting a decoder position that is
    // now unknown.
    positioned = false;
    return false;
}

juce::int64 FlacSourceReader::seekLead() const
{
    // 65535 is the largest block FLAC allows, used when STREAMINFO gives no maximum.
    return maxBlockSize > 0 ? (juce::int64) maxBlockSize : 65535;
}

bool FlacSourceReader::rewind()
{
    // The reservoir is emptied and the reader marked unpositioned before the input moves, so a
    // failure leaves no stale samples or position.
    reservoirStart = reservoirEnd = 0;
    positioned = false;
    if (! input->setPosition((juce::int64) firstFrameOffset) || ! FLAC__stream_decoder_flush(decoder))
    {
        fail("its audio cannot be read from the start");
        return false;
    }
    nextSample = 0;
    positioned = true;
    return true;
}

bool FlacSourceReader::seekTo(juce::int64 sample)
{
    // Land a whole block before the wanted sample: the frame holding it is
    // then decoded the ordinary way, with every check.
    const juce::int64 from = sample - seekLead();
    // A target within one block of the start is reached more cheaply by decoding from the first
    // frame.
    if (from <= 0)
        return rewind();

    reservoirStart = reservoirEnd = 0;
    positioned = false;
    // While this flag is set, the frames libFLAC decodes to reach the target only update
    // nextSample.
    seeking = true;
    const bool ok = FLAC__stream_decoder_seek_absolute(decoder, (FLAC__uint64) from);
    seeking = false;
    if (! ok)
    {
        // Flushing clears libFLAC's seek error state so that the decoder can be driven again.
        FLAC__stream_decoder_flush(decoder);
        fail("its audio cannot be found around sample " + juce::String(sample) + " of "
             + juce::String(lengthInSamples));
        return false;
    }
    positioned = true;
    return true;
}

bool FlacSourceReader::readSamples(int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    const int channels = juce::jmin(numDestChannels, (int) numChannels);
    juce::int64 position = startSampleInFile;
    int done = 0;

    if (opened)
    {
        // Samples past the stream's length are never decoded; the zero fill after the loop covers
        // them.
        const juce::int64 end = juce::jmin(startSampleInFile + numSamples, lengthInSamples);
        // Once failed is set it never clears, so every later read of this reader returns zeros and
        // false.
        while (position < end && ! failed)
        {
            if (position >= reservoirStart && position < reservoirEnd)
            {
                // For example, with the reservoir holding [8192, 12288), position 10000 and end
                // 20000, n is 2288, which runs to the reservoir's end.
                const int n = (int) juce::jmin(end - position, reservoirEnd - position);
                const auto from = (size_t) (position - reservoirStart);
                for (int c = 0; c < channels; ++c)
                    if (destSamples[c] != nullptr)
                        std::memcpy(destSamples[c] + startOffsetInDestBuffer + done, reservoir[(size_t) c].data() + from,
                                    (size_t) n * sizeof(int));
                done += n;
                position += n;
                continue;
            }
            // Decode forward when the wanted sample lies just ahead; seek otherwise.
            if (! positioned || position < nextSample || position > nextSample + 2 * seekLead())
                if (! seekTo(position))
                    break;
            if (! decodeNext())
                break;
        }
    }

    // Past the end of the audio, or what could not be decoded: silence.
    if (done < numSamples)
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::memset(destSamples[c] + startOffsetInDestBuffer + done, 0, (size_t) (numSamples - done) * sizeof(int));

    // The result is false for a reader that never opened or that has failed, even when zeros were
    // delivered.
    return opened && ! failed;
}

bool FlacSourceReader::checkEnd()
{
    if (! opened)
        return false;
    if (lengthInSamples > 0)
    {
        // Each channel pointer aims at its own int on the stack, enough for FLAC's maximum channel
        // count; only the one sample at the end is read.
        constexpr int most = (int) FLAC__MAX_CHANNELS;
        int sample[most] = {};
        int* channels[most];
        for (int c = 0; c < most; ++c)
            channels[c] = sample + c;
        // Reading the final sample makes the frame holding it be decoded and checked, so a cut-off
        // file surfaces as a failure here.
        readSamples(channels, (int) numChannels, 0, lengthInSamples - 1, 1);
    }
    return ! failed;
}
