#include "VirtualDiscMedium.h"

#include "CdioCodes.h"
#include "CueSheetCheck.h"
#include "FolderFile.h"
#include "KitTypes.h"
#include "VirtualDriveConfig.h"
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
    const auto c = VirtualDriveConfig::load(folder);
    driveProblem = ! c.problem.empty();
    cdText = c.cdtext;
    trayOpen = c.trayOpen;
    noMedium = c.kind == "none";
    damaged = c.state == "damaged";
    readKBps = c.readKBps;
    readHold = c.readHold;
    failReadAtBlock = c.failReadAtBlock;
    if (c.readSense != 0)
        readSense = c.readSense;
    readErrno = c.readErrno;
}

bool VirtualDiscMedium::open()
{
    if (! opened)
    {
        opened = true;
        if (! openDisc())
            refusal = lastFailure();
    }
    if (cdio != nullptr)
        return true;
    // Every later read fails as the first one did.
    failure = refusal;
    return false;
}

bool VirtualDiscMedium::openDisc()
{
    // The drive's settings as they are now (the tray may have moved).
    loadDriveSettings();
    if (driveProblem)
    {
        failSense(SenseBadDriveFile);
        return false;
    }
    // A drive with its tray open or without a written disc has nothing to read.
    const auto cue = folder.getChildFile("disc.cue");
    if (trayOpen || noMedium)
    {
        failSense(senseNoMedium);
        return false;
    }
    if (! cue.existsAsFile())
    {
        // A disc whose write failed has a lead-in but no table of contents
        // a drive can read; a blank one has nothing.
        failSense(damaged ? SenseBadToc : senseNoMedium);
        return false;
    }

    // libcdio reads the audio from the sheet's own name with ".bin"
    // (disc.bin), whatever its FILE line names, and would block for good on
    // a pipe there: the data must be a regular file of the folder before
    // libcdio is called. It takes the lead-out from the file's size in an
    // int, which overflows near 2^31 blocks: a bin longer than any CD is
    // refused too, with a text of its own.
    const auto dataName = CueSheetCheck::dataFileName(cue.getFileName().toStdString());
    juce::int64 binBytes = 0;
    const auto data = FolderFile::size(folder, dataName, binBytes);
    if (data != FolderFile::Status::ok)
    {
        failSense(SenseBadDiscData, -1, dataName + ": " + FolderFile::describe(data));
        return false;
    }
    if (binBytes > (juce::int64) VirtualDiscManifest::maxBlocks * blockBytes)
    {
        failSense(SenseDiscTooLong);
        return false;
    }

    // libcdio's cue parser reads and writes outside its tables on track
    // numbers it does not expect, blocks on a pipe the sheet names and
    // leaks on a CD-TEXT file it refuses: the sheet and what it names pass
    // our own check first.
    if (const auto refusal = CueSheetCheck::checkFile(cue); ! refusal.empty())
    {
        failSense(SenseBadCueSheet, -1, "disc.cue, " + refusal);
        return false;
    }

    cdio_log_set_handler(quietLog);
    cdio = cdio_open(cue.getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    if (cdio == nullptr)
    {
        failSense(senseIncompatible);
        return false;
    }

    // The manifest is optional (a disc laid down by hand may have none); one
    // that is there but makes no disc is refused rather than read around.
    const auto manifestFile = folder.getChildFile("manifest.json");
    haveManifest = manifestFile.existsAsFile() && manifest.load(manifestFile);
    if (manifestFile.existsAsFile() && ! haveManifest)
    {
        cdio_destroy(cdio);
        cdio = nullptr;
        failSense(SenseBadManifest);
        return false;
    }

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

    // The cue sheet, the data and the manifest must agree on where session 1
    // ends: a disc whose data ends early (a write that lost blocks) would
    // otherwise be copied short without a word.
    if (! lengthsAgree(binBytes))
    {
        cdio_destroy(cdio);
        cdio = nullptr;
        toc = {};
        pregaps.clear();
        failSense(SenseBadToc);
        return false;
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

bool VirtualDiscMedium::lengthsAgree(juce::int64 bytes) const
{
    const auto& s1 = toc.sessions[0];
    if (s1.leadout <= 0 || bytes % blockBytes != 0 || bytes / blockBytes != s1.leadout)
        return false;
    int previous = -1;
    for (const auto& t : toc.tracks)
    {
        if (t.start <= previous || t.start >= s1.leadout)
            return false;
        previous = t.start;
    }
    if (! haveManifest)
        return true;
    const auto& m1 = manifest.sessions.front();
    if (m1.start != 0 || m1.leadout != s1.leadout)
        return false;
    if (m1.tracks.empty())
        return true;
    if (m1.tracks.size() != toc.tracks.size() || m1.tracks.back().end != s1.leadout - 1)
        return false;
    for (size_t i = 0; i < m1.tracks.size(); ++i)
        if (m1.tracks[i].number != toc.tracks[i].number || m1.tracks[i].index1 != toc.tracks[i].start)
            return false;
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
    // A lead-in holds at most 8 blocks of 256 packs.
    juce::MemoryBlock data;
    if (FolderFile::read(folder, "disc.cdt", 8 * 256 * 18 + 1, data) != FolderFile::Status::ok
        || data.getSize() < 18)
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
    if (lba < 0 || (juce::int64) lba + count > leadout)
    {
        failSense(senseBadAddress, juce::jmax(lba, leadout));
        return false;
    }
    if (readHold)
        VirtualDriveConfig::waitWhileHeld(folder, "read.hold", (int64_t) lba + count, keepWaiting);
    int good = count;
    if (failReadAtBlock >= lba && failReadAtBlock < lba + count)
        good = (int) (failReadAtBlock - lba);
    if (good > 0 && cdio_read_audio_sectors(cdio, out, (lsn_t) lba, (uint32_t) good) != DRIVER_OP_SUCCESS)
    {
        failSystem(errno != 0 ? errno : EIO, lba);
        return false;
    }
    if (good < count)
    {
        if (readErrno != 0)
            failSystem(readErrno, (int) failReadAtBlock);
        else
            failSense(readSense, (int) failReadAtBlock);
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
