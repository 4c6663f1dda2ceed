/*
 * Finds a reader's integrity interface by dynamic cast and turns a recorded failure into message
 * text, with a generic phrase when the reader gives none.
 */
#include "SourceIntegrity.h"

const SourceIntegrity* SourceIntegrity::of(const juce::AudioFormatReader* reader)
{
    return dynamic_cast<const SourceIntegrity*>(reader);
}

juce::String SourceIntegrity::failureOf(const juce::AudioFormatReader* reader)
{
    if (auto* integrity = of(reader); integrity != nullptr && integrity->readFailed())
    {
        const auto text = integrity->failureText();
        return text.isNotEmpty() ? text : juce::String("its audio cannot be decoded");
    }
    return {};
}
