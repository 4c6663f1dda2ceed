/*
 * Simulates a recorder with a folder. Every query and write reloads drive.json through
 * VirtualDriveConfig::load, so an edit to that file takes effect on the next call, and changes to
 * the tray or medium state are written back with save. A write first checks the configuration, the
 * medium and the method. It then creates its output file in the folder and copies blocks in
 * chunks, subject to the hold file, the simulated pace, an injected failing block and the
 * short-write fault. Finally it records the disc: cue sheet, TOC, CD-TEXT and manifest for audio,
 * or a session image added to the manifest for data. Once the output file exists, any failure
 * marks the medium "damaged" and removes what was written.
 */
#include "VirtualDrive.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "FolderFile.h"
#include "KitTypes.h"
#include "SessionPlan.h"
#include "VirtualDiscFiles.h"
#include "VirtualDriveConfig.h"
#include "WavReader.h"

namespace disckit
{
namespace
{
// Profile number reported by medium(), which takes anything below 0x10 as a CD; 0 for "none" or
// any unknown kind, which mediumThere treats as no medium at all.
int profileOf(const VirtualDriveConfig& c)
{
    if (c.kind == "cd-r") return 0x09;
    if (c.kind == "cd-rw") return 0x0A;
    if (c.kind == "cd-rom") return 0x08;
    if (c.kind == "dvd") return 0x10;
    return 0;
}

bool recordable(const VirtualDriveConfig& c) { return c.kind == "cd-r" || c.kind == "cd-rw"; }

// A medium counts as present only with the tray closed and a kind that profileOf knows.
bool mediumThere(const VirtualDriveConfig& c) { return ! c.trayOpen && c.kind != "none" && profileOf(c) != 0; }

// The error a failing block gives: the configured errno, else the sense
// code, else a write error.
Outcome blockFault(const VirtualDriveConfig& c, int64_t lba)
{
    const std::string where = "write failed at block " + std::to_string(lba);
    if (c.failErrno != 0)
        return Outcome::os(c.failErrno, where);
    return Outcome::sense(c.failSense != 0 ? c.failSense : SenseWriteError, where);
}

// Paces a write to the simulated speed.
class Pace
{
public:
    // The rate is in kilobytes (1000 bytes) per second, and timing runs from construction, not
    // from the first write.
    explicit Pace(int kbps) : rate(kbps), begin(std::chrono::steady_clock::now()) {}

    // Sleeps until the moment the running total would be done at the rate, so time spent reading
    // and writing counts toward the pace instead of adding to it. With rate <= 0 the total is
    // still kept but nothing waits.
    void wrote(uint64_t bytes)
    {
        total += bytes;
        if (rate <= 0)
            return;
        // For example, at rate 150 a total of 150000 bytes is due 150000*1000/150 = 1,000,000 µs,
        // one second after begin.
        const auto due = begin + std::chrono::microseconds((int64_t) (total * 1000 / (uint64_t) rate));
        std::this_thread::sleep_until(due);
    }

private:
    int rate;
    std::chrono::steady_clock::time_point begin;
    uint64_t total = 0;
};

// A file the write makes, opened as a regular file of the folder itself
// (FolderFile::create). Anything else in its place refuses the job before a
// byte is written, naming the file: a link is not followed (a file it leads
// to, in the folder or out of it, stays as it is), a pipe or a device is not
// opened.
Outcome createInFolder(const juce::File& folder, const std::string& name, int& fd)
{
    // An unwritable file gives the OS error, or EIO when FolderFile reported none; every other
    // non-ok status refuses the job, naming the file and the reason.
    int error = 0;
    const auto status = FolderFile::create(folder, name, fd, error);
    if (status == FolderFile::Status::ok)
        return Outcome::fine();
    if (status == FolderFile::Status::unwritable)
        return Outcome::os(error != 0 ? error : EIO, name);
    return Outcome::code(ErrorDriveRefused, name + ": " + FolderFile::describe(status)
                                                + "; the recorder writes only regular files of its own folder");
}

// The files a write replaces through a temporary file and a rename (a link
// or a pipe in their place is replaced, not followed or opened): a folder
// there would stop the rename after the disc was written, so it refuses the
// job before.
Outcome replaceableInFolder(const juce::File& folder, std::initializer_list<const char*> names)
{
    // Only a real directory is refused; a link to a directory is a link, which the rename
    // replaces.
    for (const char* name : names)
        if (folder.getChildFile(name).isDirectory() && ! folder.getChildFile(name).isSymbolicLink())
            return Outcome::code(ErrorDriveRefused, std::string(name) + ": "
                                                        + FolderFile::describe(FolderFile::Status::folder)
                                                        + "; the recorder writes only regular files of its own folder");
    return Outcome::fine();
}

// Retries on EINTR and continues after partial writes; any other negative return, or a zero
// return, makes it give up with false.
bool writeAll(int fd, const unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const auto w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= (size_t) w;
    }
    return true;
}
} // namespace

// The inUse fault is checked before locking. The lock is non-blocking, so a second exclusive open
// fails at once instead of waiting. On failure `d` is destroyed, and its destructor closes any
// descriptor already opened.
std::unique_ptr<VirtualDrive> VirtualDrive::open(const juce::File& folder, bool exclusive)
{
    if (! folder.isDirectory())
        return nullptr;
    std::unique_ptr<VirtualDrive> d(new VirtualDrive(folder));
    if (exclusive)
    {
        if (VirtualDriveConfig::load(folder).inUse)
            return nullptr;
        d->lockFd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d->lockFd < 0 || ::flock(d->lockFd, LOCK_EX | LOCK_NB) != 0)
            return nullptr;
    }
    return d;
}

VirtualDrive::VirtualDrive(const juce::File& f) : folder(f) {}

// The flock is tied to this descriptor, so closing it frees the drive for the next exclusive open.
VirtualDrive::~VirtualDrive()
{
    if (lockFd >= 0)
        ::close(lockFd);   // releases the lock
}

// The configured name wins; an empty or absent one falls back to the folder's name.
std::string VirtualDrive::description()
{
    const auto name = VirtualDriveConfig::load(folder).name;
    return name.empty() ? folder.getFileName().toStdString() : name;
}
bool VirtualDrive::canWrite() { return VirtualDriveConfig::load(folder).write; }
bool VirtualDrive::canRead() { return VirtualDriveConfig::load(folder).read; }
bool VirtualDrive::canCDText() { return VirtualDriveConfig::load(folder).cdtext; }

// SAO needs the write capability, the sao capability and no refuseSAO fault; canTAO below mirrors
// this for TAO.
bool VirtualDrive::canSAO()
{
    const auto c = VirtualDriveConfig::load(folder);
    return c.write && c.sao && ! c.refuseSAO;
}

bool VirtualDrive::canTAO()
{
    const auto c = VirtualDriveConfig::load(folder);
    return c.write && c.tao && ! c.refuseTAO;
}

// Only trayOpen is set when no medium is present; every other field keeps MediumState's defaults.
MediumState VirtualDrive::medium()
{
    const auto c = VirtualDriveConfig::load(folder);
    MediumState m;
    m.trayOpen = c.trayOpen;
    if (! mediumThere(c))
        return m;
    m.present = true;
    m.profile = profileOf(c);
    m.isCD = m.profile < 0x10;
    m.isDVD = m.profile >= 0x10;
    m.erasable = c.kind == "cd-rw";
    // A blank or open disc is what it is in any drive; whether the drive
    // can write on it is a matter of the drive (maxWriteKB, canWrite).
    const bool writable = recordable(c) || c.kind == "dvd";
    // A CD-ROM whose state says "blank" is not reported blank, since its kind is not writable.
    m.blank = c.state == "blank" && writable;
    if (m.blank)
        m.nextSessionStart = 0;
    else if (c.state == "open" && writable)
        m.nextSessionStart = VirtualDiscFiles::nextSessionStart(VirtualDiscFiles::readManifest(folder));
    // An open disc whose manifest gives no next address cannot take a session.
    m.appendable = ! m.blank && m.nextSessionStart >= 0;
    // Free space is reported only when the next session starts inside the medium. For example,
    // blocks 359849 and a next start of 11400 give 348449 free blocks.
    if (m.nextSessionStart >= 0 && m.nextSessionStart < c.blocks)
        m.freeBlocks = (uint32_t) (c.blocks - m.nextSessionStart);
    m.maxWriteKB = c.write && writable ? c.maxWriteKB : 0;
    m.maxReadKB = c.read ? c.maxReadKB : 0;
    return m;
}

// The tray position is stored in drive.json. This fails when that file was refused on load, since
// save then writes nothing.
bool VirtualDrive::eject(bool open)
{
    auto c = VirtualDriveConfig::load(folder);
    c.trayOpen = open;
    return c.save();
}

// The requested speed is only stored; currentWriteSpeedKB and the audio manifest apply it, capped
// to maxWriteKB.
bool VirtualDrive::setWriteSpeedKB(int speed)
{
    writeSpeed = speed;
    return true;
}

bool VirtualDrive::setReadSpeedKB(int speed)
{
    readSpeed = speed;
    return true;
}

// A simulated pace (writeKBps) overrides any request. Otherwise a request of 0 or at least
// maxWriteKB gives maxWriteKB. For example, with maxWriteKB 7056 a request of 1764 gives 1764 and
// 10000 gives 7056.
int VirtualDrive::currentWriteSpeedKB()
{
    if (! writing)
        return 0;
    const auto c = VirtualDriveConfig::load(folder);
    if (c.writeKBps > 0)
        return c.writeKBps;
    return writeSpeed > 0 && writeSpeed < c.maxWriteKB ? writeSpeed : c.maxWriteKB;
}

// The fill is set to the full buffer when a write starts and is reported only while one runs.
int VirtualDrive::bufferFillBytes() { return writing ? bufferFill.load() : 0; }

int VirtualDrive::bufferCapacityBytes() { return VirtualDriveConfig::load(folder).bufferBytes; }

// Removes every written-disc file, each session image included; drive.json stays.
void VirtualDrive::removeDiscFiles() const
{
    for (const char* name : { "disc.cue", "disc.bin", "disc.cdt", "disc.toc", "manifest.json" })
        folder.getChildFile(name).deleteFile();
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "session*.iso"))
        f.deleteFile();
}

// The configuration problem and the medium are checked before the kind, so a refused drive.json is
// reported ahead of a wrong medium.
Outcome VirtualDrive::erase(bool quick, WriteMonitor& monitor)
{
    auto c = VirtualDriveConfig::load(folder);
    if (! c.problem.empty())
        return Outcome::code(ErrorDriveRefused, c.problem);
    if (! mediumThere(c))
        return Outcome::sense(SenseNoMedium);
    if (c.kind != "cd-rw" || ! c.write)
        return Outcome::sense(SenseIncompatibleMedium, "only CD-RW media can be erased");
    // A full erase takes as long as writing the whole medium at the
    // simulated speed; a quick one a hundredth of it.
    const double seconds = c.writeKBps > 0 ? (double) c.blocks * blockBytes / (c.writeKBps * 1000.0) : 0.0;
    const auto step = std::chrono::duration<double>(seconds / (quick ? 100.0 : 1.0) / 20.0);
    monitor.phase(WriteMonitor::writing);
    // Makes 21 progress reports, 0 to 20 of 20, sleeping between them but not after the last.
    for (int i = 0; i <= 20; ++i)
    {
        monitor.progress((uint64_t) i, 20);
        if (i < 20 && seconds > 0)
            std::this_thread::sleep_for(step);
    }
    // The files go and the state becomes blank whatever the disc held before, whether it was
    // closed, open or damaged.
    removeDiscFiles();
    c.state = "blank";
    return c.save() ? Outcome::fine() : Outcome::os(EIO, "drive.json not written");
}

// `written` is reset first, so lastWrittenBlocks reports 0 after any refusal. The checks run in
// order: configuration, medium, SAO method, recordable kind, blank state, layout and capacity.
Outcome VirtualDrive::writeAudio(const SessionPlan& plan, WriteMonitor& monitor)
{
    written = 0;
    auto c = VirtualDriveConfig::load(folder);
    if (! c.problem.empty())
        return Outcome::code(ErrorDriveRefused, c.problem);
    if (! mediumThere(c))
        return Outcome::sense(SenseNoMedium);
    if (! c.write || ! c.sao || c.refuseSAO)
        return Outcome::code(ErrorWriteMethod);
    if (! recordable(c))
        return Outcome::sense(SenseIncompatibleMedium);
    if (c.state != "blank")
        return Outcome::code(ErrorNotBlank);
    const int total = plan.blocks();
    if (total <= 0)
        return Outcome::code(ErrorLayout);
    if (total > c.blocks)
        return Outcome::code(ErrorNoSpace);

    monitor.phase(WriteMonitor::preparing);
    WavReader wav;
    // Only a system error keeps its errno and the input path; any other WavReader error is passed
    // on as its code alone.
    if (! wav.open(plan.inputPath))
        return wav.error() == ErrorSystem ? Outcome { ErrorSystem, 0, wav.systemError(), plan.inputPath }
                                          : Outcome::code(wav.error());

    // These files are later written through a temporary file and a rename. A folder in their place
    // is refused here, before disc.bin is created and the blank is spent.
    if (auto refused = replaceableInFolder(folder, { "disc.cue", "disc.cdt", "disc.toc", "manifest.json" });
        ! refused.ok())
        return refused;
    const auto bin = folder.getChildFile("disc.bin");
    int fd = -1;
    if (auto refused = createInFolder(folder, "disc.bin", fd); ! refused.ok())
        return refused;

    // From here on the blank is spent: a failure leaves it damaged.
    writing = true;
    // The lambda closes disc.bin, deletes every disc file and saves the "damaged" state before
    // returning the outcome it was given.
    auto fail = [&](Outcome o) {
        ::close(fd);
        writing = false;
        removeDiscFiles();
        c.state = "damaged";
        c.save();
        return o;
    };

    monitor.phase(WriteMonitor::leadIn);
    monitor.phase(WriteMonitor::writing);
    const int chunk = 75;
    // With shortWrite, the last tenth of the blocks (at least one) is silently not written. For
    // example, a total of 1000 loses blocks 900 to 999.
    const int dropped = c.shortWrite ? std::max(1, total / 10) : 0;   // blocks the drive loses
    std::vector<unsigned char> buf((size_t) chunk * blockBytes);
    Pace pace(c.writeKBps);
    bufferFill = c.bufferBytes;
    const auto keepWaiting = [&monitor] { return monitor.keepGoing(); };
    for (int lba = 0; lba < total; lba += chunk)
    {
        if (c.writeHold)
            VirtualDriveConfig::waitWhileHeld(folder, "write.hold", lba + std::min(chunk, total - lba), keepWaiting);
        if (! monitor.keepGoing())
            return fail(Outcome::code(ErrorInterrupted));
        int n = std::min(chunk, total - lba);
        // A failing block inside the chunk cuts it to the blocks before that block; those are
        // written, and then the fault is returned. For example, lba 150 with failAtBlock 200
        // writes blocks 150 to 199. The default of -1 never matches.
        const bool failsHere = c.failAtBlock >= lba && c.failAtBlock < lba + n;
        if (failsHere)
            n = (int) (c.failAtBlock - lba);
        const size_t bytes = (size_t) n * blockBytes;
        // The input is read at byte offset lba*blockBytes. A read shorter than asked means the
        // input ends before the plan does.
        std::fill(buf.begin(), buf.begin() + (long) bytes, 0);
        const auto got = wav.read((uint64_t) lba * blockBytes, buf.data(), bytes);
        if (got < 0)
            return fail(Outcome { ErrorSystem, 0, wav.systemError(), plan.inputPath });
        if ((size_t) got < bytes)
            return fail(Outcome::code(ErrorInputShort));
        int keep = n;
        // For example, with total 1000 and dropped 100, the chunk at lba 825 ends at 900 and keeps
        // all 75 blocks, while the chunk at lba 900 keeps 0.
        if (lba + n > total - dropped)
            keep = std::max(0, total - dropped - lba);
        if (! writeAll(fd, buf.data(), (size_t) keep * blockBytes))
            return fail(Outcome::os(errno, "disc.bin"));
        if (failsHere)
            return fail(blockFault(c, c.failAtBlock));
        // Pacing counts the dropped blocks too, so a short write takes as long as a full one.
        pace.wrote(bytes);
        monitor.progress((uint64_t) (lba + n), (uint64_t) total);
    }
    monitor.phase(WriteMonitor::leadOut);
    if (::fsync(fd) != 0 || ::close(fd) != 0)
    {
        writing = false;
        return fail(Outcome::os(errno, "disc.bin"));
    }
    writing = false;
    // The count comes from the file's real size, which is how dropped blocks are detected after a
    // loop that reported success.
    written = bin.getSize() / blockBytes;
    if (written < total)
    {
        // The drive lost blocks and still says it succeeded: what it left is
        // no disc. The caller learns of it from lastWrittenBlocks().
        removeDiscFiles();
        c.state = "damaged";
        c.save();
        return Outcome::fine();
    }

    bool ok = true;
    if (! plan.cdText.empty())
    {
        ok = folder.getChildFile("disc.cdt").replaceWithData(plan.cdText.data(), plan.cdText.size());
    }
    // The same speed rule as currentWriteSpeedKB, recorded in the manifest.
    const int speed = c.writeKBps > 0 ? c.writeKBps : (writeSpeed > 0 && writeSpeed < c.maxWriteKB ? writeSpeed : c.maxWriteKB);
    // Each step runs only if every earlier one succeeded. disc.cue is written last because
    // VirtualDriveConfig::hasDisc tests for it, so a disc counts as written only once everything
    // else is in place.
    ok = ok && folder.getChildFile("disc.toc").replaceWithText(VirtualDiscFiles::tocFile(plan, bin), false, false, "\n");
    ok = ok && VirtualDiscFiles::writeManifest(folder, VirtualDiscFiles::audioManifest(plan, speed));
    ok = ok && folder.getChildFile("disc.cue").replaceWithText(VirtualDiscFiles::cueSheet(plan), false, false, "\n");
    c.state = plan.closeDisc ? "closed" : "open";
    ok = ok && c.save();
    // Any failed file leaves no disc: the count returns to 0 and the medium becomes damaged.
    if (! ok)
    {
        written = 0;
        removeDiscFiles();
        c.state = "damaged";
        c.save();
        return Outcome::os(EIO, "disc files not written");
    }
    return Outcome::fine();
}

Outcome VirtualDrive::writeData(const std::string& imagePath, int startLba, bool closeDisc,
                                WriteMonitor& monitor)
{
    // The same check order as writeAudio, but for the TAO method; a DVD is refused as incompatible
    // here as well.
    written = 0;
    auto c = VirtualDriveConfig::load(folder);
    if (! c.problem.empty())
        return Outcome::code(ErrorDriveRefused, c.problem);
    if (! mediumThere(c))
        return Outcome::sense(SenseNoMedium);
    if (! c.write || ! c.tao || c.refuseTAO)
        return Outcome::code(ErrorWriteMethod);
    if (! recordable(c))
        return Outcome::sense(SenseIncompatibleMedium);
    auto manifest = VirtualDiscFiles::readManifest(folder);
    int next = -1;
    // The next writable address is 0 on a blank medium and the manifest's next session start on an
    // open one. A closed or damaged medium gives -1, which is refused as not blank.
    if (c.state == "blank")
        next = 0;
    else if (c.state == "open")
        next = VirtualDiscFiles::nextSessionStart(manifest);
    if (next < 0)
        return Outcome::code(ErrorNotBlank);
    // The caller must start exactly at that address, and the message tells it which address that
    // is.
    if (startLba != next)
        return Outcome::code(ErrorStartAddress, "next writable address " + std::to_string(next));

    const int in = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Outcome { ErrorSystem, 0, errno, imagePath };
    // The image must be non-empty and a whole number of dataBlockBytes blocks.
    const auto size = (int64_t) ::lseek(in, 0, SEEK_END);
    if (size <= 0 || size % dataBlockBytes != 0)
    {
        ::close(in);
        return Outcome::code(ErrorImageFile);
    }
    const int64_t total = size / dataBlockBytes;
    // Capacity is checked in blocks from the session's start address, not from 0.
    if (startLba + total > c.blocks)
    {
        ::close(in);
        return Outcome::code(ErrorNoSpace);
    }

    monitor.phase(WriteMonitor::preparing);
    // Sessions are numbered after the ones already in the manifest, so the new image never
    // replaces an earlier one's file.
    const int number = VirtualDiscFiles::sessionCount(manifest) + 1;
    const auto iso = folder.getChildFile("session" + juce::String(number) + ".iso");
    if (auto refused = replaceableInFolder(folder, { "manifest.json" }); ! refused.ok())
    {
        ::close(in);
        return refused;
    }
    int fd = -1;
    if (auto refused = createInFolder(folder, iso.getFileName().toStdString(), fd); ! refused.ok())
    {
        ::close(in);
        return refused;
    }
    writing = true;
    // Only this session's image is deleted; earlier sessions stay on disk, but the medium becomes
    // damaged.
    auto fail = [&](Outcome o) {
        ::close(fd);
        ::close(in);
        writing = false;
        iso.deleteFile();
        // The session that failed leaves the disc unusable for more sessions.
        c.state = "damaged";
        c.save();
        return o;
    };
    monitor.phase(WriteMonitor::leadIn);
    monitor.phase(WriteMonitor::writing);
    const int chunk = 64;
    const int64_t dropped = c.shortWrite ? std::max<int64_t>(1, total / 10) : 0;
    std::vector<unsigned char> buf((size_t) chunk * dataBlockBytes);
    Pace pace(c.writeKBps);
    bufferFill = c.bufferBytes;
    const auto keepWaiting = [&monitor] { return monitor.keepGoing(); };
    for (int64_t i = 0; i < total; i += chunk)
    {
        if (c.writeHold)
            VirtualDriveConfig::waitWhileHeld(folder, "write.hold", startLba + i + std::min<int64_t>(chunk, total - i),
                                              keepWaiting);
        if (! monitor.keepGoing())
            return fail(Outcome::code(ErrorInterrupted));
        int64_t n = std::min<int64_t>(chunk, total - i);
        const int64_t lba = startLba + i;
        const bool failsHere = c.failAtBlock >= lba && c.failAtBlock < lba + n;
        if (failsHere)
            n = c.failAtBlock - lba;
        const size_t bytes = (size_t) n * dataBlockBytes;
        size_t got = 0;
        while (got < bytes)
        {
            // The image is read from offset 0 while it is placed on the disc at startLba, so file
            // offsets use i rather than lba. End of file before the expected size counts as EIO.
            const auto r = ::pread(in, buf.data() + got, bytes - got, (off_t) (i * dataBlockBytes + (int64_t) got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return fail(Outcome { ErrorSystem, 0, r < 0 ? errno : EIO, imagePath });
            got += (size_t) r;
        }
        int64_t keep = n;
        if (i + n > total - dropped)
            keep = std::max<int64_t>(0, total - dropped - i);
        if (! writeAll(fd, buf.data(), (size_t) keep * dataBlockBytes))
            return fail(Outcome::os(errno, "session image"));
        if (failsHere)
            return fail(blockFault(c, c.failAtBlock));
        pace.wrote(bytes);
        // Progress is in bytes here, while writeAudio reports blocks.
        monitor.progress((uint64_t) (i + n) * dataBlockBytes, (uint64_t) total * dataBlockBytes);
    }
    monitor.phase(WriteMonitor::leadOut);
    ::close(in);
    if (::fsync(fd) != 0 || ::close(fd) != 0)
    {
        // errno is saved before deleteFile and save, since those calls could change it.
        const int e = errno;
        writing = false;
        iso.deleteFile();
        c.state = "damaged";
        c.save();
        return Outcome::os(e, "session image");
    }
    writing = false;
    // Derived from the image's size on disk, so the short-write fault shows up as fewer blocks
    // than total.
    written = iso.getSize() / dataBlockBytes;
    if (written < total)
    {
        // Blocks lost under a report of success: the session is no session.
        iso.deleteFile();
        c.state = "damaged";
        c.save();
        return Outcome::fine();
    }

    // For example, a session starting at 0 with 11400 blocks records leadout 11400, and the next
    // session's start is derived from that.
    auto* session = new juce::DynamicObject();
    session->setProperty("number", number);
    session->setProperty("type", "data");
    session->setProperty("start", startLba);
    session->setProperty("leadout", (juce::int64) (startLba + total));
    session->setProperty("closed", closeDisc);
    session->setProperty("file", iso.getFileName());
    // The entry is added only when the manifest is an object. A missing sessions array is created,
    // and speedKB is set only if absent, so the first session's speed stays.
    if (auto* root = manifest.getDynamicObject())
    {
        if (! root->getProperty("sessions").isArray())
            root->setProperty("sessions", juce::Array<juce::var>());
        root->getProperty("sessions").getArray()->add(juce::var(session));
        if (! root->hasProperty("speedKB"))
            root->setProperty("speedKB", c.writeKBps > 0 ? c.writeKBps : c.maxWriteKB);
    }
    c.state = closeDisc ? "closed" : "open";
    if (! VirtualDiscFiles::writeManifest(folder, manifest) || ! c.save())
        return Outcome::os(EIO, "manifest not written");
    return Outcome::fine();
}
} // namespace disckit
