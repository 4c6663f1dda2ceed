#pragma once

// DDP image sets as another mastering program writes them, for the
// benchmarks of the edges of what a CD holds: plain control files, an image
// that holds the first pre-gap (disc frame n is image frame n), noise for
// audio, md5sum's list. Header only, like BenchSupport.h.

#include "BenchSupport.h"

#include "model/DDPRecords.h"

namespace bench
{
// `tracks` tracks of `indexPoints` index points each (index 1 and up) behind
// a 2-second pause (index 0; track 1's is the first pre-gap), the index
// points 3 frames apart, in a disc of `leadOut` frames; ISRCs on index 1.
inline bool makeDDPSet(const juce::File& folder, int tracks, int indexPoints, int leadOut)
{
    using PQ = DDPRecords::PQEntry;
    using Stream = DDPRecords::StreamEntry;
    folder.createDirectory();
    juce::String e;
    juce::MemoryBlock id, pq, ms;
    const juce::String mcn = "4006381333931";
    bool ok = DDPRecords::makeIdentifierRecord(id, mcn, false, e);
    ok = ok && DDPRecords::appendPQRecord(pq, { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, mcn }, e);
    const int perTrack = (leadOut - 150) / tracks;
    for (int t = 1; t <= tracks && ok; ++t)
    {
        const int index1 = 150 + (t - 1) * perTrack;
        ok = DDPRecords::appendPQRecord(pq, { PQ::Kind::row, t, 0, CDDuration(index1 - 150), false, {}, {} }, e);
        const auto isrc = "DEA12260" + juce::String(t).paddedLeft('0', 4);
        for (int x = 1; x <= indexPoints && ok; ++x)
            ok = DDPRecords::appendPQRecord(
                pq, { PQ::Kind::row, t, x, CDDuration(index1 + 3 * (x - 1)), false, x == 1 ? isrc : juce::String(), {} },
                e);
    }
    for (int i = 0; i < 2 && ok; ++i)
        ok = DDPRecords::appendPQRecord(pq, { PQ::Kind::leadOut, 0, 0, CDDuration(leadOut), false, {}, {} }, e);
    ok = ok && DDPRecords::appendStreamRecord(ms, { Stream::Kind::pq, (juce::int64) pq.getSize(), 0, {} }, e);
    ok = ok && DDPRecords::appendStreamRecord(ms, { Stream::Kind::audio, leadOut, 0, "IMAGE.DAT" }, e);
    if (! ok)
    {
        std::printf("the set's records cannot be made: %s\n", e.toRawUTF8());
        return false;
    }
    folder.getChildFile("DDPID").replaceWithData(id.getData(), id.getSize());
    folder.getChildFile("DDPMS").replaceWithData(ms.getData(), ms.getSize());
    folder.getChildFile("PQDESCR").replaceWithData(pq.getData(), pq.getSize());

    const auto image = folder.getChildFile("IMAGE.DAT");
    const juce::int64 bytes = (juce::int64) leadOut * 2352;
    if (image.getSize() != bytes)
    {
        image.deleteFile();
        juce::FileOutputStream out(image);
        // Noise in phrases of a second whose level wanders over 20 dB.
        std::vector<int16_t> block(2 * 44100);
        uint32_t x = 0x12345678;
        juce::int64 second = 0;
        for (juce::int64 done = 0; done < bytes; ++second)
        {
            const double gain = std::pow(10.0, (-6.0 - 10.0 * (1.0 + std::sin((double) second * 0.37))) / 20.0);
            for (auto& v : block)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                v = (int16_t) (gain * (int16_t) (x >> 16));
            }
            const auto n = (size_t) std::min<juce::int64>(bytes - done, (juce::int64) block.size() * 2);
            if (! out.write(block.data(), n))
                return false;
            done += (juce::int64) n;
        }
    }
    return runShell("cd " + quoted(folder) + " && md5sum --binary DDPID DDPMS PQDESCR IMAGE.DAT > MD5-Checksum.md5") == 0;
}

// The program beside the benchmarks' folder of the build.
inline juce::File programFile()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getSiblingFile("plindor");
}
}
