#pragma once

// The stored settings that the project's own rules read, passed in by the
// caller at the moment they apply (the application reads them from its
// settings file; tests give them directly).
struct ProjectSettings
{
    int defaultPause = 150;  // frames of the pause row before each added track after the first ("defaultpause")
    int indexOffset = 10;    // frames of the index offset of a track's index-1 row behind a pause ("indexoffset")
    int incrementISRC = 1;   // the step of an incrementing ISRC series: 1, 2 (10) or 3 (100) ("incISRC")
};
