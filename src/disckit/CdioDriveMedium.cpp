/*
 * Reads an audio CD or a disc image through libcdio: the table of contents, sub-channel Q
 * positions, the catalogue number, ISRCs, raw CD-TEXT packs and audio blocks. Every read first
 * calls open, which opens the device once and keeps the handle. Audio reads set up cd-paranoia on
 * first use and go on from where the last one stopped, seeking only on a jump. Failures go to
 * failSense with a sense code or failSystem with an errno value, with the block address where
 * known; failFromDrive chooses between them from the drive's last sense data.
 */
#include "CdioDriveMedium.h"

#include "CdioCodes.h"
#include "CueSheetCheck.h"
#include "KitTypes.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cdio/util.h>

namespace disckit
{
namespace
{
// Sense codes packed as failFromDrive builds them: key in bits 16 to 19, ASC in bits 8 to 15, ASCQ
// below.
constexpr int senseNoMedium = 0x023A00;
constexpr int senseUnrecoveredRead = 0x031100;
// Timeout of the READ TOC command run through mmc_run_cmd.
constexpr unsigned timeoutMs = 30000;

// Installed by open to discard libcdio's log messages.
void quietLog(cdio_log_level_t, const char*) {}

// cd-paranoia's callback has no user pointer: the read in progress on this
// thread collects its events here.
thread_local long firstSkippedWord = -1;
// Keeps only the first skip or read error of a block, a negative position stored as 0, so any such
// event leaves firstSkippedWord non-negative.
void paranoiaEvent(long inpos, paranoia_cb_mode_t mode)
{
    if ((mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_READERR) && firstSkippedWord < 0)
        firstSkippedWord = inpos < 0 ? 0 : inpos;
}

// 75 frames a second, less 150 frames before LBA 0: 00:02:00 gives 0 and 01:00:00 gives 4350.
int msfToLba(int m, int s, int f) { return (m * 60 + s) * 75 + f - 150; }
}

CdioDriveMedium::CdioDriveMedium(std::string dev) : device(std::move(dev)) {}

// Freed in reverse order of setup; cdda is closed without freeing cdio, which cdio_destroy frees
// last.
CdioDriveMedium::~CdioDriveMedium()
{
    if (paranoia != nullptr)
        cdio_paranoia_free(paranoia);
    if (cdda != nullptr)
        cdio_cddap_close_no_free_cdio(cdda);
    if (cdio != nullptr)
        cdio_destroy(cdio);
}

void CdioDriveMedium::failFromDrive(int lba)
{
    // Saved first, since the sense query below can change errno.
    const int error = errno;
    cdio_mmc_request_sense_t* sense = nullptr;
    const int n = cdio != nullptr ? mmc_last_cmd_sense(cdio, &sense) : 0;
    // 14 bytes reach the ASCQ; key 2, ASC 0x3A and ASCQ 0 give 0x023A00.
    if (n >= 14 && sense != nullptr)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(sense);
        const int code = ((bytes[2] & 0x0f) << 16) | (bytes[12] << 8) | bytes[13];
        cdio_free(sense);
        // A zero code carries nothing, so it falls through to errno.
        if (code != 0)
        {
            failSense(code, lba);
            return;
        }
    }
    else if (sense != nullptr)
    {
        cdio_free(sense);
    }
    // Without an errno value the failure is given as EIO.
    failSystem(error != 0 ? error : EIO, lba);
}

bool CdioDriveMedium::open()
{
    // Opening happens once; later calls reuse the handle.
    if (cdio != nullptr)
        return true;
    cdio_log_set_handler(quietLog);
    // Cleared so that a nonzero errno after cdio_open comes from that call.
    errno = 0;
    // A cue sheet goes to libcdio's parser only after our own check.
    if (juce::String(device).endsWithIgnoreCase(".cue") && ! CueSheetCheck::checkFile(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(device))).empty())
    {
        // A non-empty result from the check refuses the sheet, checked relative to the working
        // directory.
        failSense(SenseBadCueSheet);
        return false;
    }
    // The device driver for a drive; an image file (a test of the paranoia
    // path) gets its image driver.
    cdio = cdio_open(device.c_str(), DRIVER_UNKNOWN);
    if (cdio == nullptr)
    {
        // ENODEV when libcdio left errno unset.
        failSystem(errno != 0 ? errno : ENODEV);
        return false;
    }
    return true;
}

bool CdioDriveMedium::readFullToc(DiscToc& toc)
{
    // READ TOC/PMA/ATIP, format 2 (full TOC), MSF.
    std::vector<uint8_t> buf(4 + 11 * 300, 0);
    // The buffer holds the 4-byte header and 300 descriptors of 11 bytes, and the allocation
    // length asks for all of it.
    mmc_cdb_t cdb = { { 0 } };
    CDIO_MMC_SET_COMMAND(cdb.field, CDIO_MMC_GPCMD_READ_TOC);
    cdb.field[1] = 0x02;
    cdb.field[2] = 0x02;
    CDIO_MMC_SET_READ_LENGTH16(cdb.field, buf.size());
    if (mmc_run_cmd(cdio, timeoutMs, &cdb, SCSI_MMC_DATA_READ, (unsigned) buf.size(), buf.data()) != DRIVER_OP_SUCCESS)
        return false;
    // The reply length counts the bytes after its own two, so 2 is added, capped at the buffer:
    // 0x0030 gives 50 bytes, the header and 4 descriptors (48), the last 2 unused.
    const size_t length = std::min(buf.size(), (size_t) CDIO_MMC_GET_LEN16(buf.data()) + 2);
    toc = {};
    for (size_t at = 4; at + 11 <= length; at += 11)
    {
        const uint8_t* d = &buf[at];
        const int session = d[0];
        const int adr = d[1] >> 4, control = d[1] & 0x0f;
        const int point = d[3];
        // Only ADR 1 entries of sessions 1 to 99 are used.
        if (adr != 1 || session < 1 || session > 99)
            continue;
        DiscToc::Session* s = nullptr;
        for (auto& known : toc.sessions)
            if (known.number == session)
                s = &known;
        // A session is created by the first entry that names it.
        if (s == nullptr)
        {
            toc.sessions.push_back({});
            s = &toc.sessions.back();
            s->number = session;
        }
        // Points 1 to 99 are tracks starting at the MSF in bytes 8 to 10, control bit 0x04 marking
        // data; 0xA0 and 0xA1 give the session's first and last track from byte 8, 0xA2 its
        // lead-out.
        if (point >= 1 && point <= 99)
        {
            DiscToc::Track t;
            t.number = point;
            t.session = session;
            t.start = msfToLba(d[8], d[9], d[10]);
            t.audio = (control & 0x04) == 0;
            toc.tracks.push_back(t);
        }
        else if (point == 0xA0)
            s->firstTrack = d[8];
        else if (point == 0xA1)
            s->lastTrack = d[8];
        else if (point == 0xA2)
            s->leadout = msfToLba(d[8], d[9], d[10]);
    }
    // Entries come in drive order; both lists end up in ascending number.
    std::sort(toc.tracks.begin(), toc.tracks.end(), [](auto& a, auto& b) { return a.number < b.number; });
    std::sort(toc.sessions.begin(), toc.sessions.end(), [](auto& a, auto& b) { return a.number < b.number; });
    // False when no track or no session was found, so readToc falls back to the plain TOC.
    return ! toc.tracks.empty() && ! toc.sessions.empty();
}

bool CdioDriveMedium::readPlainToc(DiscToc& toc)
{
    toc = {};
    // Without session data, one session holds every track.
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return false;
    DiscToc::Session s;
    s.firstTrack = first;
    s.lastTrack = first + count - 1;
    // The lead-out address comes from libcdio's lead-out pseudo-track.
    s.leadout = (int) cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    toc.sessions.push_back(s);
    for (int t = first; t < first + count; ++t)
        toc.tracks.push_back({ t, 1, (int) cdio_get_track_lsn(cdio, (track_t) t),
                               cdio_get_track_format(cdio, (track_t) t) == TRACK_FORMAT_AUDIO });
    return true;
}

bool CdioDriveMedium::readToc(DiscToc& toc)
{
    if (! open())
        return false;
    // The full TOC is tried first for its sessions; the plain one is the fallback.
    if (readFullToc(toc) || readPlainToc(toc))
        return true;
    // A failure of kind 1 left by failFromDrive is replaced by the no-medium sense code.
    failFromDrive();
    if (failure.kind == 1)
        failSense(senseNoMedium);
    return false;
}

bool CdioDriveMedium::readSubQ(int lba, SubQ& q)
{
    if (! open())
        return false;
    // MCN and ISRC frames (ADR 2 and 3) take the place of a position now
    // and then; the position frames around them tell where the block lies.
    uint8_t buf[2352 + 16];
    // Up to four consecutive blocks from lba are read, one at a time, until one holds a position
    // frame.
    for (int probe = lba; probe < lba + 4; ++probe)
    {
        // Each read returns the 2352 audio bytes followed by 16 sub-channel bytes.
        if (mmc_read_cd(cdio, buf, (lsn_t) probe, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true, false, 0, 2,
                        sizeof buf, 1) != DRIVER_OP_SUCCESS)
        {
            failFromDrive(probe);
            return false;
        }
        const uint8_t* sub = buf + 2352;
        // The low nibble of the first Q byte is the ADR; only 1 carries a position.
        if ((sub[0] & 0x0f) != 1)
            continue;
        // Track, index and absolute MSF are BCD: 00 02 05 in bytes 7 to 9 gives LBA 5. The
        // position is the found frame's own, up to three blocks past lba.
        q.track = cdio_from_bcd8(sub[1]);
        q.index = cdio_from_bcd8(sub[2]);
        q.lba = msfToLba(cdio_from_bcd8(sub[7]), cdio_from_bcd8(sub[8]), cdio_from_bcd8(sub[9]));
        return true;
    }
    // Four blocks without a position frame count as an unrecovered read at lba.
    failSense(senseUnrecoveredRead, lba);
    return false;
}

bool CdioDriveMedium::readMcn(std::string& mcn)
{
    // Cleared first so a failed open leaves it empty; a disc without one gives true and an empty
    // string.
    mcn.clear();
    if (! open())
        return false;
    mcn = CdioCodes::mcn(cdio);
    return true;
}

bool CdioDriveMedium::readIsrc(int track, std::string& isrc)
{
    // As readMcn, for one track's ISRC.
    isrc.clear();
    if (! open())
        return false;
    isrc = CdioCodes::isrc(cdio, track);
    return true;
}

bool CdioDriveMedium::readCDTextPacks(std::vector<uint8_t>& packs)
{
    packs.clear();
    if (! open())
        return false;
    uint8_t* raw = cdio_get_cdtext_raw(cdio);
    if (raw == nullptr)
        return false;
    // The reply starts with a 4-byte header whose first two bytes count the
    // bytes after them.
    const size_t announced = (size_t) ((raw[0] << 8) | raw[1]);
    // The other two header bytes are subtracted, the result capped at 8 blocks of 256 packs and
    // cut to whole 18-byte packs: 80 announced gives 78 bytes, so 4 packs (72 bytes).
    const size_t length = std::min((size_t) 8 * 256 * 18, announced >= 2 ? announced - 2 : 0);
    packs.assign(raw + 4, raw + 4 + length / 18 * 18);
    cdio_free(raw);
    // False when the reply held no whole pack.
    return ! packs.empty();
}

bool CdioDriveMedium::cdTextSupported()
{
    if (! open())
        return false;
    // MMC drives report no capability for it: the read itself tells.
    return true;
}

bool CdioDriveMedium::readAudio(int lba, int count, uint8_t* out)
{
    if (! open())
        return false;
    // cd-paranoia is set up on the first audio read and kept for later ones.
    if (cdda == nullptr)
    {
        cdda = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
        // A failure of either step is reported at lba through failFromDrive.
        if (cdda == nullptr || cdio_cddap_open(cdda) != 0)
        {
            failFromDrive(lba);
            return false;
        }
        // MMC drives deliver CD-DA little-endian; left to itself cd-paranoia
        // guesses the byte order from the first samples it sees.
        cdda->bigendianp = 0;
        paranoia = cdio_paranoia_init(cdda);
        // Full checking with skipping allowed: a skip reaches paranoiaEvent and fails the read
        // below instead of passing on a guessed block.
        cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    // A seek is needed only when this read does not continue the last: 10 blocks from 100 set the
    // next to 110, and a read from 110 goes on without seeking.
    if (lba != nextParanoiaLba)
        cdio_paranoia_seek(paranoia, lba, SEEK_SET);
    for (int i = 0; i < count; ++i)
    {
        // Reset for each block, so an event from an earlier block cannot fail this one.
        firstSkippedWord = -1;
        const int16_t* block = cdio_paranoia_read_limited(paranoia, paranoiaEvent, maxRetries);
        if (block == nullptr || firstSkippedWord >= 0)
        {
            // Never hand on a block paranoia gave up on (it would be silence
            // or a guess): the read fails with that block's address.
            nextParanoiaLba = -1;
            failFromDrive(lba + i);
            // An EIO system failure is given as the unrecovered-read sense at the failing block.
            if (failure.kind == 1 && failure.systemError == EIO)
                failSense(senseUnrecoveredRead, lba + i);
            return false;
        }
        // out must hold count blocks of 2352 bytes; block i goes at offset i × 2352.
        std::memcpy(out + (size_t) i * 2352, block, 2352);
    }
    nextParanoiaLba = lba + count;
    return true;
}
}
