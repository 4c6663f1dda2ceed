#include "TrackWavExport.h"

#include <cstdio>

#include "model/CDItem.h"
#include "model/Dither.h"
#include "recorder/BurnRenderer.h"

std::vector<TrackWavExport::Track> TrackWavExport::plan(const CDItem& project)
{
    std::vector<Track> result;
    for (const auto& row : project.items)
    {
        if (row->index == 1)
        {
            Track t;
            t.number = row->track;
            t.fileName = fileNameFor(row->track, row->title);
            result.push_back(std::move(t));
        }
        if (row->index >= 1 && ! result.empty() && row->track == result.back().number)
            result.back().rows.add(copyIndexItem(*row));
    }
    for (auto& t : result)
        t.audioBytes = BurnRenderer::audioBytes(t.rows);
    return result;
}

juce::String TrackWavExport::safeTitle(const juce::String& title)
{
    juce::String s;
    for (auto c : title)
    {
        if (c < 32 || c == 127 || juce::String("/\\:*?\"<>|").containsChar(c))
            s << ' ';
        else
            s << c;
    }
    // Blanks collapsed; no leading dots (a hidden file, "." or "..").
    auto words = juce::StringArray::fromTokens(s, " ", {});
    words.removeEmptyStrings();
    s = words.joinIntoString(" ");
    s = s.trimCharactersAtStart(". ");
    if (s.length() > 100)
        s = s.substring(0, 100).trimEnd();
    s = s.trimCharactersAtEnd(". ");
    return s;
}

juce::String TrackWavExport::fileNameFor(int track, const juce::String& title)
{
    const juce::String number = juce::String(track).paddedLeft('0', 2);
    const juce::String name = safeTitle(title);
    return name.isEmpty() ? number + ".wav" : number + " " + name + ".wav";
}

TrackWavExport::TrackWavExport(const CDItem& project, const juce::File& f) : tracks(plan(project)), folder(f)
{
}

TrackWavExport::Result TrackWavExport::run()
{
    errorText = {};
    written.clear();
    if (tracks.empty())
    {
        errorText = "The project holds no tracks.";
        return Result::failed;
    }
    if (! folder.isDirectory())
    {
        errorText = "The folder " + folder.getFullPathName() + " does not exist.";
        return Result::failed;
    }

    juce::int64 total = 0;
    for (const auto& t : tracks)
        total += t.audioBytes;
    juce::int64 before = 0;
    Dither dither;

    for (const auto& t : tracks)
    {
        const juce::File target = folder.getChildFile(t.fileName);
        const juce::File part = folder.getChildFile("." + t.fileName + ".part");
        const juce::String status = "Writing " + t.fileName + "...";
        const auto report = [&](juce::int64 done) {
            if (onProgress)
                onProgress(total > 0 ? juce::jlimit(0.0, 1.0, (double) (before + done) / (double) total) : 0.0,
                           status);
        };
        report(0);

        BurnRenderer renderer(t.rows, dither);
        renderer.shouldStop = [&] {
            report(juce::jmax<juce::int64>(0, part.getSize() - BurnRenderer::headerBytes));
            return shouldStop && shouldStop();
        };
        const auto result = renderer.render(part);
        if (result == BurnRenderer::Result::stopped)
            return Result::stopped;
        if (result == BurnRenderer::Result::failed)
        {
            errorText = renderer.errorText.replace("The test CD cannot be written.",
                                                   "The track " + t.fileName + " cannot be written.")
                            .replace("Error writing temporary file", "Error writing file");
            if (renderer.errorText.isEmpty())
                errorText = "The track " + t.fileName + " cannot be written.";
            return Result::failed;
        }
        // The complete file takes its name in one step, replacing any file of that name.
        if (std::rename(part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            part.deleteFile();
            errorText = "The file " + target.getFullPathName() + " could not be written.";
            return Result::failed;
        }
        written.add(t.fileName);
        before += t.audioBytes;
        report(0);
    }
    return Result::done;
}
