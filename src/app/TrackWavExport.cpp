/*
 * Turns a project into one WAV file a track. plan groups the audio rows into tracks, names each
 * with fileNameFor and sizes it with BurnRenderer::audioBytes. run then writes the tracks in
 * order, each into a hidden .part file in the target folder, either by copying bytes straight from
 * a DDP image behind a page-aligned header or through a BurnRenderer sharing one Dither, and
 * renames the finished file into place. Progress is reported over the summed audio bytes of all
 * tracks, and errorText and written carry the result back.
 */
#include "TrackWavExport.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "model/CDItem.h"
#include "model/Dither.h"
#include "model/NewFile.h"
#include "model/SourceReader.h"
#include "recorder/BurnRenderer.h"

std::vector<TrackWavExport::Track> TrackWavExport::plan(const CDItem& project)
{
    std::vector<Track> result;
    for (int i = 0; i < project.items.size(); ++i)
    {
        const auto& row = project.items[i];
        // An index-1 row opens a new track; rows before the first one belong to none.
        if (row->index == 1)
        {
            Track t;
            t.number = row->track;
            t.fileName = fileNameFor(row->track, row->title);
            // Behind a row that ends inside a frame (a file without a pause
            // after it), the track's first frame opens with that row's last
            // samples, which its own export keeps.
            t.carry = i > 0 ? project.items[i - 1]->leftoverSamples : project.pregapItem->leftoverSamples;
            result.push_back(std::move(t));
        }
        // Only index 1 and later rows of the open track's number join it; index 0 rows, the pause
        // before a track, are skipped.
        if (row->index >= 1 && ! result.empty() && row->track == result.back().number)
            result.back().rows.add(copyIndexItem(*row));
    }
    for (auto& t : result)
        t.audioBytes = BurnRenderer::audioBytes(t.rows, t.carry);
    return result;
}

juce::String TrackWavExport::safeTitle(const juce::String& title)
{
    juce::String s;
    for (auto c : title)
    {
        // Control characters, DEL and characters reserved in file names become blanks, which the
        // next step collapses.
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
    // The cut at 100 can leave trailing blanks or dots, which are trimmed after it, so the result
    // may be shorter than 100.
    if (s.length() > 100)
        s = s.substring(0, 100).trimEnd();
    s = s.trimCharactersAtEnd(". ");
    return s;
}

juce::String TrackWavExport::fileNameFor(int track, const juce::String& title)
{
    // Track 3 gives "03", while three-digit numbers stay as they are; with the title above, the
    // name is "03 My Song.wav".
    const juce::String number = juce::String(track).paddedLeft('0', 2);
    const juce::String name = safeTitle(title);
    return name.isEmpty() ? number + ".wav" : number + " " + name + ".wav";
}

namespace
{
constexpr int alignedDataStart = 4096;

void putLE32(char* p, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (char) (v >> (8 * i));
}

// RIFF, "fmt " (44.1 kHz, 2 channels, 16-bit PCM), "JUNK" filling up to the
// "data" chunk, whose samples start at alignedDataStart.
juce::MemoryBlock alignedHeader(juce::uint32 dataBytes)
{
    juce::MemoryBlock h((size_t) alignedDataStart, true);
    auto* p = static_cast<char*>(h.getData());
    memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes: the 4088 header bytes left and the
    // samples.
    putLE32(p + 4, (juce::uint32) (alignedDataStart - 8) + dataBytes);
    memcpy(p + 8, "WAVEfmt ", 8);
    putLE32(p + 16, 16);
    p[20] = 1;                          // integer PCM
    p[22] = 2;                          // channels
    putLE32(p + 24, 44100);
    putLE32(p + 28, 44100 * 4);         // bytes a second
    p[32] = 4;                          // block align
    p[34] = 16;                         // bits
    memcpy(p + 36, "JUNK", 4);
    // The JUNK body runs from byte 44 to 4088, so the data chunk header fills bytes 4088 to 4095
    // and the samples start at 4096.
    putLE32(p + 40, (juce::uint32) (alignedDataStart - 8 - 44));
    memcpy(p + alignedDataStart - 8, "data", 4);
    putLE32(p + alignedDataStart - 4, dataBytes);
    return h;
}
}

bool TrackWavExport::readsImageOnly(const Track& track)
{
    // A row without a file, a row ending inside a frame, a nonzero indexOffset or a source other
    // than a DDP image sends the whole track through the renderer.
    for (const auto& row : track.rows)
        if (! row->hasFile() || row->leftoverSamples != 0 || row->indexOffset != 0
            || SourceReader::kindOf(row->getFile()) != SourceReader::Kind::ddpImage)
            return false;
    // An empty track, or one whose first frame must open with carried samples, is rendered too.
    return ! track.rows.isEmpty() && track.carry == 0;
}

bool TrackWavExport::copyFromImage(const Track& track, const juce::File& file,
                                   const std::function<void(juce::int64)>& report, bool& stopped)
{
    stopped = false;
    // The data size is a 32-bit field and the RIFF size adds 4088 to it, so a longer track cannot
    // be described.
    if (track.audioBytes > 0xFFFFFFFFll - alignedDataStart)
    {
        errorText = "The track " + track.fileName + " is too long for one WAV file.";
        return false;
    }
    // The temporary file is made anew: a link or FIFO left under its name is
    // removed, never written through or waited on.
    const int out = NewFile::create(file);
    if (out < 0)
    {
        errorText = "Error creating file " + file.getFullPathName() + ".";
        return false;
    }
    // The image's samples are the file's as they are (both 16-bit
    // little-endian stereo), so the kernel copies them where it can.
    constexpr size_t blockBytes = (size_t) 1 << 20;
    FileRangeCopy copier(kernelCopy);
    juce::int64 written = 0;
    auto writeAll = [&](const char* data, size_t bytes) {
        for (size_t done = 0; done < bytes;)
        {
            // Writes may be partial or interrupted; the loop resumes after EINTR and treats a
            // zero-byte write as failure so it cannot spin.
            const auto n = ::write(out, data + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += (size_t) n;
        }
        return true;
    };

    const auto header = alignedHeader((juce::uint32) track.audioBytes);
    bool ok = writeAll(static_cast<const char*>(header.getData()), header.getSize());
    if (! ok)
        errorText = "Error writing file " + file.getFullPathName() + ".";
    for (int r = 0; ok && ! stopped && r < track.rows.size(); ++r)
    {
        const auto& row = *track.rows.getReference(r);
        const auto image = row.getFile();
        // Frame offsets and lengths become byte positions in the image; the size check below makes
        // sure the whole range lies inside the image before any copying.
        const juce::int64 first = (juce::int64) row.fileOffset.getTimeInFrames() * CDDuration::bytesPerFrame;
        const juce::int64 bytes = (juce::int64) row.length.getTimeInFrames() * CDDuration::bytesPerFrame;
        const int in = ::open(image.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || first < 0 || ::lseek(in, 0, SEEK_END) < first + bytes)
        {
            errorText = in < 0 ? "Error opening file " + image.getFullPathName() + "."
                               : "File " + image.getFullPathName() + " is shorter than the audio of track "
                                     + juce::String(row.track) + ".";
            ok = false;
        }
        for (juce::int64 done = 0; ok && done < bytes;)
        {
            // Copies in blocks of at most 1 MiB so progress and the stop request are checked
            // between blocks.
            const auto want = (size_t) std::min<juce::int64>((juce::int64) blockBytes, bytes - done);
            size_t n = 0;
            const auto outcome = copier.copy(in, first + done, out, want, n);
            if (outcome == FileRangeCopy::Outcome::endOfInput || outcome == FileRangeCopy::Outcome::readFailed)
            {
                errorText = "Error reading file " + image.getFullPathName() + ".";
                ok = false;
                break;
            }
            if (outcome == FileRangeCopy::Outcome::writeFailed)
            {
                errorText = "Error writing file " + file.getFullPathName() + ".";
                ok = false;
                break;
            }
            done += (juce::int64) n;
            written += (juce::int64) n;
            report(written);
            // A stop leaves only this inner loop; the row loop's condition then ends the track.
            if (shouldStop && shouldStop())
            {
                stopped = true;
                break;
            }
        }
        if (in >= 0)
            ::close(in);
    }
    // A failing close counts only when nothing else already decided the result, so an earlier
    // error text is kept.
    if (::close(out) != 0 && ok && ! stopped)
    {
        errorText = "Error writing file " + file.getFullPathName() + ".";
        ok = false;
    }
    // A failed or stopped copy removes its part file, so no partial track remains.
    if (! ok || stopped)
        file.deleteFile();
    return ok && ! stopped;
}

TrackWavExport::TrackWavExport(const CDItem& project, const juce::File& f) : tracks(plan(project)), folder(f)
{
}

TrackWavExport::Result TrackWavExport::run()
{
    // Cleared each run, so a second run reports only its own files and error.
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
    // One Dither is passed to each track's renderer in turn.
    Dither dither;

    for (const auto& t : tracks)
    {
        const juce::File target = folder.getChildFile(t.fileName);
        const juce::File part = folder.getChildFile("." + t.fileName + ".part");
        const juce::String status = "Writing " + t.fileName + "...";
        // Example: tracks of 100 and 300 MB with 150 MB of the second written give (100 + 150) /
        // 400 = 0.625.
        const auto report = [&](juce::int64 done) {
            if (onProgress)
                onProgress(total > 0 ? juce::jlimit(0.0, 1.0, (double) (before + done) / (double) total) : 0.0,
                           status);
        };
        report(0);

        if (readsImageOnly(t))
        {
            bool stopped = false;
            if (! copyFromImage(t, part, report, stopped))
            {
                if (stopped)
                    return Result::stopped;
                // copyFromImage normally sets errorText; the generic text covers a failure that
                // left it empty.
                errorText = errorText.isNotEmpty() ? errorText : "The track " + t.fileName + " cannot be written.";
                return Result::failed;
            }
        }
        else
        {
            BurnRenderer renderer(t.rows, dither, t.carry);
            renderer.shouldStop = [&] {
                // Progress on this path comes from the part file's size past the renderer's
                // header, clamped at zero before the header exists.
                report(juce::jmax<juce::int64>(0, part.getSize() - BurnRenderer::headerBytes));
                return shouldStop && shouldStop();
            };
            const auto result = renderer.render(part);
            if (result == BurnRenderer::Result::stopped)
                return Result::stopped;
            if (result == BurnRenderer::Result::failed)
            {
                // The renderer's messages name the test CD and a temporary file; they are reworded
                // for the track being exported.
                errorText = renderer.errorText.replace("The test CD cannot be written.",
                                                       "The track " + t.fileName + " cannot be written.")
                                .replace("Error writing temporary file", "Error writing file");
                if (renderer.errorText.isEmpty())
                    errorText = "The track " + t.fileName + " cannot be written.";
                return Result::failed;
            }
        }
        // The complete file takes its name in one step, replacing any file of that name.
        if (std::rename(part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            part.deleteFile();
            errorText = "The file " + target.getFullPathName() + " could not be written.";
            return Result::failed;
        }
        // Only a renamed file counts as written, and its bytes join the finished total before the
        // next track's progress.
        written.add(t.fileName);
        before += t.audioBytes;
        report(0);
    }
    return Result::done;
}
