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

    // A row that goes on in the file where the row before it stopped (index
    // points, the rows of a DDP image) extends that row's entry: a set of
    // thousands of index points plays through a handful of entries, and
    // its image is opened once, not once a row. The pending entry is added
    // when a row does not go on in it.
    std::unique_ptr<posSource> pending;
    juce::int64 pendingLength = 0;   // samples of its source
    const auto close = [&] {
        if (pending != nullptr)
            add(pending.release());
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
            close();
            add(makeSilence(count));
            carried = row->leftoverSamples;
            continue;
        }

        const juce::File file = row->getFile();
        const juce::int64 first = (juce::int64) row->fileOffset.getTimeInFrames() * samplesPerFrame;
        const auto shorter = [&] {
            return "File " + file.getFullPathName() + " no longer holds the audio of track " + juce::String(row->track)
                   + " index " + juce::String(row->index) + ": it is shorter than when it was added.";
        };
        if (pending != nullptr && row->indexOffset == 0 && first == pending->end
            && pending->fileName == file.getFullPathName())
        {
            if (count < 0 || first + count > pendingLength)
            {
                close();
                error = shorter();
                return false;
            }
            pending->end = first + count;
            carried = row->leftoverSamples;
            continue;
        }
        close();

        if (row->indexOffset > 0)
            add(makeSilence((juce::int64) row->indexOffset * samplesPerFrame));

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

        if (count < 0 || first < 0 || first + count > reader->lengthInSamples)
        {
            error = shorter();
            return false;
        }

        pending = std::make_unique<posSource>();
        pending->needsDither = reader->bitsPerSample != 16;
        pending->fileName = file.getFullPathName();
        pending->start = first;
        pending->end = first + count;
        pendingLength = reader->lengthInSamples;
        pending->source = new juce::AudioFormatReaderSource(reader.release(), true);
        carried = row->leftoverSamples;
    }
    close();
    return true;
}
