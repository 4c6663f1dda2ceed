#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <juce_core/juce_core.h>

namespace disckit
{
// The description file "drive.json" of a virtual recorder folder: the
// drive's name and capabilities, the medium, speeds, buffer and the faults
// a test injects. Unknown keys are kept when the file is written back.
class VirtualDriveConfig
{
public:
    // Reads the folder's description (defaults for a missing file or key).
    static VirtualDriveConfig load(const juce::File& folder);
    // Writes the description back (medium state, tray), keeping other keys.
    bool save() const;

    juce::File folder;
    std::string name = "Virtual CD Recorder";
    bool write = true, read = true, cdtext = true, sao = true, tao = true;
    std::string kind = "cd-r";        // none | cd-r | cd-rw | cd-rom | dvd
    int64_t blocks = 359849;          // capacity: 79:59:74
    std::string state = "blank";      // blank | open | closed | damaged
    bool trayOpen = false;
    int maxWriteKB = 7056, maxReadKB = 7056;
    int bufferBytes = 2 * 1024 * 1024;
    int writeKBps = 0;                // simulated write speed, 0 = as fast as possible
    int readKBps = 0;                 // simulated read speed, 0 = as fast as possible
    // Reads wait before the block the folder's file "read.hold" names, as
    // long as it names it (at most maxHoldMs a read): a test holds a
    // copy at a point of its choosing and lets it go on by its own step.
    bool readHold = false;
    static constexpr int maxHoldMs = 120 * 1000;
    // The same for writes (burns, data sessions) with the file "write.hold":
    // a write waits before the block it names, until the file no longer
    // names it or the job stops.
    bool writeHold = false;

    // Waits while the folder's file `name` names a block (decimal digits)
    // before `end`, the block after what is to be read or written, at most
    // maxHoldMs, and returns early once `keepWaiting` says no. Anything
    // else in the file, or no file, holds nothing.
    static void waitWhileHeld(const juce::File& folder, const char* name, int64_t end,
                              const std::function<bool()>& keepWaiting);

    // faults
    int64_t failAtBlock = -1;         // absolute LBA that cannot be written
    int failErrno = 0;
    int failSense = 0;
    bool refuseSAO = false, refuseTAO = false, inUse = false, shortWrite = false;
    int64_t failReadAtBlock = -1;     // absolute LBA that cannot be read
    int readErrno = 0;
    int readSense = 0;                // 0: the default, unrecovered read error

    // Ranges of the numbers the file may hold; anything else is refused.
    static constexpr int64_t maxMediumBlocks = 8 * 1000 * 1000;  // more than a dual-layer DVD
    static constexpr int64_t maxSpeedKB = 1000 * 1000;
    static constexpr int64_t maxBufferBytes = 1 << 30;
    static constexpr int64_t maxErrno = 4095;
    static constexpr int64_t maxSense = 0xFFFFFF;

    // Empty, or why the file was refused, naming it and the value
    // ("drive.json: bufferBytes is not a whole number from 0 to ..."): the
    // file is not valid JSON, or a number is out of range or not a number.
    // The refused values keep their defaults; the drive then refuses every
    // write, erase and read with this reason, and never rewrites the file.
    std::string problem;

    bool hasDisc() const;             // the folder holds a written disc (disc.cue)

private:
    juce::var raw;
};
} // namespace disckit
