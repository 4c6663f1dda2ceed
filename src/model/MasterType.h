#pragma once

// What the customer masters from, asked once at start and fixed for the run.
enum class MasterType
{
    audioCD,          // "Audio CD (Physical Disc)": Step 1 copies a CD
    individualFiles,  // "Individual Files (WAV, AIFF, FLAC)": Step 1 loads files
    ddpImageSet       // "DDP Image Set": Step 1 opens a set made elsewhere
};

// A copied CD and an opened DDP set are whole discs: every track and index
// point lies where the disc has it, so the audio positions cannot be edited
// (no rows added, moved or removed, no pauses changed); only codes and texts can.
inline bool isWholeDisc(MasterType type)
{
    return type != MasterType::individualFiles;
}
