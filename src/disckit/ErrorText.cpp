/*
 * Maps the layer's numeric error codes to UTF-16 messages. There is one table for job codes and
 * one for device codes, which are ErrorSystem or sense data 0xKKAAQQ. Both tables fall back to
 * printing the code in at least six hex digits. The device form can append the medium's own detail
 * on a new line, decoded from UTF-8 rather than widened byte by byte.
 */
#include "ErrorText.h"

#include <cstdio>

#include "KitText.h"
#include "KitTypes.h"
#include "VirtualDiscManifest.h"

namespace disckit
{
namespace
{
// The layer's own texts, all ASCII; details from outside go through
// KitText::fromUtf8.
std::u16string widen(const std::string& s)
{
    // Each byte becomes one UTF-16 unit of the same value, so only the ASCII texts of this file
    // keep their meaning.
    std::u16string out;
    for (unsigned char c : s)
        out.push_back((char16_t) c);
    return out;
}

std::string hex6(int code)
{
    char buf[32];
    // The code is printed as unsigned with at least six hex digits, e.g. 42 gives "0x00002a", and
    // -1 gives "0xffffffff" where int is 32 bits.
    std::snprintf(buf, sizeof buf, "0x%06x", (unsigned) code);
    return buf;
}
} // namespace

std::u16string ErrorText::forJob(int code)
{
    const char* t = nullptr;
    switch (code)
    {
        case ErrorNone: t = "No error."; break;
        case ErrorSystem: t = "An operating system error occurred."; break;
        // Audio-CD and data-disc jobs share one text for a recorder error.
        case ErrorAudioCDDevice:
        case ErrorDataDiscDevice: t = "The recorder reported an error."; break;
        case ErrorInterrupted: t = "The write was interrupted by the user."; break;
        case ErrorNoDevice: t = "No recorder was set for the job."; break;
        case ErrorNoInput: t = "The job needs exactly one audio input file."; break;
        case ErrorInputFormat: t = "The audio input is not a 44.1 kHz 16-bit stereo PCM WAV file."; break;
        case ErrorInputShort: t = "The audio input is shorter than the session layout."; break;
        case ErrorLayout: t = "The session layout is missing or inconsistent."; break;
        case ErrorISRC: t = "An ISRC is not valid (12 characters: CCXXXYYNNNNN)."; break;
        case ErrorMCN: t = "The catalogue number is not valid (13 digits)."; break;
        case ErrorCDText: t = "The CD-TEXT does not fit into the lead-in."; break;
        case ErrorWriteMethod: t = "The recorder cannot write in the chosen write method."; break;
        case ErrorNotBlank: t = "The medium cannot take this session."; break;
        case ErrorNoMedium: t = "No medium in the recorder."; break;
        case ErrorNoSpace: t = "The session does not fit on the medium."; break;
        case ErrorStartAddress: t = "The session start address is not the recorder's next writable address."; break;
        case ErrorImageFile: t = "The image file cannot be read or is not made of whole 2048-byte blocks."; break;
        case ErrorIncompleteWrite: t = "The recorder did not write every block of the session."; break;
        case ErrorNotExclusive: t = "The recorder is not opened for exclusive use."; break;
        case ErrorTempFile: t = "A temporary file could not be written."; break;
        case ErrorDriveRefused: t = "The recorder refused the job."; break;
        case ErrorDriveFailed: t = "The recorder reported a failure."; break;
        case ErrorInternal: t = "Internal error of the recording layer."; break;
        default: break;
    }
    // A code without an entry still gets a text, e.g. 42 gives "Unknown error 0x00002a."
    if (t != nullptr)
        return widen(t);
    return widen("Unknown error " + hex6(code) + ".");
}

std::u16string ErrorText::forDevice(int code, const std::string& detail)
{
    // An empty detail leaves the plain code text; otherwise the detail follows on its own line.
    auto text = forDevice(code);
    if (! detail.empty())
        text += u"\n" + KitText::fromUtf8(detail);   // names of files may be any UTF-8
    return text;
}

std::u16string ErrorText::forDevice(int code)
{
    switch (code)
    {
        case SenseNone: return widen("No error.");
        // ErrorSystem is also a device code, since the reader reports an operating-system failure
        // with it.
        case ErrorSystem: return widen("An operating system error occurred.");
        case SenseNoMedium: return widen("Medium not present.");
        case SenseInUse: return widen("The drive is in use.");
        case SenseIncompatibleMedium: return widen("Incompatible medium.");
        case SenseInvalidField: return widen("Invalid field in command.");
        case SenseWriteError: return widen("Write error.");
        case SenseReadError: return widen("Unrecovered read error.");
        case SenseEndOfMedium: return widen("Address out of range.");
        case SenseAborted: return widen("Command aborted.");
        case SenseBadToc: return widen("The disc's table of contents does not match its data (a damaged or incompletely written disc); it cannot be copied.");
        case SenseBadDriveFile: return widen("The virtual recorder's drive.json is not valid: a number is out of range or the file is not JSON.");
        case SenseBadManifest: return widen("The disc's manifest.json is not valid.");
        case SenseBadCueSheet: return widen("The disc's cue sheet is not valid.");
        case SenseDiscTooLong:
            // The minute count is computed when the text is built: maxBlocks divided by the blocks
            // of one minute (60 * blocksPerSecond), rounded down by integer division.
            return widen("The disc's data (disc.bin) is longer than any CD ("
                         + std::to_string(VirtualDiscManifest::maxBlocks / (60 * blocksPerSecond))
                         + " minutes); it cannot be copied.");
        case SenseBadDiscData:
            return widen("The disc's data is not a regular file of the recorder's folder; it cannot be copied.");
        default: break;
    }
    // Unlisted device codes keep their 0xKKAAQQ layout readable as hex, e.g. "Sense 0x012345."
    return widen("Sense " + hex6(code) + ".");
}
} // namespace disckit
