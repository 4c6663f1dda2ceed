#include "PlaylistBuilder.h"

#include "model/DummyAudioFormat.h"
#include "model/SourceReader.h"

posSource* PlaylistBuilder::makeSilence(juce::int64 samples)
{
    DummyAudioFormat format;
    auto* reader = static_cast<DummyAudioFormatReader*>(format.createReaderFor(nullptr, false));
    reader->setLength(juce::jmax<juce::int64>(0, samples));

    auto* entry = new posSource();
    entry->source = new juce::AudioFormatReaderSource(reader, true);
    entry->start = 0;
    entry->end = reader->lengthInSamples;
    entry->needsDither = false;
    return entry;
}

bool PlaylistBuilder::build(const CDItem& project, MultipleAudioTransportSource& transport,
                            juce::TimeSliceThread* thread, juce::String& error, int readAheadSize)
{
    error = {};
    transport.deleteSources();

    const auto add = [&](posSource* entry) {
        const double rate = entry->source != nullptr
                                ? static_cast<juce::AudioFormatReaderSource*>(entry->source)->getAudioFormatReader()->sampleRate
                                : 0.0;
        transport.addSource(entry, readAheadSize, thread, rate, 1.0);
    };

    // Rows of the data session are not played.
    juce::int64 carried = 0;  // leftover samples of the row before, already played
    for (int p = 0; p < project.getItemSize(); ++p)
    {
        const auto row = project.getItem(p);
        if (row == nullptr)
            continue;

        const juce::int64 frames = row->length.getTimeInFrames();
        const juce::int64 count = frames * samplesPerFrame + row->leftoverSamples - carried;

        if (! row->hasFile())
        {
            // A pause: silence up to where the next row's audio begins, as on the disc.
            add(makeSilence(count));
            carried = row->leftoverSamples;
            continue;
        }

        if (row->indexOffset > 0)
            add(makeSilence((juce::int64) row->indexOffset * samplesPerFrame));

        const juce::File file = row->getFile();
        if (! file.existsAsFile())
        {
            error = "File " + file.getFullPathName() + " does not exist.";
            return false;
        }

        juce::String openError;
        // Converted sources play as the finish writes them, converted while
        // they play: no workers, nothing held beyond a tile.
        ConvertingSourceReader::Options streaming;
        streaming.mode = ConvertingSourceReader::Mode::streaming;
        auto reader = SourceReader::openForDisc(file, openError, streaming);
        if (reader == nullptr)
        {
            error = openError;
            return false;
        }

        const juce::int64 first = (juce::int64) row->fileOffset.getTimeInFrames() * samplesPerFrame;
        if (count < 0 || first < 0 || first + count > reader->lengthInSamples)
        {
            error = "File " + file.getFullPathName() + " no longer holds the audio of track "
                    + juce::String(row->track) + " index " + juce::String(row->index)
                    + ": it is shorter than when it was added.";
            return false;
        }

        auto* entry = new posSource();
        entry->needsDither = reader->bitsPerSample != 16;
        entry->fileName = file.getFullPathName();
        entry->start = first;
        entry->end = first + count;
        entry->source = new juce::AudioFormatReaderSource(reader.release(), true);
        add(entry);
        carried = row->leftoverSamples;
    }
    return true;
}
