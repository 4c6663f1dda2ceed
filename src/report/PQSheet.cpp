#include "PQSheet.h"

#include <cmath>

#include "model/CDItem.h"
#include "model/ChecksumList.h"
#include "model/CDTextCodec.h"
#include "model/DDPSetFolder.h"
#include "model/DDPSetSummary.h"
#include "model/TextRules.h"
#include "model/DiscTiming.h"
#include "model/SourceReader.h"

PQSheet PQSheet::fromProject(const CDItem& source, const juce::File& setFolder, const juce::String& program)
{
    // The disc times as the image writer computes them from the rows, on a
    // copy: the project read back from a set may not be renumbered yet.
    CDItem project;
    project.copyFrom(source);
    DiscTiming::renumberItems(project);

    PQSheet sheet;
    sheet.program = program;
    sheet.albumTitle = project.discTitle;
    sheet.albumPerformer = project.discPerformer;
    sheet.mcn = project.mcn.trim();

    if (! project.items.isEmpty())
    {
        // The rows of the PQ descriptor, as the image writer lists them: the
        // fixed pre-gap row of track 1 stands for any pause row of track 1.
        std::vector<const IndexItem*> rows { project.pregapItem.get() };
        for (const auto& row : project.items)
            if (! (row->track == 1 && row->index == 0))
                rows.push_back(row.get());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = *rows[i];
            Entry e;
            e.track = row.track;
            e.index = row.index;
            e.start = row.start;
            const CDDuration end = i + 1 < rows.size() ? rows[i + 1]->start : project.leadOutItem->start;
            e.length = end - row.start;
            e.isrc = row.isrc;
            sheet.entries.push_back(e);
        }
        sheet.leadOutStart = project.leadOutItem->start;

        for (size_t i = 0; i < sheet.entries.size(); ++i)
        {
            auto& e = sheet.entries[i];
            if (e.index != 1)
                continue;
            e.startsTrack = true;
            if (i > 0 && sheet.entries[i - 1].track == e.track && sheet.entries[i - 1].index == 0)
                e.pause = e.start - sheet.entries[i - 1].start;
            const auto& row = *rows[i];
            e.title = row.title;
            e.performer = row.performer;
            e.songwriter = row.songwriter;
            e.composer = row.composer;
            e.arranger = row.arranger;
            e.message = row.message;
            sheet.trackCount = std::max(sheet.trackCount, e.track);
            if (e.track == 1)
                sheet.playingTime = sheet.leadOutStart - e.start;
        }

        // A data session after the audio: its tracks follow the audio lead-out.
        for (int i = 0; i < project.dataItems.size(); ++i)
        {
            const auto& row = *project.dataItems[i];
            Entry e;
            e.track = row.track;
            e.index = row.index <= 0 ? 1 : row.index;
            e.start = row.start;
            const CDDuration end = i + 1 < project.dataItems.size() ? project.dataItems[i + 1]->start
                                                                    : project.dataLeadOutItem->start;
            e.length = end - row.start;
            e.dataSession = true;
            e.startsTrack = true;
            e.title = "(data session)";
            sheet.entries.push_back(e);
        }
    }

    sheet.trackLevels.resize((size_t) sheet.trackCount);
    sheet.readSources(project);
    if (setFolder != juce::File() && setFolder.isDirectory())
        sheet.readSetFolder(setFolder, source.originalCDText);
    return sheet;
}

void PQSheet::readSources(const CDItem& project)
{
    trackSources.assign((size_t) trackCount, TrackSource {});
    // A finished project knows what its image was made from.
    for (const auto& s : project.trackSources)
        if (s.track >= 1 && s.track <= trackCount)
            trackSources[(size_t) s.track - 1] = s;
    // Otherwise the file of each track's index 1 tells (a DDP image: 44.1 kHz
    // 16-bit stereo).
    for (const auto& row : project.items)
    {
        if (row->index != 1 || ! row->hasFile() || row->track < 1 || row->track > trackCount)
            continue;
        auto& s = trackSources[(size_t) row->track - 1];
        if (s.fileName.isNotEmpty())
            continue;
        juce::String error;
        if (auto reader = SourceReader::open(row->getFile(), error))
        {
            s.track = row->track;
            s.fileName = row->fileName;
            s.format = SourceFormat::of(*reader);
            s.converted = s.format.needsConversion();
        }
    }
}

const TrackSource& PQSheet::sourceOf(int track) const
{
    static const TrackSource none;
    return track >= 1 && track <= (int) trackSources.size() ? trackSources[(size_t) track - 1] : none;
}

void PQSheet::readSetFolder(const juce::File& folder, const juce::MemoryBlock& setCDText)
{
    // Every file of the folder is found, sized and read through the one
    // reader of a set's files: regular files only, never a FIFO or a device,
    // sizes checked before anything is read.
    const DDPSetFolder set(folder);
    const auto& others = set.getEntries();

    // The program's own list first, else an MD5 list, else any list, by name.
    juce::File list = set.find("MD5-Checksum.md5");
    if (list.getFileName() != "MD5-Checksum.md5")
    {
        list = juce::File();
        for (const auto& f : others)
            if (ChecksumList::isListName(f.getFileName())
                && (list == juce::File() || (f.hasFileExtension("md5") && ! list.hasFileExtension("md5"))))
                list = f;
    }

    auto sizeOf = [](const juce::File& f) {
        juce::int64 size = -1;
        return DDPSetFolder::nodeOf(f, &size) == DDPSetFolder::Node::regular ? size : (juce::int64) -1;
    };
    juce::StringArray listed;
    if (list != juce::File())
    {
        const auto read = ChecksumList::read(list);
        if (read.ok)
        {
            checksumListName = TextRules::escapeControlCharacters(list.getFileName());
            for (const auto& e : read.entries)
            {
                if (listed.contains(e.fileName))
                    continue;
                listed.add(e.fileName);
                files.push_back({ e.fileName, sizeOf(set.find(e.fileName)),
                                  e.kind == ChecksumList::Kind::md5 ? e.digest : "crc32 " + e.digest });
            }
        }
    }

    // The folder's other files: the list itself and any a list does not cover.
    for (const auto& f : others)
        if (! listed.contains(f.getFileName()) && ! f.getFileName().startsWithChar('.'))
            files.push_back({ TextRules::escapeControlCharacters(f.getFileName()), sizeOf(f), {} });

    for (const auto& f : others)
        if (! f.getFileName().startsWithChar('.') && sizeOf(f) >= 0)
            setTime = std::max(setTime, f.getLastModificationTime());

    // The CD-TEXT blocks: of the stream the set named, else of CDTEXT.BIN.
    juce::MemoryBlock data = setCDText;
    if (data.isEmpty())
    {
        const auto cdText = set.find("CDTEXT.BIN");
        if (cdText != juce::File())
            DDPSetFolder::readWhole(cdText, CDTextCodec::maxFileBytes, data);
    }
    for (const auto& block : DDPSetSummary::readTextBlocks(data))
        textBlocks.push_back({ block.number, block.language, block.characterSet });
}

PQSheet::Levels PQSheet::levelsOf(const TrackLevels& m)
{
    return { true, m.integratedLoudness, m.loudnessRange, m.samplePeak, m.truePeak, m.fullScaleSamples };
}

void PQSheet::applyLevels(const std::vector<TrackLevels>& tracks, const TrackLevels& disc)
{
    for (const auto& t : tracks)
        if (t.track >= 1 && t.track <= (int) trackLevels.size())
            trackLevels[(size_t) t.track - 1] = levelsOf(t);
    discLevels = levelsOf(disc);
}

bool PQSheet::isTrackOver(int track) const
{
    return (track >= 1 && track <= (int) trackLevels.size() && trackLevels[(size_t) track - 1].isOver())
        || sourceOf(track).lostSamples();
}

bool PQSheet::hasOvers() const
{
    for (int t = 1; t <= (int) std::max(trackLevels.size(), trackSources.size()); ++t)
        if (isTrackOver(t))
            return true;
    return false;
}

juce::String PQSheet::defaultFileName(const juce::String& albumTitle)
{
    const auto name = juce::File::createLegalFileName(albumTitle.trim()).trim();
    return name.isEmpty() ? juce::String("PQ Sheet.pdf") : name + " PQ.pdf";
}

juce::String PQSheet::decibels(double value)
{
    if (std::isnan(value))
        return "-";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "+inf";
    const auto text = juce::String(value, 1);
    return text == "-0.0" ? juce::String("0.0") : text;
}
