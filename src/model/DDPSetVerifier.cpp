/*
 * Verifies a set folder against its checksum lists in one fixed order. `findLists` finds the lists
 * by name, or by their content. `targetsOf` merges every entry naming the same file into one
 * Target. `bytesToRead` sets the Progress total, and `checkTarget` hashes each target once and
 * compares it. `addUnlistedFiles` then appends the set's files that no list names. Progress is
 * shared with the waiting thread only through atomics. A stop discards all file results.
 */
#include "DDPSetVerifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <memory>

#include "DDPDigest.h"
#include "DDPSetFolder.h"
#include "TextRules.h"

const char* const DDPSetVerifier::noListText = "This DDP image set has no checksum list, so it cannot be verified.";

namespace
{
using Status = DDPSetVerifier::Status;

// Content-sniffed lists are small text files.
constexpr juce::int64 maxSniffedListBytes = 64 * 1024;

using Node = DDPSetFolder::Node;

Node nodeOf(const juce::File& f, juce::int64* size = nullptr)
{
    return DDPSetFolder::nodeOf(f, size);
}

// One digest that one list expects of a file, with the list's escaped name for messages and the
// file name as that list writes it.
struct Expected
{
    ChecksumList::Kind kind;
    juce::String digest;
    juce::String list;
    juce::String nameInList;
};

// One file to read, whatever names the lists use for it. wantMD5 and wantCRC decide which of the
// two hashes the single pass computes.
struct Target
{
    juce::File file;
    juce::String name;          // as first listed
    Node node = Node::none;
    juce::int64 size = 0;
    std::vector<Expected> expected;
    bool wantMD5 = false, wantCRC = false;
    juce::String md5, crc;
    bool readFailed = false;
};

// One pass over the file: MD5 and CRC32 as wanted. False when stopped.
bool hashFile(Target& t, std::vector<char>& buffer, DDPSetVerifier::Progress* progress)
{
    // openRegular gives -1 for anything but a regular file. That is recorded as a read failure,
    // and the result is true because the pass was not stopped.
    const int fd = DDPSetFolder::openRegular(t.file);
    if (fd < 0)
    {
        t.readFailed = true;
        return true;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    DDPDigest md5;
    // zlib's starting value for a running CRC32.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;)
    {
        // Stop is checked before each block, so it takes effect within one readBlockSize read.
        if (progress != nullptr && progress->stopRequested.load(std::memory_order_relaxed))
        {
            ::close(fd);
            return false;
        }
        const auto got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0)
        {
            // A read interrupted by a signal is retried, not treated as a failure.
            if (errno == EINTR)
                continue;
            t.readFailed = true;
            break;
        }
        if (got == 0)
            break;
        if (t.wantMD5)
            md5.update(buffer.data(), (size_t) got);
        if (t.wantCRC)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), (uInt) got);
        if (progress != nullptr)
            progress->bytesDone.fetch_add((juce::int64) got, std::memory_order_relaxed);
    }
    ::close(fd);
    if (t.wantMD5)
        t.md5 = md5.finishAsHex();
    // Padded to 8 hex digits: a CRC of 0x1A2B becomes "00001a2b".
    if (t.wantCRC)
        t.crc = juce::String::toHexString((juce::int64) crc).paddedLeft('0', 8);
    return true;
}

// The checksum lists of a folder, in the folder's order.
struct FoundLists
{
    // The list's file name, paired with its parsed result.
    std::vector<std::pair<juce::String, ChecksumList::Result>> lists;
    juce::StringArray sniffed;   // the lists found by their content, not their name
};

// A small file outside the set whose every line is a checksum of another
// file in the folder: a list whatever its name.
bool isSniffedList(const DDPSetFolder& set, const juce::String& name, const ChecksumList::Result& list)
{
    // A sniffed list must parse and name at least one entry. Each entry must resolve to a file in
    // the folder, and none may be the list's own name (compared ignoring case).
    bool namesFolderFiles = list.ok && ! list.entries.empty();
    for (auto& e : list.entries)
        namesFolderFiles = namesFolderFiles && set.find(e.fileName) != juce::File() && ! e.fileName.equalsIgnoreCase(name);
    return namesFolderFiles;
}

// The lists: by name, else by content. False, with the report's outcome and
// error set, when a list named as one cannot be used.
bool findLists(const DDPSetFolder& set, const juce::StringArray& setFiles, FoundLists& found,
               DDPSetVerifier::Report& report)
{
    // The entries come in name order, so the lists do too.
    for (auto& f : set.getEntries())
    {
        const auto name = f.getFileName();
        juce::int64 size = 0;
        const auto node = nodeOf(f, &size);
        if (ChecksumList::isListName(name))
        {
            auto list = ChecksumList::read(f);
            // A file named as a list that cannot be parsed stops the whole verification with
            // listError. A sniffed candidate that fails is just skipped.
            if (! list.ok)
            {
                report.outcome = DDPSetVerifier::Outcome::listError;
                report.error = list.error;
                return false;
            }
            // An empty list, or one of comments only, verifies nothing: it
            // does not count as a list, and the person is told so.
            if (list.entries.empty())
                report.notes.add("The checksum list " + TextRules::escapeControlCharacters(name)
                                 + " names no file, so it verifies nothing.");
            else
                found.lists.emplace_back(name, std::move(list));
        }
        else if (node == Node::regular && size > 0 && size <= maxSniffedListBytes && ! setFiles.contains(name, true))
        {
            // Candidate: a regular, non-empty file of at most 64 KiB that is not one of the set's
            // files (compared ignoring case).
            auto list = ChecksumList::read(f);
            if (isSniffedList(set, name, list))
            {
                found.sniffed.add(name);
                found.lists.emplace_back(name, std::move(list));
            }
        }
    }
    return true;
}

// Every listed file once, with all that the lists expect of it.
std::vector<Target> targetsOf(const DDPSetFolder& set, const FoundLists& found)
{
    std::vector<Target> targets;
    std::map<juce::String, size_t> byPath;
    for (auto& [listName, list] : found.lists)
        for (auto& e : list.entries)
        {
            auto file = set.find(e.fileName);
            // The key is the resolved path, so names that differ only in case share one target and
            // are hashed once. Missing names are keyed by their lower-case name, so "A.IMG" and
            // "a.img" give one MISSING result.
            const auto key = file == juce::File() ? "missing:" + e.fileName.toLowerCase() : file.getFullPathName();
            auto it = byPath.find(key);
            if (it == byPath.end())
            {
                Target t;
                t.file = file;
                t.name = e.fileName;
                // Node and size are taken once, here. The same values later decide the progress
                // total and whether the file is opened.
                t.node = file == juce::File() ? Node::none : nodeOf(file, &t.size);
                it = byPath.emplace(key, targets.size()).first;
                targets.push_back(t);
            }
            auto& t = targets[it->second];
            t.expected.push_back({ e.kind, e.digest, TextRules::escapeControlCharacters(listName), e.fileName });
            (e.kind == ChecksumList::Kind::md5 ? t.wantMD5 : t.wantCRC) = true;
        }
    return targets;
}

// The bytes of the regular files that will be read.
juce::int64 bytesToRead(const std::vector<Target>& targets)
{
    // Only regular targets count, matching the files hashFile will actually read, so the fraction
    // can reach 1.
    juce::int64 total = 0;
    for (auto& t : targets)
        if (t.node == Node::regular)
            total += t.size;
    return total;
}

// One listed file's result: missing, unreadable, mismatching one of the
// lists, or OK. False when stopped.
bool checkTarget(Target& t, std::vector<char>& buffer, DDPSetVerifier::Progress* progress,
                 DDPSetVerifier::FileResult& r)
{
    r.name = t.name;
    // A missing file is reported against the first list that named it.
    if (t.node == Node::none)
    {
        r.status = Status::missing;
        r.detail = "missing (named in " + t.expected.front().list + ")";
        return true;
    }
    // A FIFO, a device or a folder is reported as missing and never opened.
    if (t.node == Node::other)
    {
        r.status = Status::missing;
        r.detail = "not a regular file, so it was not read";
        return true;
    }
    if (! hashFile(t, buffer, progress))
        return false;
    if (t.readFailed)
    {
        r.status = Status::missing;
        r.detail = "cannot be read";
        return true;
    }
    // The first expectation that fails sets the detail and stops the loop, so one mismatch is
    // reported per file. With no failure the status stays ok.
    for (auto& e : t.expected)
    {
        const bool md5 = e.kind == ChecksumList::Kind::md5;
        if ((md5 ? t.md5 : t.crc) != e.digest)
        {
            r.status = Status::mismatch;
            r.detail = juce::String(md5 ? "MD5" : "CRC32") + " differs from " + e.list;
            break;
        }
    }
    return true;
}

// The set's files that no list names, as UNLISTED results: the files the
// reader named, or every file of the folder that is not a list.
void addUnlistedFiles(const DDPSetFolder& set, const juce::StringArray& setFiles, const juce::StringArray& sniffed,
                      const std::vector<Target>& targets, DDPSetVerifier::Report& report)
{
    // A missing target holds File(), but File() candidates are skipped below, so it never counts
    // as covering anything.
    auto covered = [&](const juce::File& f) {
        for (auto& t : targets)
            if (t.file == f)
                return true;
        return false;
    };
    juce::Array<juce::File> candidates;
    // With no set files given, every non-folder entry counts, except those named or sniffed as
    // lists.
    if (setFiles.isEmpty())
    {
        for (auto& f : set.getEntries())
            if (! ChecksumList::isListName(f.getFileName()) && ! sniffed.contains(f.getFileName()))
                candidates.add(f);
    }
    else
    {
        // A set file name that does not resolve gives File() and is skipped.
        for (auto& name : setFiles)
            candidates.add(set.find(name));
    }
    for (auto& f : candidates)
        if (f != juce::File() && ! covered(f))
            report.files.push_back({ TextRules::escapeControlCharacters(f.getFileName()), Status::unlisted,
                                     "no checksum list names it" });
}
}

double DDPSetVerifier::Progress::fraction() const
{
    const auto total = bytesTotal.load();
    // A total of 0 (not yet set, or nothing to read) gives 0 instead of dividing by zero;
    // otherwise the value is clamped to 0..1.
    return total > 0 ? juce::jlimit(0.0, 1.0, (double) bytesDone.load() / (double) total) : 0.0;
}

const char* DDPSetVerifier::statusWord(Status status)
{
    switch (status)
    {
        case Status::ok:       return "OK";
        case Status::mismatch: return "MISMATCH";
        case Status::missing:  return "MISSING";
        case Status::unlisted: return "UNLISTED";
    }
    return "";
}

juce::StringArray DDPSetVerifier::Report::badFiles() const
{
    juce::StringArray names;
    for (auto& f : files)
        if (f.status == Status::mismatch || f.status == Status::missing)
            names.add(f.name);
    return names;
}

juce::StringArray DDPSetVerifier::Report::unlistedFiles() const
{
    juce::StringArray names;
    for (auto& f : files)
        if (f.status == Status::unlisted)
            names.add(f.name);
    return names;
}

juce::String DDPSetVerifier::Report::describe() const
{
    juce::StringArray lines;
    switch (outcome)
    {
        case Outcome::sound:
            lines.add("Every file matches its checksum (" + listNames.joinIntoString(", ") + ").");
            break;
        case Outcome::noList:
            lines.add(noListText);
            break;
        case Outcome::listError:
            lines.add(error);
            break;
        case Outcome::stopped:
            lines.add("The verification was stopped.");
            break;
        case Outcome::damaged:
            lines.add("This DDP image set is damaged:");
            for (auto& f : files)
                if (f.status == Status::mismatch || f.status == Status::missing)
                    lines.add(f.name + ": " + f.detail);
            break;
    }
    const auto unlisted = unlistedFiles();
    // With no list every file would be unlisted, and the no-list sentence already says so.
    if (! unlisted.isEmpty() && outcome != Outcome::noList)
        lines.add("No checksum list covers " + unlisted.joinIntoString(", ") + ".");
    return lines.joinIntoString("\n");
}

DDPSetVerifier::Report DDPSetVerifier::verify(const juce::File& folder, const juce::StringArray& setFiles,
                                              Progress* progress)
{
    Report report;
    const DDPSetFolder set(folder);
    FoundLists found;
    // A list error returns at once with that outcome, no list names and no file results.
    if (! findLists(set, setFiles, found, report))
        return report;
    for (auto& l : found.lists)
        report.listNames.add(TextRules::escapeControlCharacters(l.first));

    auto targets = targetsOf(set, found);
    if (progress != nullptr)
    {
        // The counters are reset here, before hashing, so a Progress reused from an earlier check
        // starts at 0.
        progress->bytesDone = 0;
        progress->bytesTotal = bytesToRead(targets);
    }

    // A single buffer is shared by all targets; it stays empty when nothing is to be read.
    std::vector<char> buffer(targets.empty() ? 0 : readBlockSize);
    bool damaged = false;
    for (auto& t : targets)
    {
        FileResult r;
        if (! checkTarget(t, buffer, progress, r))
        {
            report.outcome = Outcome::stopped;
            // A stopped check keeps no partial results.
            report.files.clear();
            return report;
        }
        // Only listed files decide damage; unlisted ones are appended afterwards and only warn.
        damaged = damaged || r.status != Status::ok;
        report.files.push_back(r);
    }
    addUnlistedFiles(set, setFiles, found.sniffed, targets, report);

    // No counted list means noList, even when empty lists were noted.
    report.outcome = found.lists.empty() ? Outcome::noList : damaged ? Outcome::damaged : Outcome::sound;
    return report;
}
