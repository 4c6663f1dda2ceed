/*
 * Composes the control files of a foreign DDP set as fixed-width text and writes them with a
 * synthetic audio image and an optional data image. pqText, msText and idText build their records
 * from the struct's fields; msText calls pqText to state the PQ stream's size, so every field must
 * be set before write. write lays down all files in one pass, and writeFile lets a test overwrite
 * one text afterwards. makeISO and md5sumList run genisoimage and md5sum as child processes.
 */
#include "ForeignDDPSet.h"

#include "TestEnvironment.h"

namespace
{
// Truncates to width or pads with spaces, right-aligned when right is set: pad("AB", 4, true) is "
// AB".
std::string pad(const std::string& s, size_t width, bool right)
{
    if (s.size() >= width)
        return s.substr(0, width);
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string digits(long long v, int width)
{
    return juce::String(v).paddedLeft('0', width).toStdString();
}
}

ForeignDDPSet::ForeignDDPSet(const juce::String& name) : folder(TestEnvironment::freshFolder(name)) {}

void ForeignDDPSet::simpleTracks(int count, int frames)
{
    tracks.clear();
    int at = 0;
    for (int t = 0; t < count; ++t)
    {
        Track track;
        // E.g. count 2, frames 1000: track 1 is {0, 150}, track 2 is {1150, 1300}, and leadOut is
        // 2300.
        track.indexFrames = { at, at + 150 };
        tracks.push_back(track);
        at += 150 + frames;
    }
    leadOut = at;
}

std::string ForeignDDPSet::pqRecord(const std::string& track, const std::string& index, int frame,
                                    const std::string& isrc, const std::string& upc, const std::string& control) const
{
    // Splits a disc frame into minutes, seconds and frames at 4,500 and 75 frames: frame 4650
    // gives 01, 02, 00.
    std::string r = "VVVS" + track + index + hours + digits(frame / 4500, 2) + digits(frame % 4500 / 75, 2)
                  + digits(frame % 75, 2) + control + "  " + pad(isrc, 12, true) + pad(upc, 13, true);
    return pad(r, 64, false);
}

std::string ForeignDDPSet::pqText() const
{
    std::string pq;
    if (writeLeadIn)
        pq += pqRecord("00", "00", 0, "", mcnInPQ);
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        const auto& track = tracks[t];
        for (size_t i = 0; i < track.indexFrames.size(); ++i)
        {
            const int index = (int) i + (track.hasIndex0 ? 0 : 1);
            pq += pqRecord(digits((long long) t + 1, 2), digits(index, 2), track.indexFrames[i], track.isrc, "");
        }
    }
    // The audio lead-out entry; without a data session the text ends with a second, identical
    // entry.
    pq += pqRecord("AA", "01", leadOut, "", "");
    if (isoVolume.isEmpty())
    {
        pq += pqRecord("AA", "01", leadOut, "", "");
        return pq;
    }
    const auto data = digits((long long) tracks.size() + 1, 2);
    // The data lead-out: track start, plus pause and volume blocks, plus the extra blocks past the
    // image.
    const int end = dataTrackStart() + dataBlocks() + dataLeadOutPastImage;
    pq += pqRecord("00", "00", dataLeadIn(), "", "", "41");
    pq += pqRecord(data, "00", dataTrackStart(), "", "", "41");
    pq += pqRecord(data, "01", dataTrackStart() + dataGap, "", "", "41");
    pq += pqRecord("AA", "01", end, "", "", "41");
    pq += pqRecord("AA", "01", end, "", "", "41");
    return pq;
}

std::string ForeignDDPSet::msText() const
{
    auto record = [](const std::string& dst, long long dsl, const std::string& dss, const std::string& sub,
                     const std::string& cdm, const std::string& pre2, const std::string& dsi) {
        std::string r = "VVVM" + dst + std::string(8, ' ') + digits(dsl, 8) + pad(dss, 8, false) + pad(sub, 8, false)
                      + pad(cdm, 2, false) + (cdm == "DA" ? "70" : "  ") + std::string(4, ' ') + pad(pre2, 4, false)
                      + std::string(4, ' ') + " " + std::string(2, ' ') + std::string(2, ' ') + std::string(12, ' ')
                      + "017" + pad(dsi, 17, false);
        return pad(r, 128, false);
    };
    std::string ms;
    if (! cdTextName.empty())
        ms += record("S0", (long long) cdText.getSize(), "", "CDTEXT", "", "", cdTextName);
    ms += record("S0", (long long) pqText().size(), "", "PQ DESCR", "", "", pqName);
    // Counted from the image's first frame, so an image without the pre-gap states 150 frames
    // fewer.
    const long long frames = leadOut - imageFirstFrame();
    ms += record("D0", frames, dss, "", "DA", pre2, imageNameInMS.empty() ? imageName : imageNameInMS);
    if (! isoVolume.isEmpty())
    {
        auto data = record("D0", dataBlocks(), digits(dataTrackStart(), 8), "", "10", " 150", dataName);
        data.replace(40, 2, "00");   // SSM 0: 2,048-byte blocks; SCR 0
        data[91] = 'S';              // a session of its own
        ms += data;
    }
    return ms;
}

std::string ForeignDDPSet::idText() const
{
    // Level, then the MCN right-aligned in 13 characters; the medium starts at column 87 and the
    // record is padded to 128.
    std::string id = level + pad(mcnInId, 13, true);
    id = pad(id, 87, false) + medium;
    return pad(id, 128, false);
}

void ForeignDDPSet::writeFile(const std::string& name, const std::string& bytes) const
{
    folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size());
}

void ForeignDDPSet::write()
{
    writeFile(idName, idText());
    writeFile(msName, msText());
    writeFile(pqName, pqText());
    if (! cdTextName.empty())
        folder.getChildFile(cdTextName).replaceWithData(cdText.getData(), cdText.getSize());
    juce::FileOutputStream out(folder.getChildFile(imageName));
    // FileOutputStream opens at the end of an existing file, so seeking to 0 and truncating drops
    // an image left by an earlier write.
    out.setPosition(0);
    out.truncate();
    std::vector<char> frame(2352, 0);
    for (int f = imageFirstFrame(); f < leadOut; ++f)
    {
        // The frame number goes into the first three bytes, low byte first; the fourth byte stays
        // zero.
        frame[0] = (char) (f & 0xff);
        frame[1] = (char) ((f >> 8) & 0xff);
        frame[2] = (char) ((f >> 16) & 0xff);
        frame[3] = 0;
        out.write(frame.data(), frame.size());
    }
    if (! isoVolume.isEmpty())
    {
        // The data image begins with dataGap zeroed 2,048-byte blocks for the pause, followed by
        // the volume.
        juce::MemoryBlock data((size_t) dataGap * 2048, true);
        data.append(isoVolume.getData(), isoVolume.getSize());
        folder.getChildFile(dataName).replaceWithData(data.getData(), data.getSize());
    }
}

juce::MemoryBlock ForeignDDPSet::makeISO()
{
    const auto content = TestEnvironment::freshFolder("foreign-iso-content");
    content.getChildFile("readme.txt").replaceWithText("Enhanced CD");
    const auto iso = content.getSiblingFile("foreign.iso");
    iso.deleteFile();
    juce::ChildProcess mk;
    // If genisoimage cannot start, no file exists and the returned block is empty, which means no
    // data session.
    if (mk.start(juce::StringArray { "genisoimage", "-quiet", "-J", "-o", iso.getFullPathName(), content.getFullPathName() }))
        mk.readAllProcessOutput();
    juce::MemoryBlock volume;
    iso.loadFileAsData(volume);
    return volume;
}

void ForeignDDPSet::md5sumList(const std::string& listName, const std::vector<std::string>& files, bool crlf) const
{
    juce::ChildProcess p;
    juce::StringArray args { "md5sum", "--binary" };
    for (auto& f : files)
        args.add(f);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // md5sum runs inside the folder so the list names bare file names; the previous working
    // directory is restored once the output is read.
    folder.setAsCurrentWorkingDirectory();
    p.start(args);
    auto text = p.readAllProcessOutput();
    previous.setAsCurrentWorkingDirectory();
    // Turns md5sum's LF line ends into CRLF on request.
    if (crlf)
        text = text.replace("\n", "\r\n");
    folder.getChildFile(listName).replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8());
}
