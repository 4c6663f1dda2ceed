#include "VirtualDiscMedium.h"

#include "JsonFile.h"

#include "CdioCodes.h"
#include <cerrno>
#include <cstring>

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace disckit
{
namespace
{
constexpr int senseNoMedium = 0x023A00;   // medium not present
constexpr int senseIncompatible = 0x053000;  // incompatible medium (blank or not a CD)
constexpr int senseBadAddress = 0x052100; // logical block address out of range

void quietLog(cdio_log_level_t, const char*) {}

juce::var driveProperty(const juce::var& drive, const char* name)
{
    if (drive.hasProperty(name))
        return drive.getProperty(name, {});
    return drive.getProperty("capabilities", {}).getProperty(name, {});
}
}

VirtualDiscMedium::VirtualDiscMedium(const juce::File& driveFolder) : folder(driveFolder)
{
    loadDriveSettings();
}

VirtualDiscMedium::~VirtualDiscMedium()
{
    if (cdio != nullptr)
        cdio_destroy(cdio);
}

void VirtualDiscMedium::loadDriveSettings()
{
    const auto json = folder.getChildFile("drive.json");
    const auto drive = JsonFile::load(json);
    if (! drive.isObject())
        return;
    const auto cd = driveProperty(drive, "cdtext");
    if (! cd.isVoid())
        cdText = (bool) cd;
    readKBps = juce::jmax(0, (int) drive.getProperty("readKBps", 0));
    const auto faults = drive.getProperty("faults", {});
    failReadAtBlock = (int) faults.getProperty("failReadAtBlock", -1);
    if ((int) faults.getProperty("readSense", 0) != 0)
        readSense = (int) faults.getProperty("readSense", readSense);
    if (faults.hasProperty("readErrno"))
        readErrno = (int) faults.getProperty("readErrno", 0);
}

bool VirtualDiscMedium::open()
{
    if (opened)
        return cdio != nullptr || (failSense(senseNoMedium), false);
    opened = true;

    // A drive with its tray open or without a written disc has nothing to read.
    const auto json = folder.getChildFile("drive.json");
    const auto drive = JsonFile::load(json);
    const auto tray = drive.getProperty("tray", "closed").toString();
    const auto kind = drive.getProperty("medium", {}).getProperty("kind", "cd-r").toString();
    const auto cue = folder.getChildFile("disc.cue");
    if (tray == "open" || kind == "none" || ! cue.existsAsFile())
    {
        failSense(senseNoMedium);
        return false;
    }

    // libcdio's cue reader refuses a CD-TEXT file of under 5 bytes but loses
    // its open stream when it does: refuse such a disc before it gets there.
    const auto packs = folder.getChildFile("disc.cdt");
    if (packs.existsAsFile() && packs.getSize() < 5)
    {
        failSense(senseIncompatible);
        return false;
    }

    cdio_log_set_handler(quietLog);
    cdio = cdio_open(cue.getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    if (cdio == nullptr)
    {
        failSense(senseIncompatible);
        return false;
    }

    haveManifest = manifest.load(folder.getChildFile("manifest.json"));

    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
    {
        cdio_destroy(cdio);
        cdio = nullptr;
        failSense(senseIncompatible);
        return false;
    }
    DiscToc::Session s1;
    s1.number = 1;
    s1.firstTrack = first;
    s1.lastTrack = first + count - 1;
    s1.leadout = (int) cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    toc.sessions.push_back(s1);
    for (int t = first; t < first + count; ++t)
    {
        DiscToc::Track track;
        track.number = t;
        track.session = 1;
        track.start = (int) cdio_get_track_lsn(cdio, (track_t) t);
        track.audio = cdio_get_track_format(cdio, (track_t) t) == TRACK_FORMAT_AUDIO;
        toc.tracks.push_back(track);
        const lsn_t gap = cdio_get_track_pregap_lsn(cdio, (track_t) t);
        pregaps.push_back(gap == CDIO_INVALID_LSN ? -1 : (int) gap);
    }

    // Further sessions live only in the manifest (the cue holds session 1).
    if (haveManifest)
    {
        for (const auto& s : manifest.sessions)
        {
            if (s.number == 1)
            {
                toc.sessions[0].closed = s.closed;
                continue;
            }
            DiscToc::Session more;
            more.number = s.number;
            more.leadout = s.leadout;
            more.closed = s.closed;
            more.firstTrack = toc.tracks.back().number + 1;
            if (s.tracks.empty())
            {
                DiscToc::Track t;
                t.number = more.firstTrack;
                t.session = s.number;
                t.start = s.start;
                t.audio = s.audio;
                toc.tracks.push_back(t);
            }
            for (const auto& mt : s.tracks)
            {
                DiscToc::Track t;
                t.number = toc.tracks.back().number + 1;
                t.session = s.number;
                t.start = mt.index1;
                t.audio = s.audio;
                toc.tracks.push_back(t);
            }
            more.lastTrack = toc.tracks.back().number;
            toc.sessions.push_back(more);
        }
    }
    return true;
}

bool VirtualDiscMedium::readToc(DiscToc& out)
{
    if (! open())
        return false;
    out = toc;
    return true;
}

bool VirtualDiscMedium::readSubQ(int lba, SubQ& q)
{
    if (! open())
        return false;
    const auto& s1 = toc.sessions[0];
    if (lba < 0 || lba >= s1.leadout)
    {
        failSense(senseBadAddress, lba);
        return false;
    }
    // The track whose area holds the block: from its INDEX 00 (or INDEX 01)
    // up to the next track's INDEX 00 (or INDEX 01).
    const size_t n = (size_t) (s1.lastTrack - s1.firstTrack + 1);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const int from = pregaps[i] >= 0 ? pregaps[i] : toc.tracks[i].start;
        if (lba >= from || i == 0)
            at = i;
    }
    const auto& track = toc.tracks[at];
    q.lba = lba;
    q.track = track.number;
    if (lba < track.start)
    {
        q.index = 0;
        return true;
    }
    q.index = 1;
    if (haveManifest)
        if (const auto* mt = manifest.findTrack(track.number))
            for (int point : mt->indexes)
                if (lba >= point)
                    ++q.index;
    return true;
}

bool VirtualDiscMedium::readMcn(std::string& mcn)
{
    mcn.clear();
    if (! open())
        return false;
    mcn = CdioCodes::mcn(cdio);
    return true;
}

bool VirtualDiscMedium::readIsrc(int track, std::string& isrc)
{
    isrc.clear();
    if (! open())
        return false;
    isrc = CdioCodes::isrc(cdio, track);
    return true;
}

bool VirtualDiscMedium::readCDTextPacks(std::vector<uint8_t>& packs)
{
    packs.clear();
    if (! open())
        return false;
    const auto file = folder.getChildFile("disc.cdt");
    // A lead-in holds at most 8 blocks of 256 packs.
    if (! file.existsAsFile() || file.getSize() < 18 || file.getSize() > 8 * 256 * 18 + 1)
        return false;
    juce::MemoryBlock data;
    if (! file.loadFileAsData(data))
        return false;
    const size_t whole = data.getSize() / 18 * 18;
    packs.assign((const uint8_t*) data.getData(), (const uint8_t*) data.getData() + whole);
    return true;
}

bool VirtualDiscMedium::cdTextSupported()
{
    return cdText;
}

bool VirtualDiscMedium::readAudio(int lba, int count, uint8_t* out)
{
    if (! open())
        return false;
    if (count <= 0)
        return true;
    const int leadout = toc.sessions[0].leadout;
    if (lba < 0 || lba + count > leadout)
    {
        failSense(senseBadAddress, juce::jmax(lba, leadout));
        return false;
    }
    int good = count;
    if (failReadAtBlock >= lba && failReadAtBlock < lba + count)
        good = failReadAtBlock - lba;
    if (good > 0 && cdio_read_audio_sectors(cdio, out, (lsn_t) lba, (uint32_t) good) != DRIVER_OP_SUCCESS)
    {
        failSystem(errno != 0 ? errno : EIO, lba);
        return false;
    }
    if (good < count)
    {
        if (readErrno != 0)
            failSystem(readErrno, failReadAtBlock);
        else
            failSense(readSense, failReadAtBlock);
        return false;
    }

    if (readKBps > 0)
    {
        // A drive of that speed needs this long for what was read so far.
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (bytesSinceStart == 0 || now - readStartMs > 2000.0 + bytesSinceStart / (readKBps * 1.024))
        {
            readStartMs = now;
            bytesSinceStart = 0;
        }
        bytesSinceStart += (juce::int64) count * 2352;
        const double due = readStartMs + bytesSinceStart / (readKBps * 1.024);
        if (due > now)
            juce::Thread::sleep((int) (due - now));
    }
    return true;
}
}
