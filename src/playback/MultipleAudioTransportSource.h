#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The playback chain of the project: one entry per row, played one after
// the other.
class MultipleAudioTransportSource : public juce::AudioSource
{
public:
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setDither(int type, int shaping, int wordLength);
    void deleteSources();
    bool isPlaying() const { return playing; }
    void stop() { playing = false; }
    double getCurrentPosition() const { return 0.0; }

private:
    bool playing = false;
    int ditherType = 0, noiseShaping = 0, ditherWordLength = 1;
};
