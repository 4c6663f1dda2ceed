#pragma once

#include <atomic>

#include <juce_audio_devices/juce_audio_devices.h>

#include "model/Dither.h"
#include "model/SourceIntegrity.h"
#include "posSource.h"

// The playback chain of the project: a list of entries (stretches of files
// and of silence) played back to back, seamlessly, as the disc will sound.
// Stands where a juce::AudioTransportSource would: the audio source player
// pulls blocks from it on the device thread. The base's own source, buffers
// and flags are not used; the operations of the base that this class hides
// (start, stop, isPlaying, setPosition, getCurrentPosition, setSource, setGain)
// must be called on this class.
//
// Positions are seconds (or output samples) on the playlist. Everything the
// audio thread reads is guarded by callbackLock; the audio thread reads no
// file (the read-ahead thread fills each entry's buffer) and allocates nothing.
class MultipleAudioTransportSource : public juce::AudioTransportSource
{
public:
    MultipleAudioTransportSource();
    ~MultipleAudioTransportSource() override;

    // Appends an entry and takes ownership of it (and of its source). With a
    // readAheadSize above 0 the entry plays through a read-ahead buffer filled
    // by `thread`. Ends a running playback.
    void addSource(posSource* entry, int readAheadSize, juce::TimeSliceThread* thread, double sourceSampleRate,
                   double gain);
    void deleteSources();

    // The base's way of setting one source; this class plays entries only.
    void setSource(juce::PositionableAudioSource*, int = 0, juce::TimeSliceThread* = nullptr, double = 0.0) {}

    void start();
    void stop();
    bool isPlaying() const noexcept { return playing.load(); }

    void setPosition(double seconds);
    double getCurrentPosition() const;

    void setGain(int entry, float gain);
    void setGain(float gain);

    void setDither(int type, int shaping, int wordLength);

    // Sends, on the message thread, the change message that the audio thread
    // left pending when the playlist ran out (the audio thread never posts
    // messages itself).
    void dispatchPendingChange();

    // Waits until the read-ahead buffers hold the next numSamples samples to
    // be played (for callers that pull blocks themselves instead of a device).
    // False when the buffers did not fill within timeoutMs.
    bool waitUntilBuffered(int numSamples, int timeoutMs);

    // Once per damaged entry: the message for the first source whose reader
    // met damaged or missing audio while playing ("File <path> is damaged or
    // incomplete: ..."); empty when there is none (left) to report. Message
    // thread; the read-ahead thread may be reading meanwhile.
    juce::String takeSourceFailure();

    // The playlist, for inspection.
    int getNumEntries() const;
    posSource getEntry(int i) const;
    int getCurrentIndex() const;

    // juce::AudioSource. The output calls these when it starts and stops
    // (closed, or changed to another device, block size or sample rate):
    // releasing frees the entries' buffers only, and the next prepareToPlay
    // plays on from the same place, resampling when the output's rate is not
    // the sources'.
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // juce::PositionableAudioSource
    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

private:
    double ratio() const;
    bool needsResampling() const;
    juce::AudioSource* master(int index) const;
    void prepareChain(juce::AudioSource& chain, juce::ResamplingAudioSource* resampler);
    int renderFrom(int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    // The steps of getNextAudioBlock, under the callback lock. A block that
    // crosses the current entry's end is rendered from as many entries as it
    // needs (the rest cleared where the playlist ends inside it): true when
    // the playlist ended.
    bool renderAcrossEnd(juce::AudioBuffer<float>& buffer, int s0, int n);
    // The fade in when playing starts, the fade out (and silence after it)
    // when it stops.
    void fade(juce::AudioBuffer<float>& buffer, int s0, int n, bool nowPlaying) const;

    // Per entry: its chain (the read-ahead buffer, else the reader source),
    // which deletes the rest of itself; while the output's rate is not the
    // sources', a resampler reading the chain; the master played is the
    // resampler, else the chain (null for an entry without a source).
    juce::OwnedArray<juce::AudioSource> chains;
    juce::OwnedArray<juce::ResamplingAudioSource> resamplers;
    juce::Array<juce::BufferingAudioSource*> bufferingSources;
    juce::OwnedArray<posSource> entries;
    juce::Array<double> gains;
    juce::Array<double> lastGains;
    // Per entry: its reader's integrity (null for silence and plain readers),
    // and whether its failure was reported.
    juce::Array<const SourceIntegrity*> integrity;
    juce::Array<bool> failureReported;

    juce::CriticalSection callbackLock;
    std::atomic<bool> playing { false };
    std::atomic<bool> stopped { true };
    bool wasPlaying = false;
    double sampleRate = 44100.0;
    double sourceSampleRate = 0.0;
    int blockSize = 128;
    int readAheadBufferSize = 0;
    bool isPrepared = false;
    std::atomic<bool> inputStreamEOF { false };
    std::atomic<bool> changePending { false };
    int currentIndex = 0;
    int ditherType = 0, noiseShaping = 0, wordLength = 0;
    Dither dither;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultipleAudioTransportSource)
};
