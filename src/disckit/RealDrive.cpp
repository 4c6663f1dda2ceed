/*
 * Handles one optical recorder address. Opened exclusively, it grabs the drive through libburn,
 * called by way of a BurnApi function table; otherwise libcdio answers queries and moves the tray.
 * Every write needs the drive grabbed. writeAudio and writeData build a libburn disc from a
 * SessionPlan or an image file, whose blocks are served by a byte-range source that counts what
 * libburn takes. runJob then prechecks the job, starts it and lets follow poll it to the end while
 * reporting to a WriteMonitor. Errors become an Outcome built from libburn's message queue, so
 * each job empties that queue before it starts.
 */
#include "RealDrive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cdio/cdio.h>
#include <cdio/mmc.h>
#include <cdio/mmc_hl_cmds.h>
#include <cdio/mmc_ll_cmds.h>

#include "KitTypes.h"
#include "SessionPlan.h"

namespace disckit
{
namespace
{
using namespace burn;

// A libburn data source over a byte range of a file; it counts the bytes
// libburn took, which tells after the job how much really went to the drive.
struct RangeSource
{
    // begin and size mark the file range; position is how far rangeRead has got; fixed is a size
    // libburn imposed through set_size (0 if none); consumed is shared with the progress loop.
    int fd;
    off_t begin, size, position = 0, fixed = 0;
    std::atomic<uint64_t>* consumed;
};

// pread reads at absolute offsets, so the fd's file position is never used. EINTR retries, end of
// file stops early, a read error gives -1, and an exhausted range gives 0. Example: a 5000-byte
// range read up to position 4704, asked for 2352 bytes, gets want = 296.
int rangeRead(burn_source* s, unsigned char* buffer, int size)
{
    auto* r = static_cast<RangeSource*>(s->data);
    const off_t left = r->size - r->position;
    const off_t want = size < left ? size : left;
    off_t done = 0;
    while (done < want)
    {
        const auto n = ::pread(r->fd, buffer + done, (size_t) (want - done), r->begin + r->position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    r->position += done;
    r->consumed->fetch_add((uint64_t) done);
    return (int) done;
}

off_t rangeSize(burn_source* s)
{
    auto* r = static_cast<RangeSource*>(s->data);
    // A size set through set_size replaces the range's own length. fixed starts at 0, so a size of
    // 0 can never be imposed this way.
    return r->fixed > 0 ? r->fixed : r->size;
}

int rangeSetSize(burn_source* s, off_t size)
{
    static_cast<RangeSource*>(s->data)->fixed = size;
    return 1;
}

void rangeFree(burn_source* s) { delete static_cast<RangeSource*>(s->data); }

// The source starts with one reference, and its callers drop it right after track_set_source. The
// RangeSource behind it is deleted through free_data. Returns null if calloc fails.
burn_source* rangeSource(int fd, off_t begin, off_t size, std::atomic<uint64_t>& consumed)
{
    // libburn frees the structure itself (free()) with its last reference.
    auto* s = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
    if (s == nullptr)
        return nullptr;
    s->refcount = 1;
    s->read = rangeRead;
    s->get_size = rangeSize;
    s->set_size = rangeSetSize;
    s->free_data = rangeFree;
    s->data = new RangeSource { fd, begin, size, 0, 0, &consumed };
    s->version = 0;
    return s;
}

std::once_flag libburnStarted;

void startLibburn(const BurnApi& api)
{
    // For the process's own table, call_once runs this at most once, even across threads; for any
    // other table it runs on every call.
    auto start = [&api] {
        if (api.initialize)
            api.initialize();
        // Keep every message in the queue; print none.
        if (api.msgs_set_severities)
            api.msgs_set_severities("ALL", "NEVER", "plindor: ");
    };
    // libburn itself is started once per process; a stand-in every time.
    if (&api == &BurnApi::system())
        std::call_once(libburnStarted, start);
    else
        start();
}

std::string trimmed(const char* s, size_t n)
{
    // strnlen stops at n because the fixed-width vendor and model fields need no terminating zero;
    // the trailing padding spaces are then cut.
    std::string t(s, strnlen(s, n));
    while (! t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// Sense data in a libburn message: "... [5 24 00] ..." (key, ASC, ASCQ).
int senseIn(const std::string& text)
{
    // Tries each '[' in turn. The first one that reads as three hex numbers and a ']', within key
    // 0-F and byte ranges, gives 0xKKAAQQ: "[5 24 00]" → 0x052400. Returns 0 when nothing matches.
    for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
    {
        unsigned key = 0, asc = 0, ascq = 0;
        char close = 0;
        if (std::sscanf(text.c_str() + at, "[%x %x %x%c", &key, &asc, &ascq, &close) == 4 && close == ']'
            && key <= 0xF && asc <= 0xFF && ascq <= 0xFF)
            return (int) (key << 16 | asc << 8 | ascq);
    }
    return 0;
}

// p[1..3] are minutes, seconds and frames, and LBA 0 lies at 00:02:00. Example: 79:59:74 →
// (79·60+59)·75+74−150 = 359849.
int msfToLba(const unsigned char* p) { return (p[1] * 60 + p[2]) * 75 + p[3] - 150; }

// The pieces of a libburn job that must be freed on every path.
struct JobParts
{
    const BurnApi& api;
    burn_disc* disc = nullptr;
    burn_session* session = nullptr;
    burn_write_opts* opts = nullptr;
    int fd = -1;

    // Frees opts, then disc, then session, then fd, so every early return in writeAudio and
    // writeData releases whatever was built so far.
    ~JobParts()
    {
        if (opts != nullptr)
            api.write_opts_free(opts);
        if (disc != nullptr)
            api.disc_free(disc);
        if (session != nullptr)
            api.session_free(session);
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::unique_ptr<RealDrive> RealDrive::open(const std::string& path, bool exclusive)
{
    return open(BurnApi::system(), path, exclusive);
}

std::unique_ptr<RealDrive> RealDrive::open(const BurnApi& api, const std::string& path, bool exclusive)
{
    std::unique_ptr<RealDrive> d(new RealDrive(api, path, exclusive));
    // A shared (non-exclusive) drive never touches libburn: info and drive stay null, and its
    // queries go to libcdio.
    if (! exclusive)
        return d;
    startLibburn(api);
    // burn_drive_scan_and_grab scans only this address and opens it with
    // O_EXCL; it fails while another program holds the drive.
    if (api.drive_scan_and_grab(&d->info, path.c_str(), 0) <= 0 || d->info == nullptr)
    {
        // With info null and grabbed still false, the discarded object's destructor calls neither
        // drive_release nor drive_info_free.
        d->info = nullptr;
        return nullptr;
    }
    // The scan covered only this one address, so the first entry is the drive.
    d->drive = d->info[0].drive;
    d->grabbed = true;
    return d;
}

RealDrive::RealDrive(const BurnApi& a, const std::string& p, bool excl) : api(a), path(p), exclusive(excl) {}

RealDrive::~RealDrive()
{
    if (grabbed)
        api.drive_release(drive, 0);
    if (info != nullptr)
        api.drive_info_free(info);
}

// Addresses starting with "stdio:" are libburn pseudo-drives over files; libcdio is never used for
// them.
bool RealDrive::isPseudoDrive() const { return path.rfind("stdio:", 0) == 0; }

std::string RealDrive::description()
{
    // Sources are tried in order: libburn's vendor and product for a grabbed drive, the path for a
    // pseudo-drive, then libcdio's hardware info, with the path kept if libcdio fails. An empty
    // vendor gives only the product, with no leading space.
    if (info != nullptr)
    {
        const auto vendor = trimmed(info[0].vendor, sizeof info[0].vendor);
        const auto product = trimmed(info[0].product, sizeof info[0].product);
        return vendor.empty() ? product : vendor + " " + product;
    }
    if (isPseudoDrive())
        return path;
    std::string name = path;
    if (CdIo_t* p = cdio_open(path.c_str(), DRIVER_DEVICE))
    {
        cdio_hwinfo_t hw {};
        if (cdio_get_hwinfo(p, &hw))
            name = trimmed(hw.psz_vendor, sizeof hw.psz_vendor) + " " + trimmed(hw.psz_model, sizeof hw.psz_model);
        cdio_destroy(p);
    }
    return name;
}

bool RealDrive::canWrite()
{
    if (isPseudoDrive())
        return true;
    if (info != nullptr)
        return info[0].write_cdr || info[0].write_cdrw;
    // The capability words start at 0, so only bits that libcdio sets can report the drive as able
    // to write.
    cdio_drive_read_cap_t r = 0;
    cdio_drive_write_cap_t w = 0;
    cdio_drive_misc_cap_t m = 0;
    cdio_get_drive_cap_dev(path.c_str(), &r, &w, &m);
    return (w & (CDIO_DRIVE_CAP_WRITE_CD_R | CDIO_DRIVE_CAP_WRITE_CD_RW)) != 0;
}

bool RealDrive::canRead() { return ! isPseudoDrive(); }

// CD-TEXT is written with Session-At-Once by every MMC recorder libburn drives.
bool RealDrive::canCDText() { return ! isPseudoDrive(); }

// libburn writes audio only on real CD media through an MMC drive (role 1);
// its pseudo-drives refuse audio.
bool RealDrive::canSAO()
{
    // Without libburn info, a writable drive is reported as SAO-capable. Only a grabbed drive is
    // checked for MMC role 1 and the SAO block type.
    if (isPseudoDrive() || ! canWrite())
        return false;
    if (info != nullptr)
        return api.drive_get_drive_role(drive) == 1 && (info[0].sao_block_types & BURN_BLOCK_SAO) != 0;
    return true;
}

bool RealDrive::canTAO()
{
    // Unlike canSAO, a pseudo-drive may write TAO data. Only a grabbed MMC drive (role 1) is
    // checked for Mode 1 TAO support.
    if (! canWrite())
        return false;
    if (info != nullptr && api.drive_get_drive_role(drive) == 1)
        return (info[0].tao_block_types & BURN_BLOCK_MODE1) != 0;
    return true;
}

MediumState RealDrive::cdioMedium()
{
    // Used while the drive is not grabbed. A medium counts as present if any probe answers: disc
    // information, a conforming profile, or a known disc mode. The profile decides CD or DVD when
    // there is one; otherwise the disc mode does. Disc information is skipped while the tray is
    // open.
    MediumState m;
    CdIo_t* p = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (p == nullptr)
        return m;
    m.trayOpen = mmc_get_tray_status(p) == 1;
    unsigned char di[34] = {};
    const bool haveInfo = ! m.trayOpen
        && mmc_read_disc_information(p, di, sizeof di, CDIO_MMC_READ_DISC_INFO_STANDARD, 0) == DRIVER_OP_SUCCESS;
    cdio_mmc_feature_profile_t profile = CDIO_MMC_FEATURE_PROF_NON_CONFORM;
    const bool haveProfile = mmc_get_disctype(p, 0, &profile) == DRIVER_OP_SUCCESS && profile != 0
        && profile != CDIO_MMC_FEATURE_PROF_NON_CONFORM;
    const discmode_t mode = cdio_get_discmode(p);
    const bool modeKnown = mode != CDIO_DISC_MODE_NO_INFO && mode != CDIO_DISC_MODE_ERROR;
    if (haveInfo || haveProfile || modeKnown)
    {
        m.present = true;
        m.profile = haveProfile ? (int) profile : 0;
        m.isDVD = haveProfile ? (profile >= 0x10 && profile < 0x40) : cdio_is_discmode_dvd(mode);
        m.isCD = haveProfile ? (profile >= 0x08 && profile <= 0x0A) : cdio_is_discmode_cdrom(mode);
        if (haveInfo)
        {
            // Bits 0-1 of byte 2 hold the disc status (0 empty, 1 incomplete); bit 4 marks a
            // rewritable disc.
            const int status = di[2] & 0x03;
            m.blank = status == 0;
            m.appendable = status == 1;
            m.erasable = (di[2] & 0x10) != 0;
            if (m.blank && m.isCD)
            {
                // On a blank CD the last possible lead-out start is the recordable length, so it
                // serves as the free block count; a value of 0 or less gives 0.
                const int lastLeadOut = msfToLba(di + 20);
                m.nextSessionStart = 0;
                m.freeBlocks = lastLeadOut > 0 ? (uint32_t) lastLeadOut : 0;
            }
        }
        m.maxReadKB = m.isCD ? 7056 : 0;   // the drive's limit is not asked; it caps itself
    }
    cdio_destroy(p);
    return m;
}

MediumState RealDrive::medium()
{
    // A pseudo-drive that is not grabbed reports an empty state, and a real one asks libcdio. An
    // empty, unready or unsuitable disc leaves present false.
    if (! grabbed)
        return isPseudoDrive() ? MediumState {} : cdioMedium();
    MediumState m;
    const auto status = api.disc_get_status(drive);
    if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY || status == BURN_DISC_UNSUITABLE)
        return m;
    m.present = true;
    int profile = 0;
    char name[80] = {};
    if (api.disc_get_profile(drive, &profile, name) > 0)
        m.profile = profile;
    // profile stays 0 if disc_get_profile fails, and then neither CD nor DVD is set.
    m.isCD = profile >= 0x08 && profile <= 0x0A;
    m.isDVD = profile >= 0x10 && profile < 0x40;
    if (profile == 0xFFFF)   // a stdio file: counts as a CD-sized medium
        m.isCD = true;
    m.blank = status == BURN_DISC_BLANK;
    m.appendable = status == BURN_DISC_APPENDABLE;
    m.erasable = api.disc_erasable(drive) == 1;
    // Space is asked only for media that can take a session, and bytes become 2048-byte blocks:
    // 734003200 bytes → 358400 blocks.
    if (m.blank || m.appendable)
    {
        int lba = 0, nwa = 0;
        if (m.blank)
            m.nextSessionStart = 0;
        else if (api.disc_track_lba_nwa(drive, nullptr, 0, &lba, &nwa) == 1)
            m.nextSessionStart = nwa;
        const off_t bytes = api.disc_available_space(drive, nullptr);
        m.freeBlocks = bytes > 0 ? (uint32_t) (bytes / dataBlockBytes) : 0;
    }
    m.maxWriteKB = api.drive_get_write_speed(drive);
    m.maxReadKB = api.drive_get_read_speed(drive);
    return m;
}

void RealDrive::refresh()
{
    // libburn learns the new medium state when the drive is grabbed again.
    if (grabbed)
    {
        api.drive_release(drive, 0);
        // If the regrab fails, grabbed turns false and later writes and erases return
        // ErrorNotExclusive.
        grabbed = api.drive_grab(drive, 0) > 0;
    }
}

bool RealDrive::eject(bool open)
{
    // An exclusive drive opens its tray by releasing with the eject flag and closes it by grabbing
    // again; closing succeeds only if the grab did. Otherwise libcdio moves the tray, and a
    // pseudo-drive has none to move.
    if (exclusive && drive != nullptr)
    {
        if (open)
        {
            if (grabbed)
                api.drive_release(drive, 1);
            grabbed = false;
            return true;
        }
        grabbed = api.drive_grab(drive, 1) > 0;   // loads the tray
        return grabbed;
    }
    if (isPseudoDrive())
        return false;
    CdIo_t* p = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (p == nullptr)
        return false;
    const auto r = open ? mmc_eject_media(p) : mmc_close_tray(p);
    cdio_destroy(p);
    return r == DRIVER_OP_SUCCESS;
}

bool RealDrive::setWriteSpeedKB(int speed)
{
    // The value is only stored here; runJob passes it to drive_set_speed before writing.
    writeSpeed = speed;
    return true;
}

bool RealDrive::setReadSpeedKB(int speed)
{
    readSpeed = speed;
    if (grabbed)
    {
        // libburn sets both speeds in one call, so the stored write speed goes along with it. The
        // result is taken as success.
        api.drive_set_speed(drive, speed, writeSpeed);
        return true;
    }
    if (isPseudoDrive())
        return false;
    CdIo_t* p = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (p == nullptr)
        return false;
    const auto r = mmc_set_speed(p, speed, 0);
    cdio_destroy(p);
    return r == DRIVER_OP_SUCCESS;
}

int RealDrive::currentWriteSpeedKB() { return currentSpeed; }
int RealDrive::bufferFillBytes() { return bufferFill; }
int RealDrive::bufferCapacityBytes() { return bufferCapacity; }

// Empties libburn's queue at every severity, so the next failureFromMessages sees only messages
// from the job that follows.
void RealDrive::dropMessages()
{
    int code = 0, os = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    while (api.msgs_obtain && api.msgs_obtain("ALL", &code, text, &os, severity) > 0)
    {
    }
}

// Drains messages of severity SORRY and above. The first sense triple wins, then the first OS
// error, then ErrorDriveFailed. In each case the words are the first message's text, or the
// fallback when the queue was empty.
Outcome RealDrive::failureFromMessages(const std::string& fallback)
{
    int code = 0, os = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int osError = 0, sense = 0;
    std::string words;
    while (api.msgs_obtain && api.msgs_obtain("SORRY", &code, text, &os, severity) > 0)
    {
        const std::string t(text);
        if (os != 0 && osError == 0)
            osError = os;
        if (sense == 0)
            sense = senseIn(t);
        if (words.empty())
            words = t;
    }
    if (words.empty())
        words = fallback;
    if (sense != 0)
        return Outcome::sense(sense, words);
    if (osError != 0)
        return Outcome::os(osError, words);
    return Outcome::code(ErrorDriveFailed, words);
}

// Polls until libburn reports the drive idle. Each phase change reaches the monitor once. When
// keepGoing turns false, the job is cancelled at most once, and never while erasing; polling then
// goes on until the drive stops. Returns false only when it cancelled.
bool RealDrive::follow(WriteMonitor& monitor, const std::atomic<uint64_t>& consumed, uint64_t blockSize,
                       uint64_t totalBlocks, bool erasing)
{
    burn_progress p {};
    burn_drive_status status;
    while ((status = api.drive_get_status(drive, nullptr)) == BURN_DRIVE_SPAWNING)
        std::this_thread::sleep_for(pollInterval.count() > 0 ? std::chrono::milliseconds(10) : pollInterval);
    bool cancelled = false;
    auto lastPhase = WriteMonitor::preparing;
    while ((status = api.drive_get_status(drive, &p)) != BURN_DRIVE_IDLE)
    {
        auto phase = WriteMonitor::writing;
        if (status == BURN_DRIVE_WRITING_LEADIN)
            phase = WriteMonitor::leadIn;
        else if (status == BURN_DRIVE_WRITING_LEADOUT || status == BURN_DRIVE_CLOSING_SESSION
                 || status == BURN_DRIVE_CLOSING_TRACK)
            phase = WriteMonitor::leadOut;
        if (phase != lastPhase)
            monitor.phase(lastPhase = phase);
        if (erasing)
        {
            // Negative counts are clamped to 0, and when libburn gives no total, 0x10000 is passed
            // instead.
            monitor.progress((uint64_t) (p.sector > 0 ? p.sector : 0), (uint64_t) (p.sectors > 0 ? p.sectors : 0x10000));
        }
        else
        {
            bufferCapacity = (int) p.buffer_capacity;
            bufferFill = (int) (p.buffer_capacity - p.buffer_available);
            // Audio reports blocks, data bytes.
            const uint64_t blocks = std::min<uint64_t>(consumed.load() / blockSize, totalBlocks);
            if (blockSize == (uint64_t) dataBlockBytes)
                monitor.progress(blocks * blockSize, totalBlocks * blockSize);
            else
                monitor.progress(blocks, totalBlocks);
        }
        if (! erasing && ! cancelled && ! monitor.keepGoing())
        {
            api.drive_cancel(drive);
            cancelled = true;
        }
        if (pollInterval.count() > 0)
            std::this_thread::sleep_for(pollInterval);
    }
    bufferFill = 0;
    currentSpeed = 0;
    return ! cancelled;
}

// Writes one Session-At-Once session, with each track read from its own slice of the single input
// file. Example: start 0, end 299 → offset inputOffset, 300 blocks, 705600 bytes.
Outcome RealDrive::writeAudio(const SessionPlan& plan, WriteMonitor& monitor)
{
    written = 0;
    if (! grabbed)
        return Outcome::code(ErrorNotExclusive);
    const int total = plan.blocks();
    if (total <= 0)
        return Outcome::code(ErrorLayout);
    dropMessages();
    monitor.phase(WriteMonitor::preparing);

    JobParts job { api };
    job.fd = ::open(plan.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (job.fd < 0)
        return Outcome { ErrorSystem, 0, errno, plan.inputPath };
    std::atomic<uint64_t> consumed { 0 };

    job.disc = api.disc_create();
    job.session = api.session_create();
    api.disc_add_session(job.disc, job.session, BURN_POS_END);
    for (const auto& t : plan.tracks)
    {
        burn_track* bt = api.track_create();
        api.track_define_data(bt, 0, 0, 1, BURN_AUDIO);
        // The track's blocks of the input, pregap included; track 1's first
        // 150 blocks of pregap are libburn's own silence.
        burn_source* src = rangeSource(job.fd, (off_t) (plan.inputOffset + (uint64_t) t.start * blockBytes),
                                       (off_t) (t.end - t.start + 1) * blockBytes, consumed);
        // The caller's reference is dropped whether or not the track took the source; a track that
        // took it keeps its own.
        const bool sourced = src != nullptr && api.track_set_source(bt, src) == BURN_SOURCE_OK;
        if (src != nullptr)
            api.source_free(src);
        // No silence of libburn's own before tracks 2 and up: their pauses
        // are in the input. Index 0 only when the track has such a pause;
        // libburn checks neither order nor gaps: the plan has done that.
        bool ok = sourced;
        if (t.number > 1)
            ok = ok && api.track_set_pregap_size(bt, -1, 0) > 0;
        if (t.start < t.index1)
            ok = ok && api.track_set_index(bt, 0, 0, 0) > 0;
        // Index positions count from the track's start: start 1000 and index1 1150 put index 1 at
        // 150. Further indexes are numbered from 2.
        ok = ok && api.track_set_index(bt, 1, (unsigned) (t.index1 - t.start), 0) > 0;
        for (size_t i = 0; i < t.indexes.size(); ++i)
            ok = ok && api.track_set_index(bt, (int) i + 2, (unsigned) (t.indexes[i] - t.start), 0) > 0;
        if (ok && ! t.isrc.empty())
        {
            // libburn writes a terminating zero into the buffer it gets.
            char isrc[13] = {};
            // At most 12 characters are copied, so byte 13 stays zero. A refused ISRC frees the
            // track, which was never added, and fails the job.
            std::memcpy(isrc, t.isrc.data(), std::min<size_t>(12, t.isrc.size()));
            ok = api.track_set_isrc_string(bt, isrc, 0) > 0;
            if (! ok)
            {
                api.track_free(bt);
                return Outcome::code(ErrorISRC, t.isrc);
            }
        }
        ok = ok && api.session_add_track(job.session, bt, BURN_POS_END) > 0;
        // The track is freed either way; once added to the session, it lives on there.
        api.track_free(bt);
        if (! ok)
            return failureFromMessages("track " + std::to_string(t.number) + " not accepted");
    }

    job.opts = api.write_opts_new(drive);
    api.write_opts_set_write_type(job.opts, BURN_WRITE_SAO, BURN_BLOCK_SAO);
    api.write_opts_set_simulate(job.opts, 0);
    api.write_opts_set_underrun_proof(job.opts, 1);
    // 1 leaves the disc open for another session; 0 closes it.
    api.write_opts_set_multi(job.opts, plan.closeDisc ? 0 : 1);
    if (! plan.mcn.empty())
    {
        unsigned char mcn[13] = {};
        // Up to 13 catalogue digits go into a zero-filled buffer, so a shorter string ends in
        // zeros.
        std::memcpy(mcn, plan.mcn.data(), std::min<size_t>(13, plan.mcn.size()));
        api.write_opts_set_mediacatalog(job.opts, mcn);
        api.write_opts_set_has_mediacatalog(job.opts, 1);
    }
    if (! plan.cdText.empty())
    {
        // Flag 0: libburn checks every pack's CRC before it takes them.
        std::vector<unsigned char> packs(plan.cdText.begin(), plan.cdText.end());
        // CD-TEXT packs are 18 bytes each, so the count is bytes / 18, and a trailing partial pack
        // is left out.
        if (api.write_opts_set_leadin_text(job.opts, packs.data(), (int) (packs.size() / 18), 0) <= 0)
            return Outcome::code(ErrorCDText, "packs refused");
    }
    return runJob(job.opts, job.disc, monitor, consumed, blockBytes, (uint64_t) total, 1);
}

// Checks a prepared job, writes it and follows it to its end. The progress
// reported at the end counts `progressUnit` per block (1: blocks; the block
// size: bytes).
Outcome RealDrive::runJob(BurnApi::opts* opts, BurnApi::disc* disc, WriteMonitor& monitor,
                          const std::atomic<uint64_t>& consumed, uint64_t blockBytes, uint64_t totalBlocks,
                          uint64_t progressUnit)
{
    char reasons[BURN_REASONS_LEN] = {};
    // precheck_write fills reasons with the recorder's objections, and these become the error
    // words.
    if (api.precheck_write(opts, disc, reasons, 0) <= 0)
        return Outcome::code(ErrorDriveRefused, reasons);

    api.drive_set_speed(drive, readSpeed, writeSpeed);
    // The current speed shown is the requested write speed, or the drive's own when none was set
    // (0).
    currentSpeed = writeSpeed > 0 ? writeSpeed : api.drive_get_write_speed(drive);
    monitor.phase(WriteMonitor::leadIn);
    // disc_write returns as soon as libburn has started the job, and follow then polls it to its
    // end.
    api.disc_write(opts, disc);
    const bool finished = follow(monitor, consumed, blockBytes, totalBlocks, false);
    const bool well = api.drive_wrote_well(drive) > 0;
    // Whole blocks taken from the source, stored even when the job fails or is cancelled.
    written = (int64_t) (consumed.load() / blockBytes);
    if (! finished)
    {
        dropMessages();
        return Outcome::code(ErrorInterrupted);
    }
    if (! well)
        return failureFromMessages("write failed");
    monitor.progress((uint64_t) written * progressUnit, totalBlocks * progressUnit);
    // Regrabbing lets medium() see the newly written session.
    refresh();
    return Outcome::fine();
}

// Writes a Mode 1 image as one TAO track. The image must be a nonzero multiple of 2048 bytes:
// 1048576 bytes → 512 blocks.
Outcome RealDrive::writeData(const std::string& imagePath, int startLba, bool closeDisc, WriteMonitor& monitor)
{
    written = 0;
    if (! grabbed)
        return Outcome::code(ErrorNotExclusive);
    dropMessages();
    JobParts job { api };
    job.fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (job.fd < 0)
        return Outcome { ErrorSystem, 0, errno, imagePath };
    struct stat st {};
    if (::fstat(job.fd, &st) != 0 || st.st_size <= 0 || st.st_size % dataBlockBytes != 0)
        return Outcome::code(ErrorImageFile);
    const uint64_t total = (uint64_t) st.st_size / dataBlockBytes;

    job.opts = api.write_opts_new(drive);
    api.write_opts_set_write_type(job.opts, BURN_WRITE_TAO, BURN_BLOCK_MODE1);
    api.write_opts_set_simulate(job.opts, 0);
    api.write_opts_set_underrun_proof(job.opts, 1);
    api.write_opts_set_multi(job.opts, closeDisc ? 0 : 1);

    // The image was built for its start address: write it there or nowhere.
    int lba = 0, nwa = 0;
    // A blank disc starts at 0, and an appendable one asks libburn for its next writable address
    // under these options. Any other status fails, and so does a failed query.
    const auto status = api.disc_get_status(drive);
    if (status == BURN_DISC_BLANK)
        nwa = 0;
    else if (status != BURN_DISC_APPENDABLE || api.disc_track_lba_nwa(drive, job.opts, 0, &lba, &nwa) != 1)
        return Outcome::code(ErrorNotBlank, "no writable address");
    if (nwa != startLba)
        return Outcome::code(ErrorStartAddress, "next writable address " + std::to_string(nwa));

    monitor.phase(WriteMonitor::preparing);
    std::atomic<uint64_t> consumed { 0 };
    job.disc = api.disc_create();
    job.session = api.session_create();
    api.disc_add_session(job.disc, job.session, BURN_POS_END);
    burn_track* bt = api.track_create();
    api.track_define_data(bt, 0, 0, 0, BURN_MODE1);
    burn_source* src = rangeSource(job.fd, 0, st.st_size, consumed);
    const bool sourced = src != nullptr && api.track_set_source(bt, src) == BURN_SOURCE_OK;
    if (src != nullptr)
        api.source_free(src);
    const bool added = sourced && api.session_add_track(job.session, bt, BURN_POS_END) > 0;
    api.track_free(bt);
    if (! added)
        return failureFromMessages("data track not accepted");

    // progressUnit 2048 makes the final report bytes, the same unit follow used for data.
    return runJob(job.opts, job.disc, monitor, consumed, dataBlockBytes, total, dataBlockBytes);
}

// Needs a grabbed drive and erasable media. While erasing, progress follows libburn's sector
// counts, and the final report is 1 of 1.
Outcome RealDrive::erase(bool quick, WriteMonitor& monitor)
{
    if (! grabbed)
        return Outcome::code(ErrorNotExclusive);
    if (api.disc_erasable(drive) != 1)
        return Outcome::sense(SenseIncompatibleMedium, "medium not erasable");
    dropMessages();
    std::atomic<uint64_t> none { 0 };
    monitor.phase(WriteMonitor::writing);
    api.disc_erase(drive, quick ? 1 : 0);
    // follow never cancels when erasing, so its result is always true here; whether the erase
    // worked comes from drive_wrote_well instead.
    follow(monitor, none, 1, 1, true);
    if (api.drive_wrote_well(drive) <= 0)
        return failureFromMessages("erase failed");
    monitor.progress(1, 1);
    refresh();
    return Outcome::fine();
}
} // namespace disckit
