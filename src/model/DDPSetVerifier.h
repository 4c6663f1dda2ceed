#pragma once

#include <atomic>
#include <vector>

#include <juce_core/juce_core.h>

#include "ChecksumList.h"

// Verifies a DDP image set folder against every checksum list in it. Runs on
// a job's worker thread (no window, no message thread): it reports through the
// atomics of a Progress and stops soon after Progress::stopRequested is set.
//
// Lists: every file of the folder whose name ChecksumList::isListName
// accepts, and every other small regular file (not a file of the set) whose
// whole content parses as a checksum list. A list that names no file (empty,
// comments only) verifies nothing: it is noted and does not count, so a set
// with only such lists is a set without a list. Each listed file is read once,
// streamed in large blocks, its MD5 and CRC32 taken in the same pass when
// lists of both kinds name it. Files are looked up by their exact name, else
// ignoring case. Only regular files are ever opened: a FIFO or a device
// named by a list (or lying in the folder) is reported, never read. The
// folder's files are found and opened through DDPSetFolder; names shown in
// the report have their control characters escaped.
class DDPSetVerifier
{
public:
    enum class Status { ok, mismatch, missing, unlisted };

    struct FileResult
    {
        juce::String name;      // as the list names it (unlisted: as it is in the folder)
        Status status = Status::ok;
        juce::String detail;    // e.g. "MD5 differs from MD5-Checksum.md5"; "not a regular file"
    };

    enum class Outcome
    {
        sound,       // every listed file matches (unlisted files only warn)
        damaged,     // a listed file is missing or does not match
        noList,      // the folder holds no checksum list: the person may go on
        listError,   // a list cannot be used (too large, a line that is not a checksum, ...)
        stopped      // Progress::stopRequested
    };

    struct Report
    {
        Outcome outcome = Outcome::noList;
        juce::StringArray listNames;        // the lists read, in name order
        std::vector<FileResult> files;      // listed files in list order, then unlisted ones
        juce::String error;                 // listError: the list's message
        juce::StringArray notes;            // lists that name no file (read, not counted as lists)

        bool refusesSet() const { return outcome == Outcome::damaged || outcome == Outcome::listError; }
        juce::StringArray badFiles() const;  // missing and mismatching files
        juce::StringArray unlistedFiles() const;
        // A text for a box or standard error: the bad files one a line, the
        // no-list sentence, the warning for unlisted files.
        juce::String describe() const;
    };

    // Shared with the window or command line that waits for the check.
    struct Progress
    {
        std::atomic<juce::int64> bytesDone { 0 };
        std::atomic<juce::int64> bytesTotal { 0 };   // set once the lists are read
        std::atomic<bool> stopRequested { false };
        double fraction() const;                      // 0..1; 0 while the total is unknown
    };

    // "This DDP image set has no checksum list, so it cannot be verified."
    static const char* const noListText;

    // setFiles: the names of the set's files as the reader found them in the
    // folder (DDPID, DDPMS, PQ descriptor, CD-TEXT, images); a set file no
    // list names is UNLISTED. Empty: every regular file that is not a list
    // counts as a set file.
    static Report verify(const juce::File& folder, const juce::StringArray& setFiles = {},
                         Progress* progress = nullptr);

    static const char* statusWord(Status status);   // "OK", "MISMATCH", "MISSING", "UNLISTED"

    // Block read at a time: large enough that the hash, not the system
    // calls, sets the pace, and small enough that the block the kernel has
    // just copied is still in the processor's cache when the hash reads it.
    static constexpr size_t readBlockSize = 128 * 1024;
};
