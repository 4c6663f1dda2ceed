#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "disckit/IAudioCDCallback.h"
#include "disckit/IDataDiscCallback14.h"

namespace disckit
{
class ICDSession;
class IDevice;
class IEngine;
}

// Helpers for tests of the recording layer over virtual recorder folders.
namespace vrec
{
// A virtual recorder folder with a drive.json built from `json` (a JSON
// object's text, merged over a blank 80-minute CD-R).
juce::File makeDrive(const juce::String& name, const juce::String& json = "{}");

// A 44.1 kHz 16-bit stereo WAV of `blocks` CD blocks of a pattern that
// differs in every sample; its PCM bytes are returned in `pcm` when given.
juce::File makeWav(const juce::File& file, int blocks, std::vector<uint8_t>* pcm = nullptr, int seed = 1);

struct Track
{
    int start, index1, end;
    std::vector<int> indexes;   // offsets from index 1
    std::string isrc;
};

// A new audio session layout (one reference).
disckit::ICDSession* makeLayout(const std::vector<Track>& tracks, const std::string& mcn);

// Opens the drive at `index` of a fresh device list of a fresh engine.
struct Opened
{
    disckit::IEngine* engine = nullptr;
    disckit::IDevice* device = nullptr;
    ~Opened();
};
void open(Opened& o, int index, bool exclusive);

struct Result
{
    int exitCode = -1;
    juce::String output;
};
Result run(const juce::StringArray& args);

// Records what an audio or data job reports.
struct Recorder : disckit::IAudioCDCallback, disckit::IDataDiscCallback14
{
    std::vector<int> statuses;
    uint64_t lastPosition = 0, lastAll = 0;
    int progressCalls = 0;
    // Answers false to OnContinueBurn once the position passes this fraction.
    double stopAt = 2.0;

    void OnProgress(unsigned position, unsigned all) override { note(position, all); }
    void OnStatus(disckit::EAudioCDStatus s) override { statuses.push_back((int) s); }
    bool OnContinueBurn() override
    {
        return ! (lastAll > 0 && (double) lastPosition / (double) lastAll >= stopAt);
    }
    void OnProgress(uint64_t position, uint64_t all) override { note(position, all); }
    void OnStatus(disckit::EDataDiscStatus s) override { statuses.push_back(100 + (int) s); }

    void note(uint64_t position, uint64_t all)
    {
        lastPosition = position;
        lastAll = all;
        ++progressCalls;
    }
};

std::string utf8(const char16_t* text);
} // namespace vrec
