#include "LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "model/CDItem.h"
#include "model/SourceReader.h"
#include "ReportModule.h"
#include "TruePeakMeter.h"

namespace
{
constexpr int bytesPerFrame = CDDuration::bytesPerFrame;     // 588 stereo 16-bit sample frames
constexpr int bytesPerSampleFrame = 4;
constexpr int sampleRate = 44100;

// Reads go in blocks of 224 CD frames (about half a megabyte, 3 s of
// audio): large enough to stream, small enough that a stop is seen within
// some 10 ms of measuring.
constexpr int framesPerRead = 224;

// A longer range than any disc holds (100 minutes of audio and then some) is
// refused before anything is read.
constexpr juce::int64 maxFrames = 100 * CDDuration::framesPerMinute * 4;

// The blocks of BS.1770 and Tech 3342, in sample frames counted from a
// track's start: a gating block of 400 ms ends every 100 ms from 400 ms on,
// a short-term block of 3 s every second from 3 s on (libebur128's steps).
constexpr juce::int64 hop = sampleRate / 10;
constexpr juce::int64 gatingBlock = 4 * hop;
constexpr juce::int64 shortTermBlock = 30 * hop;
constexpr juce::int64 shortTermStep = 10 * hop;

// A piece after a track's first is read from this much before its start: 2 s
// for the short-term blocks that end in its first second, and 1 s more for
// the loudness filter, whose slowest part (the 38 Hz high-pass) forgets where
// it started by a factor of e^-239 a second: far below a double's precision.
constexpr juce::int64 leadIn = 3 * sampleRate;

constexpr int defaultPieceSeconds = 60;

double decibels(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

// As libebur128 converts: energy to LUFS.
double loudnessOf(double energy)
{
    return 10 * (std::log(energy) / std::log(10.0)) - 0.691;
}

// Blocks quieter than -70 LUFS are left out of both measures.
double absoluteGate()
{
    static const double gate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    return gate;
}

// A run of a track's samples that one worker measures, and what it found:
// the energies of the blocks that end inside it (above the absolute gate),
// in order, and its peaks.
struct Piece
{
    size_t range = 0;            // which track
    juce::int64 first = 0;       // its first sample frame, counted from the track's start
    juce::int64 frames = 0;      // its length in sample frames
    bool last = false;           // the track's last piece: the true-peak filter runs out after it

    std::vector<double> blocks, shortTerm;
    float truePeak = 0.0f;
    int maxAbsSample = 0;        // 0..32768
    juce::int64 fullScale = 0;
};

// The gated loudness of blocks, as ebur128_loudness_global_multiple gates
// them: the mean of the blocks above a relative gate 10 LU under the mean of
// all blocks.
double integratedLoudness(const std::vector<const std::vector<double>*>& lists)
{
    double sum = 0.0;
    size_t count = 0;
    for (const auto* list : lists)
        for (const double e : *list)
        {
            sum += e;
            ++count;
        }
    if (count == 0)
        return -HUGE_VAL;
    const double relativeGate = sum / (double) count * std::pow(10.0, -10.0 / 10.0);
    double gated = 0.0;
    size_t above = 0;
    for (const auto* list : lists)
        for (const double e : *list)
            if (e >= relativeGate)
            {
                gated += e;
                ++above;
            }
    if (above == 0)
        return -HUGE_VAL;
    return loudnessOf(gated / (double) above);
}

// The loudness range of short-term blocks, as
// ebur128_loudness_range_multiple computes it: the spread between the 10th
// and the 95th percentile of the blocks above a relative gate 20 LU under
// their mean; 0 where there are none.
double loudnessRange(const std::vector<const std::vector<double>*>& lists)
{
    std::vector<double> all;
    for (const auto* list : lists)
        all.insert(all.end(), list->begin(), list->end());
    if (all.empty())
        return 0.0;
    std::sort(all.begin(), all.end());
    double power = 0.0;
    for (const double e : all)
        power += e;
    power /= (double) all.size();
    const double gate = std::pow(10.0, -20.0 / 10.0) * power;
    const auto from = std::lower_bound(all.begin(), all.end(), gate);
    const size_t n = (size_t) (all.end() - from);
    if (n == 0)
        return 0.0;
    const double high = from[(size_t) ((double) (n - 1) * 0.95 + 0.5)];
    const double low = from[(size_t) ((double) (n - 1) * 0.1 + 0.5)];
    const double range = loudnessOf(high) - loudnessOf(low);
    return std::isfinite(range) ? range : 0.0;
}

// Everything the workers share: the ranges, the pieces, the next one to
// take, the bytes measured and the first failure.
struct Shared
{
    Shared(const std::vector<LevelMeter::TrackRange>& r, const LevelMeter::Options& o) : ranges(r), options(o) {}

    const std::vector<LevelMeter::TrackRange>& ranges;
    std::vector<Piece> pieces;
    std::vector<size_t> order;                  // longest first
    const LevelMeter::Options& options;
    std::atomic<size_t> next { 0 };
    std::atomic<juce::int64> bytesDone { 0 };
    juce::int64 bytesTotal = 0;
    std::atomic<bool> failed { false };
    std::mutex errorLock;
    juce::String errorText;

    bool shouldEnd() const
    {
        return failed.load(std::memory_order_relaxed)
            || (options.stop != nullptr && options.stop->load(std::memory_order_relaxed));
    }

    void fail(const juce::String& text)
    {
        std::lock_guard<std::mutex> lock(errorLock);
        if (errorText.isEmpty())
            errorText = text;
        failed = true;
    }

    // Raises the shared progress; never lowers it when two workers report at once.
    void addProgress(juce::int64 bytes)
    {
        const auto done = bytesDone.fetch_add(bytes) + bytes;
        if (options.progress == nullptr || bytesTotal <= 0)
            return;
        const double share = (double) done / (double) bytesTotal;
        double seen = options.progress->load();
        while (seen < share && ! options.progress->compare_exchange_weak(seen, share))
        {
        }
    }
};

// The blocks that end at sample frame `at` of the track, kept when they
// belong to the piece and pass the absolute gate; false when libebur128
// cannot tell their energy.
bool blockEnds(LoudnessWindows& windows, Piece& piece, juce::int64 at)
{
    if (at <= piece.first)
        return true;
    double e = 0.0;
    if (at >= gatingBlock)
    {
        if (! windows.momentaryEnergy(e))
            return false;
        if (e >= absoluteGate())
            piece.blocks.push_back(e);
    }
    if (at >= shortTermBlock && at % shortTermStep == 0)
    {
        if (! windows.shortTermEnergy(e))
            return false;
        if (e >= absoluteGate())
            piece.shortTerm.push_back(e);
    }
    return true;
}

// Little-endian 16-bit samples, whatever the machine's order, decoded in
// place (samples and bytes are the same buffer).
void decodeSamples(const unsigned char* bytes, short* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = (short) (juce::uint16) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// The largest magnitude of the samples and the count of full-scale ones,
// added to those before.
void scanSamples(const short* samples, int count, int& maxAbs, juce::int64& fullScale)
{
    for (int i = 0; i < count; ++i)
    {
        const short s = samples[i];
        const int a = s < 0 ? -(int) s : (int) s;
        maxAbs = std::max(maxAbs, a);
        fullScale += (s == 32767 || s == -32768) ? 1 : 0;
    }
}

// Measures one piece; false when it ended early.
bool measurePiece(Shared& shared, Piece& piece, std::vector<char>& buffer)
{
    const auto& range = shared.ranges[piece.range];
    // libebur128 filters and keeps the last 3 s for the block sums; the
    // blocks are read from it at their ends, so it keeps no list of its own.
    juce::String error;
    const auto windows = ReportModule::createLoudnessWindows(error);
    if (windows == nullptr)
    {
        shared.fail(error);
        return false;
    }

    const juce::int64 begin = piece.first - std::min(piece.first, leadIn);
    const juce::int64 end = piece.first + piece.frames;
    juce::FileInputStream in(range.image);
    if (in.failedToOpen() || ! in.setPosition(range.firstByte + begin * bytesPerSampleFrame))
    {
        shared.fail("Error opening file " + range.image.getFullPathName() + " to measure its levels.");
        return false;
    }

    TruePeakMeter truePeak;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    auto* samples = reinterpret_cast<short*>(buffer.data());
    const auto bufferFrames = (juce::int64) buffer.size() / bytesPerSampleFrame;
    int maxAbs = 0;
    juce::int64 fullScale = 0;
    for (juce::int64 at = begin; at < end;)
    {
        if (shared.shouldEnd())
            return false;
        const auto frames = std::min(end - at, bufferFrames);
        const int want = (int) frames * bytesPerSampleFrame;
        if (in.read(buffer.data(), want) != want)
        {
            shared.fail("Error reading file " + range.image.getFullPathName()
                        + ": it ends before the audio of track " + juce::String(range.track) + ".");
            return false;
        }
        const int count = want / 2;
        decodeSamples(bytes, samples, count);

        // The lead-in before the piece only primes the filters.
        const int lead = (int) std::max<juce::int64>(0, std::min(piece.first - at, frames));
        if (lead > 0)
            truePeak.lead(samples, lead);
        scanSamples(samples + 2 * lead, count - 2 * lead, maxAbs, fullScale);
        if (lead < frames)
            truePeak.add(samples + 2 * lead, (int) frames - lead);

        // Into libebur128 up to each block's end at a time.
        for (juce::int64 done = 0; done < frames;)
        {
            const auto step = std::min(frames - done, hop - (at + done) % hop);
            if (! windows->add(samples + 2 * done, (size_t) step))
            {
                shared.fail("Not enough memory to measure the levels.");
                return false;
            }
            done += step;
            if ((at + done) % hop == 0 && ! blockEnds(*windows, piece, at + done))
            {
                shared.fail("The loudness of track " + juce::String(range.track) + " cannot be measured.");
                return false;
            }
        }
        shared.addProgress((frames - lead) * bytesPerSampleFrame);
        at += frames;
    }
    if (piece.last)
        truePeak.finish();
    piece.truePeak = (float) truePeak.peak();
    piece.maxAbsSample = maxAbs;
    piece.fullScale = fullScale;
    return true;
}

void work(Shared& shared)
{
    std::vector<char> buffer((size_t) framesPerRead * bytesPerFrame);
    for (;;)
    {
        const size_t k = shared.next.fetch_add(1);
        if (k >= shared.order.size() || ! measurePiece(shared, shared.pieces[shared.order[k]], buffer))
            return;
    }
}

// A range as a short text for the messages.
juce::String describe(const LevelMeter::TrackRange& r)
{
    return "track " + juce::String(r.track) + " in " + r.image.getFullPathName();
}
} // namespace

std::vector<LevelMeter::TrackRange> LevelMeter::rangesInImage(
    const juce::File& image, juce::int64 dataOffset,
    const std::vector<std::pair<juce::int64, juce::int64>>& startAndLength)
{
    std::vector<TrackRange> ranges;
    int track = 0;
    for (const auto& [start, length] : startAndLength)
        ranges.push_back({ ++track, image, dataOffset + start * bytesPerFrame, length });
    return ranges;
}

bool LevelMeter::rangesOfProject(const CDItem& project, std::vector<TrackRange>& ranges, juce::String& error)
{
    ranges.clear();
    error = {};
    const auto& rows = project.items;
    int i = 0;
    while (i < rows.size())
    {
        const int track = rows[i]->track;
        // The rows of this track before its index 1: its pause.
        while (i < rows.size() && rows[i]->track == track && rows[i]->index < 1)
            ++i;
        if (i == rows.size() || rows[i]->track != track)
        {
            error = "Track " + juce::String(track) + " has no index 1.";
            ranges.clear();
            return false;
        }

        const auto& first = *rows[i];
        if (! first.hasFile() || SourceReader::kindOf(first.getFile()) != SourceReader::Kind::ddpImage)
        {
            error = "Track " + juce::String(track) + " does not play from a disc image: finish the project first.";
            ranges.clear();
            return false;
        }
        TrackRange range { track, first.getFile(), (juce::int64) first.fileOffset.getTimeInFrames() * bytesPerFrame, 0 };
        juce::int64 nextOffset = first.fileOffset.getTimeInFrames();
        for (; i < rows.size() && rows[i]->track == track; ++i)
        {
            const auto& row = *rows[i];
            const bool follows = row.hasFile() && row.getFile() == range.image
                              && row.fileOffset.getTimeInFrames() == nextOffset && row.indexOffset == 0
                              && row.leftoverSamples == 0 && row.length.getTimeInFrames() >= 0;
            if (! follows)
            {
                error = "The index points of track " + juce::String(track)
                      + " do not lie one after another in its image: finish the project first.";
                ranges.clear();
                return false;
            }
            nextOffset += row.length.getTimeInFrames();
            range.frames += row.length.getTimeInFrames();
        }
        if (range.firstByte < 0)
        {
            error = "Track " + juce::String(track) + " starts before its image.";
            ranges.clear();
            return false;
        }
        ranges.push_back(range);
    }
    return true;
}

namespace
{
// Every range checked against its file: the error text, empty when all are
// sound, with `total` their bytes.
juce::String checkRanges(const std::vector<LevelMeter::TrackRange>& ranges, juce::int64& total)
{
    total = 0;
    for (const auto& r : ranges)
    {
        if (r.frames < 0 || r.frames > maxFrames || r.firstByte < 0)
            return "The audio of " + describe(r) + " has an impossible position or length.";
        if (! r.image.existsAsFile())
            return "File not found: " + r.image.getFullPathName() + ".";
        const auto end = r.firstByte + r.frames * bytesPerFrame;
        if (end > r.image.getSize())
            return "File " + r.image.getFullPathName() + " ends before the audio of track " + juce::String(r.track)
                 + ": it holds " + juce::String(r.image.getSize()) + " bytes, the track ends at byte "
                 + juce::String(end) + ".";
        total += r.frames * bytesPerFrame;
    }
    return {};
}

// The ranges cut into pieces of at most the options' length, and the order
// the workers take them in.
void cutIntoPieces(Shared& shared, const LevelMeter::Options& options)
{
    const auto& ranges = shared.ranges;
    const juce::int64 pieceFrames =
        (juce::int64) (options.pieceSeconds > 0 ? options.pieceSeconds : defaultPieceSeconds) * sampleRate;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const juce::int64 frames = ranges[i].frames * CDDuration::samplesPerFrame;
        juce::int64 first = 0;
        do
        {
            Piece p;
            p.range = i;
            p.first = first;
            p.frames = std::min(pieceFrames, frames - first);
            first += p.frames;
            p.last = first == frames;
            shared.pieces.push_back(std::move(p));
        } while (first < frames);
    }
    shared.order.resize(shared.pieces.size());
    for (size_t i = 0; i < shared.order.size(); ++i)
        shared.order[i] = i;
    // The longest pieces first, so the last ones to end are short.
    std::stable_sort(shared.order.begin(), shared.order.end(),
                     [&](size_t a, size_t b) { return shared.pieces[a].frames > shared.pieces[b].frames; });
}

// Measures every piece on the workers the options ask for, this thread one of them.
void runWorkers(Shared& shared, const LevelMeter::Options& options)
{
    int workers = options.workers > 0 ? options.workers : (int) std::thread::hardware_concurrency();
    workers = std::max(1, std::min(workers, (int) shared.pieces.size()));
    if (shared.ranges.empty())
        return;
    std::vector<std::thread> threads;
    threads.reserve((size_t) workers - 1);
    try
    {
        for (int w = 1; w < workers; ++w)
            threads.emplace_back([&shared] { work(shared); });
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked: the ones running (and this one) share the work.
    }
    work(shared);
    for (auto& t : threads)
        t.join();
}

// The measured pieces put together: each track's blocks are its pieces'
// blocks in order; the disc's are all of them.
void gatherLevels(const Shared& shared, LevelMeter::Result& result)
{
    const auto& ranges = shared.ranges;
    std::vector<const std::vector<double>*> discBlocks, discShortTerm;
    result.disc.track = 0;
    int discMaxAbs = 0;
    double discTruePeak = 0.0;
    size_t p = 0;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        std::vector<const std::vector<double>*> blocks, shortTerm;
        int maxAbs = 0;
        float interpolated = 0.0f;
        juce::int64 fullScale = 0;
        for (; p < shared.pieces.size() && shared.pieces[p].range == i; ++p)
        {
            const auto& piece = shared.pieces[p];
            blocks.push_back(&piece.blocks);
            shortTerm.push_back(&piece.shortTerm);
            maxAbs = std::max(maxAbs, piece.maxAbsSample);
            interpolated = std::max(interpolated, piece.truePeak);
            fullScale += piece.fullScale;
        }
        discBlocks.insert(discBlocks.end(), blocks.begin(), blocks.end());
        discShortTerm.insert(discShortTerm.end(), shortTerm.begin(), shortTerm.end());

        TrackLevels levels;
        levels.track = ranges[i].track;
        levels.sampleFrames = ranges[i].frames * CDDuration::samplesPerFrame;
        levels.integratedLoudness = integratedLoudness(blocks);
        levels.loudnessRange = loudnessRange(shortTerm);
        levels.samplePeak = decibels(maxAbs / 32768.0);
        const double truePeak = std::max((double) interpolated, maxAbs / 32768.0);
        levels.truePeak = decibels(truePeak);
        levels.fullScaleSamples = fullScale;
        result.tracks.push_back(levels);

        result.disc.sampleFrames += levels.sampleFrames;
        result.disc.fullScaleSamples += fullScale;
        discMaxAbs = std::max(discMaxAbs, maxAbs);
        discTruePeak = std::max(discTruePeak, truePeak);
    }
    if (! ranges.empty())
    {
        result.disc.integratedLoudness = integratedLoudness(discBlocks);
        result.disc.loudnessRange = loudnessRange(discShortTerm);
    }
    result.disc.samplePeak = decibels(discMaxAbs / 32768.0);
    result.disc.truePeak = decibels(discTruePeak);
}
} // namespace

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>& ranges, const Options& options)
{
    Result result;

    // Every range is checked against its file before a worker starts.
    juce::int64 total = 0;
    result.errorText = checkRanges(ranges, total);
    if (result.errorText.isNotEmpty())
        return result;

    Shared shared(ranges, options);
    shared.bytesTotal = total;
    cutIntoPieces(shared, options);
    runWorkers(shared, options);

    if (shared.failed)
    {
        result.outcome = Result::Outcome::failed;
        result.errorText = shared.errorText;
        return result;
    }
    if (options.stop != nullptr && options.stop->load())
    {
        result.outcome = Result::Outcome::stopped;
        return result;
    }

    gatherLevels(shared, result);
    result.outcome = Result::Outcome::measured;
    if (options.progress != nullptr)
        options.progress->store(1.0);
    return result;
}

LevelMeter::Result LevelMeter::measure(const std::vector<TrackRange>& ranges)
{
    return measure(ranges, Options {});
}
