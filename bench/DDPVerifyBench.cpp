// Opening an 80-minute DDP image set made elsewhere, as "Open DDP" and
// plindor --check-ddp do (DDPSetLoader: control files, the one verifying pass
// over every listed file, the project), against F-md5sum: md5sum over the
// same four files. Warm cache: the files are read once before the rounds.
#include "BenchSupport.h"

#include "model/DDPRecords.h"
#include "model/DDPSetLoader.h"

namespace
{
// The image holds 360,000 frames, 846,720,000 bytes at 2,352 bytes a frame.
constexpr int leadOut = 80 * 60 * 75;   // the image holds the first pre-gap: disc frame n is image frame n

void writeText(const juce::File& f, const juce::MemoryBlock& b) { f.replaceWithData(b.getData(), b.getSize()); }

// The set: one 80-minute track of noise, plain control files, md5sum's list.
bool makeSet(const juce::File& folder)
{
    using PQ = DDPRecords::PQEntry;
    using Stream = DDPRecords::StreamEntry;
    juce::String e;
    juce::MemoryBlock id, pq, ms;
    DDPRecords::makeIdentifierRecord(id, "4006381333931", false, e);
    // The PQ entries are the lead-in, track 1's index 0 at frame 0, its index 1 at frame 150 (two
    // seconds at 75 frames a second), and the lead-out entry twice.
    DDPRecords::appendPQRecord(pq, { PQ::Kind::leadIn, 0, 0, CDDuration(0), false, {}, "4006381333931" }, e);
    DDPRecords::appendPQRecord(pq, { PQ::Kind::row, 1, 0, CDDuration(0), false, {}, {} }, e);
    DDPRecords::appendPQRecord(pq, { PQ::Kind::row, 1, 1, CDDuration(150), false, {}, {} }, e);
    DDPRecords::appendPQRecord(pq, { PQ::Kind::leadOut, 0, 0, CDDuration(leadOut), false, {}, {} }, e);
    DDPRecords::appendPQRecord(pq, { PQ::Kind::leadOut, 0, 0, CDDuration(leadOut), false, {}, {} }, e);
    // The PQ stream's length is the PQ record's size, so every PQ entry must be appended before
    // this line.
    DDPRecords::appendStreamRecord(ms, { Stream::Kind::pq, (juce::int64) pq.getSize(), 0, {} }, e);
    DDPRecords::appendStreamRecord(ms, { Stream::Kind::audio, leadOut, 0, "IMAGE.DAT" }, e);
    writeText(folder.getChildFile("DDPID"), id);
    writeText(folder.getChildFile("DDPMS"), ms);
    writeText(folder.getChildFile("PQDESCR"), pq);

    const auto image = folder.getChildFile("IMAGE.DAT");
    const juce::int64 bytes = (juce::int64) leadOut * 2352;
    // An image already of the right size is kept, so the noise is written only when the file is
    // missing or has another size.
    if (image.getSize() != bytes)
    {
        juce::FileOutputStream out(image);
        // A JUCE FileOutputStream on an existing file writes at its end, so the position is moved
        // to the start and the rest cut off before writing.
        out.setPosition(0);
        out.truncate();
        // Each pass fills 4 MiB (1,048,576 words of 4 bytes).
        std::vector<uint32_t> block(1 << 20);
        uint32_t x = 0x12345678;
        for (juce::int64 done = 0; done < bytes;)
        {
            for (auto& v : block)
            {
                // A xorshift step from a fixed nonzero seed, so every run writes the same bytes.
                x ^= x << 13; x ^= x >> 17; x ^= x << 5;
                v = x;
            }
            // The last block is cut short: 201 full blocks cover 843,055,104 bytes, leaving
            // 3,664,896 for the last write.
            const auto n = (size_t) std::min<juce::int64>(bytes - done, (juce::int64) block.size() * 4);
            out.write(block.data(), n);
            done += (juce::int64) n;
        }
    }
    // The list is written after the four files, so its sums match them, and the list does not
    // cover itself.
    return bench::runShell("cd " + bench::quoted(folder) + " && md5sum --binary DDPID DDPMS PQDESCR IMAGE.DAT > MD5-Checksum.md5") == 0;
}
}

int main()
{
    bench::RunFolder run("plindor-ddp-verify-bench");
    const auto set = run.folder.getChildFile("set");
    set.createDirectory();
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("DDP verify benchmark: an 80-minute set (%.0f MB image), %d paired rounds, %d cores, load %.1f, folder %s\n",
                leadOut * 2352.0 / 1e6, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage(),
                set.getFullPathName().toRawUTF8());
    if (! makeSet(set))
    {
        std::printf("FAILED: the set could not be made\n");
        return 1;
    }
    // Every file of the set, the list included, is read once, so both sides find it in the page
    // cache.
    bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");   // warm the cache

    const std::string md5sum = "cd " + bench::quoted(set) + " && md5sum -c --quiet MD5-Checksum.md5";
    auto baseline = [&] {
        const auto t0 = bench::now();
        return bench::runShell(md5sum) == 0 ? bench::now() - t0 : -1.0;
    };
    auto program = [&] {
        const auto t0 = bench::now();
        CDItem cd;
        const auto o = DDPSetLoader::load(set, cd);
        const auto t = bench::now() - t0;
        // Only a load that succeeded and verified as sound counts, and the clock stops before this
        // check.
        if (! o.ok || o.verification.outcome != DDPSetVerifier::Outcome::sound)
        {
            std::printf("  open failed: %s\n", o.error.toRawUTF8());
            return -1.0;
        }
        return t;
    };
    std::printf("F-md5sum: md5sum -c over DDPID, DDPMS, PQDESCR, IMAGE.DAT (the set's own list)\n");
    std::printf("program: DDPSetLoader::load (read the control files, verify every listed file, fill a project)\n");
    bench::Pairs pairs;
    if (! bench::runPairs(rounds, pairs, baseline, program))
        return 1;
    bench::printRatios("open / F-md5sum (time)", pairs);
    const auto r = pairs.ratios();
    // Only the image's bytes count toward throughput; the control files are left out.
    const double bytes = leadOut * 2352.0;
    std::printf("  throughput: program median %.0f MB/s, md5sum median %.0f MB/s; program/md5sum throughput: "
                "median %.2fx, best %.2fx\n",
                bytes / bench::Pairs::median(pairs.program) / 1e6, bytes / bench::Pairs::median(pairs.baseline) / 1e6,
                1.0 / bench::Pairs::median(r), 1.0 / *std::min_element(r.begin(), r.end()));
    return 0;
}
