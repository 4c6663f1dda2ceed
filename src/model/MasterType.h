#pragma once

// What the customer masters from, asked once at start and fixed for the run.
enum class MasterType
{
    audioCD,          // "Audio CD (Physical Disc)": Step 1 copies a CD
    individualFiles   // "Individual Files (WAV, AIFF, FLAC)": Step 1 loads files
};
