/*
 * Builds the fixtures for recording-layer tests: a virtual drive folder whose drive.json describes
 * the recorder, raw CD-audio WAV files with a repeatable byte pattern, and a disc session layout
 * made through the disckit library. open and Opened work together to create an engine and one
 * device, and Opened releases them in order when it goes out of scope. run executes a command and
 * collects its output and exit code.
 */
#include "VirtualRecorder.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/IDevice.h"
#include "disckit/IDeviceEnum.h"
#include "disckit/IEngine.h"
#include "disckit/KitText.h"
#include "disckit/Library.h"

namespace vrec
{
juce::File makeDrive(const juce::String& name, const juce::String& json)
{
    auto folder = TestEnvironment::freshFolder(name);
    juce::var root = juce::JSON::parse(
        R"({"name":"Test Recorder","write":true,"read":true,"cdtext":true,"sao":true,"tao":true,
            "medium":{"kind":"cd-r","blocks":359849,"state":"blank"},"maxWriteKB":7056,"maxReadKB":7056,
            "bufferBytes":2097152,"writeKBps":0,"tray":"closed"})");
    const juce::var extra = juce::JSON::parse(json);
    if (auto* e = extra.getDynamicObject())
        for (const auto& p : e->getProperties())
        {
            // Top-level keys merge one level deep. When both sides hold objects, their properties
            // are set one by one, so {"medium":{"state":"full"}} changes only the state and keeps
            // kind and blocks. Any other value replaces the key outright, and text that is not a
            // JSON object changes nothing.
            if (p.value.isObject() && root[p.name].isObject())
            {
                for (const auto& q : p.value.getDynamicObject()->getProperties())
                    root[p.name].getDynamicObject()->setProperty(q.name, q.value);
            }
            else
            {
                root.getDynamicObject()->setProperty(p.name, p.value);
            }
        }
    folder.getChildFile("drive.json").replaceWithText(juce::JSON::toString(root));
    return folder;
}

juce::File makeWav(const juce::File& file, int blocks, std::vector<uint8_t>* pcm, int seed)
{
    // Each CD block is 2352 bytes, which is 588 stereo 16-bit frames.
    const uint32_t dataBytes = (uint32_t) blocks * 2352u;
    juce::MemoryBlock out;
    auto u32 = [&](uint32_t v) { uint8_t b[4] = { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) }; out.append(b, 4); };
    auto u16 = [&](uint16_t v) { uint8_t b[2] = { (uint8_t) v, (uint8_t) (v >> 8) }; out.append(b, 2); };
    out.append("RIFF", 4);
    // The RIFF size counts the 36 header bytes after it plus the data, so one block gives 2388.
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    // Writes a 16-byte fmt chunk: PCM (1), 2 channels, 44100 Hz, 176400 bytes per second, 4 bytes
    // per frame and 16 bits.
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.append("data", 4);
    u32(dataBytes);
    std::vector<uint8_t> data(dataBytes);
    // Each byte is the top byte of the next step of a linear congruential sequence started from
    // seed, so equal seeds give equal PCM.
    uint32_t x = (uint32_t) seed * 2654435761u;
    for (uint32_t i = 0; i < dataBytes; ++i)
    {
        x = x * 1664525u + 1013904223u;
        data[i] = (uint8_t) (x >> 24);
    }
    out.append(data.data(), data.size());
    // pcm receives exactly the data-chunk bytes, without the 44-byte header.
    if (pcm != nullptr)
        *pcm = std::move(data);
    file.replaceWithData(out.getData(), out.getSize());
    return file;
}

disckit::ICDSession* makeLayout(const std::vector<Track>& tracks, const std::string& mcn)
{
    auto* s = disckit::Library::CreateCDSession();
    s->SetSessionType(0);
    s->SetMCN(mcn.c_str());
    for (const auto& t : tracks)
    {
        auto* k = disckit::Library::CreateCDTrack();
        k->SetTrackType(0);
        k->SetStart(t.start);
        k->SetIndex1Start(t.index1);
        // Index 1 ends where the track ends.
        k->SetIndex1End(t.end);
        k->SetEnd(t.end);
        k->SetISRC(t.isrc.c_str());
        for (int i : t.indexes)
            k->GetIndexes()->Add(i);
        s->GetTracks()->Add(k);
        // The track's own reference is released once the track is in the session's track list. The
        // session is returned with its single reference for the caller.
        k->Release();
    }
    return s;
}

Opened::~Opened()
{
    // Releases the device before shutting down and releasing the engine. Members left null, as
    // after a failed assertion in open, are skipped.
    if (device != nullptr)
        device->Release();
    if (engine != nullptr)
    {
        engine->Shutdown();
        engine->Release();
    }
}

void open(Opened& o, int index, bool exclusive)
{
    o.engine = disckit::Library::CreateEngine();
    // On failure the ASSERT_ macros return from open, leaving device null and the test failed.
    ASSERT_NE(o.engine, nullptr);
    ASSERT_TRUE(o.engine->Initialize());
    auto* list = o.engine->GetDevices();
    ASSERT_NE(list, nullptr);
    o.device = list->GetItem(index, exclusive);
    // The list is released right after the device is taken from it.
    list->Release();
}

Result run(const juce::StringArray& args)
{
    Result r;
    juce::ChildProcess p;
    // On a failed start, the result keeps exitCode -1 and empty output.
    if (! p.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    // Reads stdout and stderr together until the process closes them, then waits up to 60 s for
    // the exit code.
    r.output = p.readAllProcessOutput();
    p.waitForProcessToFinish(60000);
    r.exitCode = (int) p.getExitCode();
    return r;
}

std::string utf8(const char16_t* text) { return disckit::KitText::toUtf8(text); }
} // namespace vrec
