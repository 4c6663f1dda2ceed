/*
 * Plays a list of posSource entries, each a source with start and end sample positions, back to
 * back as one stream. Each entry's source becomes a chain: it is wrapped in a BufferingAudioSource
 * when there is a read-ahead thread, and in a ResamplingAudioSource when the output rate differs
 * from the source rate; master returns the outer one. Arrays indexed by entry must stay the same
 * length and change only under callbackLock, which the audio callback also holds. The callback
 * renders the current entry and moves into the next ones at their ends. It also fades on start and
 * stop, ramps gains and dithers, and it leaves change messages for dispatchPendingChange to send.
 */
#include "MultipleAudioTransportSource.h"

#include "model/SourceReader.h"

namespace
{
constexpr int fadeSamples = 256;
}

MultipleAudioTransportSource::MultipleAudioTransportSource() = default;

MultipleAudioTransportSource::~MultipleAudioTransportSource()
{
    deleteSources();
}

double MultipleAudioTransportSource::ratio() const
{
    // Output samples per source sample, 1.0 until both rates are known: for example 48000 / 44100
    // ≈ 1.088.
    return sampleRate > 0.0 && sourceSampleRate > 0.0 ? sampleRate / sourceSampleRate : 1.0;
}

bool MultipleAudioTransportSource::needsResampling() const
{
    // The rates are compared as whole numbers, so rates that differ only in a fraction do not
    // resample.
    return sourceSampleRate > 0.0 && sampleRate > 0.0 && (juce::int64) sampleRate != (juce::int64) sourceSampleRate;
}

juce::AudioSource* MultipleAudioTransportSource::master(int index) const
{
    // The resampler reads from the chain, so pulling from it drives the whole chain; without one,
    // the chain is the outer source.
    if (auto* resampler = resamplers[index])
        return resampler;
    return chains[index];
}

void MultipleAudioTransportSource::prepareChain(juce::AudioSource& chain, juce::ResamplingAudioSource* resampler)
{
    if (resampler == nullptr)
    {
        chain.prepareToPlay(blockSize, sampleRate);
        return;
    }
    // The resampler takes input samples per output sample: 44100 / 48000 for a 48 kHz device.
    resampler->setResamplingRatio(sourceSampleRate / sampleRate);
    resampler->prepareToPlay(blockSize, sampleRate);
}

void MultipleAudioTransportSource::addSource(posSource* entry, int readAheadSize, juce::TimeSliceThread* thread,
                                             double rate, double gain)
{
    if (entry == nullptr)
        return;
    std::unique_ptr<posSource> owned(entry);

    readAheadBufferSize = readAheadSize;
    // All entries share one source rate; each add overwrites it with the newest rate.
    sourceSampleRate = rate;

    juce::PositionableAudioSource* s = owned->source;
    const SourceIntegrity* check = nullptr;
    if (auto* readerSource = dynamic_cast<juce::AudioFormatReaderSource*>(s))
        check = SourceIntegrity::of(readerSource->getAudioFormatReader());
    juce::BufferingAudioSource* buffer = nullptr;
    std::unique_ptr<juce::AudioSource> chain;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;

    if (s != nullptr)
    {
        if (readAheadSize > 0 && thread != nullptr)
        {
            // No prefill on prepare: the read-ahead thread fills the buffer
            // right away, and rebuilding a long playlist stays quick.
            buffer = new juce::BufferingAudioSource(s, *thread, true, readAheadSize, 2, false);
            s = buffer;
        }
        // The chain owns its outer source. The buffer was built with deleteSourceWhenDeleted set,
        // so deleting the chain also deletes the source under it.
        chain.reset(s);
        s->setNextReadPosition(owned->start);

        if (needsResampling())
            resampler = std::make_unique<juce::ResamplingAudioSource>(s, false, 2);
        // An entry added after prepareToPlay is prepared at once; otherwise the next prepareToPlay
        // prepares it.
        if (isPrepared)
            prepareChain(*chain, resampler.get());
    }

    // All the arrays grow together under the lock, so the callback never sees them with different
    // lengths.
    const juce::ScopedLock sl(callbackLock);
    chains.add(chain.release());
    resamplers.add(resampler.release());
    bufferingSources.add(buffer);
    owned->source = s;
    entries.add(owned.release());
    gains.add(gain);
    lastGains.add(1.0);
    integrity.add(check);
    failureReported.add(false);
    // Adding an entry clears playing; if audio is running, the next block fades out and sets
    // stopped.
    playing = false;
}

void MultipleAudioTransportSource::deleteSources()
{
    const juce::ScopedLock sl(callbackLock);
    // Released through master, so a resampler releases the chain it reads from.
    for (int i = 0; i < chains.size(); ++i)
        if (auto* m = master(i))
            m->releaseResources();
    resamplers.clear(true);
    chains.clear(true);  // each chain deletes the rest of itself
    bufferingSources.clear();
    entries.clear(true);
    gains.clear();
    lastGains.clear();
    integrity.clear();
    failureReported.clear();
    // currentIndex goes back to 0 so that the next entry added is played first.
    currentIndex = 0;
}

void MultipleAudioTransportSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    const juce::ScopedLock sl(callbackLock);
    sampleRate = rate;
    blockSize = samplesPerBlockExpected;
    // The output's rate may have changed since the entries were added (or
    // last played): each gets a resampler, or loses it, to match.
    const bool resample = needsResampling();
    for (int i = 0; i < chains.size(); ++i)
    {
        auto* chain = chains.getUnchecked(i);
        if (chain == nullptr)
            continue;
        if (resample && resamplers.getUnchecked(i) == nullptr)
            resamplers.set(i, new juce::ResamplingAudioSource(chain, false, 2));
        else if (! resample && resamplers.getUnchecked(i) != nullptr)
            resamplers.set(i, nullptr);
        prepareChain(*chain, resamplers.getUnchecked(i));
    }
    isPrepared = true;
}

void MultipleAudioTransportSource::releaseResources()
{
    const juce::ScopedLock sl(callbackLock);
    for (int i = 0; i < chains.size(); ++i)
        if (auto* m = master(i))
            m->releaseResources();
    isPrepared = false;
    // Clearing wasPlaying makes the first block after the device restarts fade in.
    wasPlaying = false;  // the output starting again fades in
}

void MultipleAudioTransportSource::setDither(int type, int shaping, int length)
{
    const juce::ScopedLock sl(callbackLock);
    ditherType = type;
    noiseShaping = shaping;
    wordLength = length;
}

void MultipleAudioTransportSource::start()
{
    if (playing)
        return;
    {
        const juce::ScopedLock sl(callbackLock);
        // With no source at the current entry, start leaves playing false and sends no message.
        if (master(currentIndex) == nullptr)
            return;

        // The dither state is reset so that noise shaping carries nothing over from an earlier
        // playback.
        resetDither(dither);

        // Waiting entries start from their beginning, so that their read-ahead
        // buffers hold their first samples before playback reaches them.
        for (int i = 0; i < entries.size(); ++i)
            if (auto* e = entries.getUnchecked(i); i != currentIndex && e->source != nullptr)
                e->source->setNextReadPosition(e->start);

        playing = true;
        stopped = false;
        inputStreamEOF = false;
    }
    sendChangeMessage();
}

void MultipleAudioTransportSource::stop()
{
    if (! playing)
        return;
    {
        const juce::ScopedLock sl(callbackLock);
        playing = false;
        wasPlaying = false;
        // Without a device nothing delivers the faded-out block: stop at once.
        if (! isPrepared)
            stopped = true;
    }

    // Waits outside the lock, so the callback can run, for up to 500 × 2 ms until it delivers the
    // faded-out block and sets stopped.
    for (int n = 500; --n >= 0 && ! stopped;)
        juce::Thread::sleep(2);

    sendChangeMessage();
}

void MultipleAudioTransportSource::dispatchPendingChange()
{
    // exchange reads and clears the flag in one step, so each end the callback reports gives
    // exactly one message.
    if (changePending.exchange(false))
        sendChangeMessage();
}

int MultipleAudioTransportSource::renderFrom(int index, juce::AudioBuffer<float>& buffer, int startSample,
                                             int numSamples)
{
    if (numSamples <= 0)
        return 0;
    if (auto* m = master(index))
        m->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, startSample, numSamples));
    else
        buffer.clear(startSample, numSamples);
    return numSamples;
}

bool MultipleAudioTransportSource::renderAcrossEnd(juce::AudioBuffer<float>& buffer, int s0, int n)
{
    // The rest of this entry, then as many following entries as the block needs.
    auto* e = entries.getUnchecked(currentIndex);
    // The samples left before e->end, clamped to 0..n: at position 990 with end 1000 and n = 512,
    // rest is 10 and 502 remain for the following entries.
    const int rest = (int) juce::jlimit<juce::int64>(0, n, e->end - e->source->getNextReadPosition());
    renderFrom(currentIndex, buffer, s0, rest);
    int remaining = n - rest;
    bool finished = false;

    while (remaining > 0 && ! finished)
    {
        // There is no entry after the last one, so the playlist ends in this block.
        if (currentIndex >= entries.size() - 1)
        {
            finished = true;
            break;
        }
        ++currentIndex;
        auto* next = entries.getUnchecked(currentIndex);
        if (next->source != nullptr)
            next->source->setNextReadPosition(next->start);
        // A negative length counts as zero; an entry shorter than what remains is rendered whole
        // and the loop moves to the next one.
        const int count = (int) juce::jmin<juce::int64>(juce::jmax<juce::int64>(0, next->length()), remaining);
        renderFrom(currentIndex, buffer, s0 + n - remaining, count);
        remaining -= count;
    }

    if (remaining > 0)
        buffer.clear(s0 + n - remaining, remaining);  // the playlist ended inside the block
    return finished;
}

void MultipleAudioTransportSource::fade(juce::AudioBuffer<float>& buffer, int s0, int n, bool nowPlaying) const
{
    // Fades in over the first 256 samples only on the first block after being stopped. A stopping
    // block fades out instead, and the rest of it is silent.
    if (nowPlaying && ! wasPlaying)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp(c, s0, juce::jmin(n, fadeSamples), 0.0f, 1.0f);
    }
    else if (! nowPlaying)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp(c, s0, juce::jmin(n, fadeSamples), 1.0f, 0.0f);
        if (n > fadeSamples)
            buffer.clear(s0 + fadeSamples, n - fadeSamples);
    }
}

void MultipleAudioTransportSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl(callbackLock);
    inputStreamEOF = false;

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const int s0 = info.startSample;

    // With no source, or after a finished fade-out, the block is silence and the source stays
    // stopped.
    if (master(currentIndex) == nullptr || stopped)
    {
        info.clearActiveBufferRegion();
        stopped = true;
    }
    else
    {
        bool finished = false;
        auto* e = entries.getUnchecked(currentIndex);

        // The block would pass this entry's end, so it continues into the entries after it.
        if (e->source != nullptr && e->source->getNextReadPosition() + n > e->end)
            finished = renderAcrossEnd(buffer, s0, n);
        else
            renderFrom(currentIndex, buffer, s0, n);

        const bool nowPlaying = playing;
        // playing is read once, so a stop() arriving during this block takes effect in the next
        // one, which fades out.
        fade(buffer, s0, n, nowPlaying);

        // stopped becomes true only after the faded-out block has been delivered; this ends stop's
        // wait.
        stopped = ! nowPlaying;
        wasPlaying = nowPlaying;

        auto* current = entries.getUnchecked(currentIndex);
        // A looping current source keeps playing when the playlist ends; otherwise playback stops
        // and the end is reported.
        if (finished && ! (current->source != nullptr && current->source->isLooping()))
        {
            playing = false;
            inputStreamEOF = true;
            changePending = true;  // sent by the message thread: no posting from here
        }

        // A gain changed by setGain ramps over the whole block from the previous block's value, so
        // it does not click; a gain of 1 to 1 is skipped.
        const float from = (float) lastGains.getUnchecked(currentIndex);
        const float to = (float) gains.getUnchecked(currentIndex);
        if (from != 1.0f || to != 1.0f)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.applyGainRamp(c, s0, n, from, to);

        // Only the first two channels are dithered, and only for entries that ask for it.
        if (current->needsDither && buffer.getNumChannels() >= 2 && n > 0)
        {
            // The block's own region, without copying or allocating.
            float* channels[2] = { buffer.getWritePointer(0, s0), buffer.getWritePointer(1, s0) };
            juce::AudioBuffer<float> region(channels, 2, n);
            applyDither(&region, ditherType, noiseShaping, wordLength, dither);
        }
    }

    // Every entry's gain is copied, not just the current one's, so an entry reached later does not
    // ramp from an old value.
    for (int j = 0; j < gains.size(); ++j)
        lastGains.setUnchecked(j, gains.getUnchecked(j));
}

void MultipleAudioTransportSource::setNextReadPosition(juce::int64 newPosition)
{
    const juce::ScopedLock sl(callbackLock);
    juce::int64 q = newPosition;
    // Output positions are turned into source samples: 48000 at 48 kHz over a 44.1 kHz source
    // gives 44100.
    if (sampleRate > 0.0 && sourceSampleRate > 0.0)
        q = (juce::int64) ((double) newPosition * sourceSampleRate / sampleRate);

    juce::int64 d = 0;
    for (int j = 0; j < entries.size(); ++j)
    {
        auto* e = entries.getUnchecked(j);
        const juce::int64 length = e->length();
        // Entries are laid end to end by length; a position at or past the total changes neither
        // the entry nor its position.
        if (d <= q && q < d + length)
        {
            currentIndex = j;
            if (e->source != nullptr)
                e->source->setNextReadPosition(q - d + e->start);
            return;
        }
        d += length;
    }
}

juce::int64 MultipleAudioTransportSource::getNextReadPosition() const
{
    const juce::ScopedLock sl(callbackLock);
    auto* e = entries[currentIndex];
    if (e == nullptr || e->source == nullptr)
        return 0;
    juce::int64 before = 0;
    for (int j = 0; j < currentIndex; ++j)
        before += entries.getUnchecked(j)->length();
    // The offset inside the current entry plus the lengths of the entries before it, scaled back
    // to output samples.
    return (juce::int64) (ratio() * (double) (e->source->getNextReadPosition() - e->start + before));
}

void MultipleAudioTransportSource::setPosition(double seconds)
{
    if (sampleRate > 0.0)
    {
        // Truncated, but a product that lies within rounding error of a whole
        // sample is that sample: a row's start (frames / 75 seconds) must not
        // land one sample early, in the row before.
        const double samples = sampleRate * seconds;
        const double nearest = std::round(samples);
        // For example, 44100 × (1/75) may come out as 587.9999999 and would truncate to 587;
        // snapping gives 588.
        setNextReadPosition((juce::int64) (std::abs(samples - nearest) < 1e-6 ? nearest : samples));
    }
}

double MultipleAudioTransportSource::getCurrentPosition() const
{
    return sampleRate > 0.0 ? (double) getNextReadPosition() / sampleRate : 0.0;
}

juce::int64 MultipleAudioTransportSource::getTotalLength() const
{
    const juce::ScopedLock sl(callbackLock);
    auto* last = entries.getLast();
    if (last == nullptr || last->source == nullptr)
        return 0;
    return (juce::int64) (ratio() * (double) last->source->getTotalLength());
}

bool MultipleAudioTransportSource::isLooping() const
{
    const juce::ScopedLock sl(callbackLock);
    auto* e = entries[currentIndex];
    return e != nullptr && e->source != nullptr && e->source->isLooping();
}

void MultipleAudioTransportSource::setGain(int entry, float gain)
{
    const juce::ScopedLock sl(callbackLock);
    if (juce::isPositiveAndBelow(entry, gains.size()))
        gains.setUnchecked(entry, gain);
}

void MultipleAudioTransportSource::setGain(float gain)
{
    const juce::ScopedLock sl(callbackLock);
    // juce::CriticalSection is re-entrant, so the lock taken again inside setGain(int, float) does
    // not block.
    setGain(currentIndex, gain);
}

bool MultipleAudioTransportSource::waitUntilBuffered(int numSamples, int timeoutMs)
{
    const juce::ScopedLock sl(callbackLock);
    // An empty buffer, used only to pass the sample count to each wait.
    juce::AudioBuffer<float> none;
    int remaining = numSamples;
    for (int j = currentIndex; j < entries.size() && remaining > 0; ++j)
    {
        auto* e = entries.getUnchecked(j);
        auto* buffer = bufferingSources.getUnchecked(j);
        // Entries after the current one are measured from their start, where start() rewinds them.
        const juce::int64 pos = j == currentIndex && e->source != nullptr ? e->source->getNextReadPosition() : e->start;
        const int count = (int) juce::jlimit<juce::int64>(0, remaining, e->end - pos);
        if (buffer != nullptr && count > 0
            && ! buffer->waitForNextAudioBlockReady(juce::AudioSourceChannelInfo(&none, 0, count), (juce::uint32) timeoutMs))
            return false;
        remaining -= count;
    }
    return true;
}

int MultipleAudioTransportSource::getNumEntries() const
{
    const juce::ScopedLock sl(callbackLock);
    return entries.size();
}

posSource MultipleAudioTransportSource::getEntry(int i) const
{
    const juce::ScopedLock sl(callbackLock);
    auto* e = entries[i];
    // OwnedArray's operator[] gives null when the index is out of range, so an empty posSource is
    // returned.
    return e != nullptr ? *e : posSource {};
}

int MultipleAudioTransportSource::getCurrentIndex() const
{
    const juce::ScopedLock sl(callbackLock);
    return currentIndex;
}

juce::String MultipleAudioTransportSource::takeSourceFailure()
{
    const juce::ScopedLock sl(callbackLock);
    for (int i = 0; i < integrity.size(); ++i)
    {
        auto* check = integrity.getUnchecked(i);
        // Each damaged entry is reported once, and each call reports at most one entry.
        if (check == nullptr || failureReported[i] || ! check->readFailed())
            continue;
        failureReported.set(i, true);
        const auto detail = check->failureText();
        return SourceReader::damagedText(entries[i]->fileName,
                                         detail.isNotEmpty() ? detail : juce::String("its audio cannot be decoded"));
    }
    return {};
}
