#pragma once

#include <cstdint>

// Values shared by the recording layer's interfaces: error codes, write
// methods, session and track types and the CD-TEXT pack types.
namespace disckit
{
// Error codes of the jobs (IAudioCD, IDataDisc) and of IDevice::GetLastError.
enum ErrorCode : int
{
    ErrorNone = 0,
    ErrorSystem = 1,                   // an operating-system error: see GetLastSystemError
    ErrorAudioCDDevice = 0x4000002,    // device error of an audio-CD job: see IDevice::GetLastError
    ErrorDataDiscDevice = 0x3000002,   // device error of a data-disc job: see IDevice::GetLastError

    // The layer's own codes; GetErrorMessage(code) gives their texts.
    ErrorInterrupted = 0x5000001,      // OnContinueBurn returned false
    ErrorNoDevice = 0x5000002,         // no recorder set on the job
    ErrorNoInput = 0x5000003,          // no audio input, or more than one
    ErrorInputFormat = 0x5000004,      // the input is not 44.1 kHz 16-bit stereo PCM WAV
    ErrorInputShort = 0x5000005,       // the input holds fewer samples than the layout needs
    ErrorLayout = 0x5000006,           // session layout missing or inconsistent
    ErrorISRC = 0x5000007,             // an ISRC is not 12 characters CCXXXYYNNNNN
    ErrorMCN = 0x5000008,              // the catalogue number is not 13 digits
    ErrorCDText = 0x5000009,           // CD-TEXT does not fit into the lead-in
    ErrorWriteMethod = 0x500000A,      // write method not set or not supported
    ErrorNotBlank = 0x500000B,         // the medium cannot take this session
    ErrorNoMedium = 0x500000C,         // no medium, or the tray is open
    ErrorNoSpace = 0x500000D,          // the session does not fit on the medium
    ErrorStartAddress = 0x500000E,     // the session start differs from the next writable address
    ErrorImageFile = 0x500000F,        // the image file is missing, unreadable or not whole blocks
    ErrorIncompleteWrite = 0x5000010,  // the drive reported success without writing every block
    ErrorNotExclusive = 0x5000011,     // writing needs a device opened exclusively
    ErrorInternal = 0x5000012,
    ErrorTempFile = 0x5000013,         // a temporary file could not be written in the cache folder
    ErrorDriveRefused = 0x5000014,     // the recorder refused the job before writing (its reasons follow)
    ErrorDriveFailed = 0x5000015,      // the recorder failed without sense data (its words follow)
};

// Device error codes (IDevice::GetLastError) other than 1 are sense data as
// 0xKKAAQQ (sense key, additional sense code, qualifier). Those the layer
// raises itself without a drive's word:
enum DeviceSense : int
{
    SenseNone = 0,
    SenseNoMedium = 0x023A00,          // NOT READY, medium not present
    SenseInUse = 0x020408,             // NOT READY, long write in progress / drive busy
    SenseIncompatibleMedium = 0x053000,
    SenseInvalidField = 0x052400,      // ILLEGAL REQUEST, invalid field in CDB
    SenseWriteError = 0x030C00,        // MEDIUM ERROR, write error
    SenseReadError = 0x031100,         // MEDIUM ERROR, unrecovered read error
    SenseEndOfMedium = 0x052100,       // ILLEGAL REQUEST, LBA out of range
    SenseAborted = 0x0B0000,           // ABORTED COMMAND
    SenseBadToc = 0x035700,            // MEDIUM ERROR, unable to recover table of contents:
                                       // the TOC, the sub-channel and the data disagree on the disc's length
    // A virtual recorder's own files refused (vendor-specific codes):
    SenseBadDriveFile = 0x058000,      // drive.json not readable or a number out of range
    SenseBadManifest = 0x058001,       // the disc's manifest.json makes no disc
    SenseBadCueSheet = 0x058002,       // the disc's cue sheet is refused before libcdio reads it
    SenseDiscTooLong = 0x058003,       // the disc's data (disc.bin) is longer than any CD
    SenseBadDiscData = 0x058004,       // the disc's data (disc.bin) is no regular file of the folder
};

enum WriteMethod : int
{
    WriteMethodTAO = 2,                // Track-At-Once
    WriteMethodSAO = 4,                // Session-At-Once
};

enum SessionType : int
{
    SessionTypeAudio = 0,
    SessionTypeData = 1,
};

enum TrackType : int
{
    TrackTypeAudio = 0,
    TrackTypeData = 1,
};

enum EraseType : int
{
    EraseFull = 0,
    EraseQuick = 1,
};

// CD-TEXT pack types (ICDText::SetItem / GetItem).
enum CDTextPackType : int
{
    CDTextTitle = 0x80,
    CDTextPerformer = 0x81,
    CDTextSongwriter = 0x82,
    CDTextComposer = 0x83,
    CDTextArranger = 0x84,
    CDTextMessage = 0x85,
    CDTextDiscId = 0x86,
    CDTextGenre = 0x87,
    CDTextUpcIsrc = 0x8E,
};

constexpr int blockBytes = 2352;       // one CD-DA block (frame): 588 stereo 16-bit samples
constexpr int dataBlockBytes = 2048;   // one Mode 1 data block
constexpr int blocksPerSecond = 75;
constexpr int firstPregapBlocks = 150; // track 1's pregap, written by the recorder
} // namespace disckit
