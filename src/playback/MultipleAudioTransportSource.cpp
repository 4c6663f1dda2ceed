#include "MultipleAudioTransportSource.h"

void MultipleAudioTransportSource::prepareToPlay(int, double) {}
void MultipleAudioTransportSource::releaseResources() {}

void MultipleAudioTransportSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
}

void MultipleAudioTransportSource::setDither(int type, int shaping, int wordLength)
{
    ditherType = type;
    noiseShaping = shaping;
    ditherWordLength = wordLength;
}

void MultipleAudioTransportSource::deleteSources() {}
