#include "ConvertingSourceReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

#include <soxr.h>

#include "Dither.h"
#include "SourceReader.h"

namespace
{
constexpr int tile = ConvertingSourceReader::tileFrames;
// Input frames the resampler takes per call, and output frames it may give.
constexpr int inputChunk = 16384;
constexpr int outputChunk = 16384;
// Segments of about twelve seconds: long enough that starting the resampler
// again costs little, short enough to hold a few of them.
constexpr juce::int64 segmentTarget = 1 << 19;
// Input converted before a segment's first sample and thrown away: far more
// than the filter reaches (a few milliseconds, some 16 ms at 8 kHz).
constexpr double prerollSeconds = 0.05;
// The largest value a 16-bit sample holds; beyond it (or below -1) a
// converted sample is clipped.
constexpr float fullScale = 32767.0f / 32768.0f;

// The fixed layout of one file's conversion.
struct Grid
{
    int rate = 0;
    int channels = 0;
    bool floatingPoint = false;
    juce::int64 sourceSamples = 0;   // n
    juce::int64 length = 0;          // round(n x 44100 / r)
    juce::int64 periodIn = 1;        // input and output samples of one period of the two rates'
    juce::int64 periodOut = 1;       // common clock: output frame k x periodOut is input sample k x periodIn
    juce::int64 segment = segmentTarget;
    juce::int64 prerollIn = 0;
    bool resample = false;

    static Grid of(const SourceFormat& f)
    {
        Grid g;
        g.rate = (int) f.sampleRate;
        g.channels = f.channels;
        g.floatingPoint = f.floatingPoint;
        g.sourceSamples = f.samples;
        g.length = SourceFormat::convertedLength(f.samples, g.rate);
        g.resample = g.rate != SourceFormat::cdRate;
        const int common = std::gcd(g.rate, SourceFormat::cdRate);
        g.periodIn = g.rate / common;
        g.periodOut = SourceFormat::cdRate / common;
        g.segment = (segmentTarget + g.periodOut - 1) / g.periodOut * g.periodOut;
        if (g.resample)
        {
            const auto wanted = (juce::int64) std::ceil(prerollSeconds * g.rate);
            g.prerollIn = std::max<juce::int64>(1, (wanted + g.periodIn - 1) / g.periodIn) * g.periodIn;
        }
        return g;
    }

    juce::int64 segments() const { return (length + segment - 1) / segment; }

    // The output frame an input sample falls on.
    juce::int64 frameOf(juce::int64 input) const
    {
        return std::min(length - 1, resample ? input * SourceFormat::cdRate / rate : input);
    }
};

struct Event
{
    int offset;             // frame within its block
    int clipped;
    int nonFinite;
};

// A stretch of converted output: a segment (exact reading) or a tile
// (streaming), as 16-bit interleaved stereo, with what happened in it.
struct Block
{
    juce::int64 start = 0;
    int frames = 0;
    juce::HeapBlock<int16_t> pcm;
    std::vector<Event> events;   // by offset
    juce::String damage;

    void allocate(int capacity) { pcm.allocate((size_t) capacity * 2, false); }
};

// The resampler on the file's samples: produces output frames in order from
// any frame it is sent to. Each converter reads the file through a reader of
// its own.
class Converter
{
public:
    // `opened`, when given, is the file's reader, opened already.
    Converter(const juce::File& f, const Grid& g, std::unique_ptr<juce::AudioFormatReader> opened = nullptr)
        : file(f), grid(g), source(std::move(opened))
    {
        for (int c = 0; c < 2; ++c)
        {
            input[c].allocate((size_t) inputChunk, true);
            output[c].allocate((size_t) outputChunk, true);
        }
        inputBuffer.setSize(grid.channels, inputChunk);
    }

    ~Converter()
    {
        if (resampler != nullptr)
            soxr_delete(resampler);
    }

    // Opens the file (unless it came open) and makes the resampler, once;
    // false with the reason when either cannot be done.
    bool open(juce::String& error)
    {
        if (source == nullptr)
        {
            source = SourceReader::open(file, error);
            if (source == nullptr)
            {
                error = "it can no longer be opened";
                return false;
            }
            const auto now = SourceFormat::of(*source);
            if ((int) now.sampleRate != grid.rate || now.channels != grid.channels
                || now.samples != grid.sourceSamples || now.floatingPoint != grid.floatingPoint)
            {
                error = "it has changed since it was opened";
                source.reset();
                return false;
            }
        }
        if (grid.resample && resampler == nullptr)
        {
            soxr_error_t failure = nullptr;
            const auto io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
            const auto quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
            const auto runtime = soxr_runtime_spec(1);
            resampler = soxr_create(grid.rate, SourceFormat::cdRate, (unsigned) grid.channels, &failure, &io,
                                    &quality, &runtime);
            if (resampler == nullptr || failure != nullptr)
            {
                error = juce::String("the resampler cannot be made: ") + soxr_strerror(failure);
                return false;
            }
        }
        return true;
    }

    // From now on the frames from `frame` on come out. The resampler starts
    // afresh at the last period boundary at or before it, a pre-roll earlier.
    void seek(juce::int64 frame)
    {
        const juce::int64 aligned = frame / grid.periodOut * grid.periodOut;
        const juce::int64 alignedIn = aligned / grid.periodOut * grid.periodIn;
        const juce::int64 startIn = std::max<juce::int64>(0, alignedIn - grid.prerollIn);
        skip = (alignedIn - startIn) / grid.periodIn * grid.periodOut + (frame - aligned);
        inputNext = startIn;
        inputUsed = inputCount = 0;
        outputHead = outputCount = 0;
        position = frame;
        pending.clear();
        if (resampler != nullptr)
            soxr_clear(resampler);
    }

    juce::int64 getPosition() const { return position; }

    // The next n frames into left (and right, for stereo); NaN and infinite
    // source samples of these frames are added to `events` (offsets from base).
    void produce(float* left, float* right, int n, std::vector<Event>& events, juce::int64 base)
    {
        while (skip > 0)
        {
            if (outputCount == outputHead)
                refill();
            const auto k = (int) std::min<juce::int64>(skip, outputCount - outputHead);
            outputHead += k;
            skip -= k;
        }
        for (int done = 0; done < n;)
        {
            if (outputCount == outputHead)
                refill();
            const int k = std::min(n - done, outputCount - outputHead);
            std::copy(output[0].get() + outputHead, output[0].get() + outputHead + k, left + done);
            if (grid.channels == 2)
                std::copy(output[1].get() + outputHead, output[1].get() + outputHead + k, right + done);
            outputHead += k;
            done += k;
        }
        const juce::int64 end = position + n;
        while (! pending.empty() && pending.front().first < end)
        {
            if (pending.front().first >= position)
                events.push_back({ (int) (pending.front().first - base), 0, pending.front().second });
            pending.erase(pending.begin());
        }
        position = end;
    }

    // The source's own damage, or a read that failed.
    juce::String damage() const
    {
        if (readError)
            return "it cannot be read";
        return SourceIntegrity::failureOf(source.get());
    }

private:
    // Reads the next chunk of the source into `input`, silencing and
    // recording the samples that are not numbers.
    void readInput()
    {
        const int k = (int) std::min<juce::int64>(inputChunk, grid.sourceSamples - inputNext);
        inputUsed = 0;
        inputCount = std::max(0, k);
        if (k <= 0)
            return;
        inputBuffer.clear();
        if (! source->read(&inputBuffer, 0, k, inputNext, true, true))
            readError = true;
        for (int c = 0; c < grid.channels; ++c)
        {
            auto* s = inputBuffer.getWritePointer(c);
            if (grid.floatingPoint)
            {
                // x - x is 0 for every number and NaN for NaN and the infinities.
                bool bad = false;
                for (int i = 0; i < k; ++i)
                    bad |= ! (s[i] - s[i] == 0.0f);
                if (bad)
                    for (int i = 0; i < k; ++i)
                        if (! std::isfinite(s[i]))
                        {
                            s[i] = 0.0f;
                            note(grid.frameOf(inputNext + i));
                        }
            }
            std::copy(s, s + k, input[c].get());
        }
        inputNext += k;
    }

    void note(juce::int64 frame)
    {
        // Mostly in order; a second channel's samples come after the first's.
        auto at = std::lower_bound(pending.begin(), pending.end(), frame,
                                   [](const std::pair<juce::int64, int>& e, juce::int64 f) { return e.first < f; });
        if (at != pending.end() && at->first == frame)
            ++at->second;
        else
            pending.insert(at, { frame, 1 });
    }

    // Makes at least one output frame available.
    void refill()
    {
        outputHead = outputCount = 0;
        if (! grid.resample)
        {
            readInput();
            if (inputCount == 0)
            {
                // Past the source's end: silence (never asked for by the grid).
                std::fill(output[0].get(), output[0].get() + outputChunk, 0.0f);
                std::fill(output[1].get(), output[1].get() + outputChunk, 0.0f);
                outputCount = outputChunk;
                return;
            }
            for (int c = 0; c < grid.channels; ++c)
                std::copy(input[c].get(), input[c].get() + inputCount, output[c].get());
            outputCount = inputCount;
            inputUsed = inputCount;
            return;
        }
        for (int emptyFlushes = 0; outputCount == 0;)
        {
            if (inputUsed == inputCount && inputNext < grid.sourceSamples)
                readInput();
            size_t consumed = 0, made = 0;
            void* outs[2] = { output[0].get(), output[1].get() };
            if (inputUsed < inputCount)
            {
                const void* ins[2] = { input[0].get() + inputUsed, input[1].get() + inputUsed };
                soxr_process(resampler, ins, (size_t) (inputCount - inputUsed), &consumed, outs, outputChunk, &made);
                inputUsed += (int) consumed;
            }
            else
            {
                // The end of the input: the resampler gives what it still holds.
                soxr_process(resampler, nullptr, 0, &consumed, outs, outputChunk, &made);
                if (made == 0 && ++emptyFlushes > 2)
                {
                    std::fill(output[0].get(), output[0].get() + outputChunk, 0.0f);
                    std::fill(output[1].get(), output[1].get() + outputChunk, 0.0f);
                    made = outputChunk;
                }
            }
            outputCount = (int) made;
        }
    }

    juce::File file;
    Grid grid;
    std::unique_ptr<juce::AudioFormatReader> source;
    soxr_t resampler = nullptr;
    juce::AudioBuffer<float> inputBuffer;
    juce::HeapBlock<float> input[2], output[2];
    int inputUsed = 0, inputCount = 0;
    int outputHead = 0, outputCount = 0;
    juce::int64 inputNext = 0;    // the next source sample to read
    juce::int64 position = 0;     // the frame the next produce() starts at
    juce::int64 skip = 0;         // frames the resampler gives before that one
    std::vector<std::pair<juce::int64, int>> pending;   // frames with non-finite source samples, in order
    bool readError = false;
};

// Converts `count` frames of the block from `offset` on (the converter is at
// the block's frame start + offset), a dither tile at a time; tiles start at
// the block's start. `left` and `right` hold a tile each.
void render(Converter& converter, Block& block, int offset, int count, int channels, const Dither& dither,
            float* left, float* right, const std::atomic<bool>* stop = nullptr)
{
    float* second = channels == 2 ? right : left;
    for (int t = offset; t < offset + count; t += tile)
    {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return;
        const int n = std::min(tile, offset + count - t);
        const size_t before = block.events.size();
        converter.produce(left, second, n, block.events, block.start);

        int over = 0;
        for (int i = 0; i < n; ++i)
            over += (int) (left[i] > fullScale || left[i] < -1.0f) + (int) (second[i] > fullScale || second[i] < -1.0f);
        if (over > 0)
            for (int i = 0; i < n; ++i)
                if (const int k = (int) (left[i] > fullScale || left[i] < -1.0f)
                                + (int) (second[i] > fullScale || second[i] < -1.0f))
                    block.events.push_back({ t + i, k, 0 });
        if (block.events.size() > before + 1)
        {
            // One entry per frame, in order.
            auto first = block.events.begin() + (std::ptrdiff_t) before;
            std::stable_sort(first, block.events.end(), [](const Event& a, const Event& b) { return a.offset < b.offset; });
            auto out = first;
            for (auto e = first + 1; e != block.events.end(); ++e)
            {
                if (e->offset == out->offset)
                {
                    out->clipped += e->clipped;
                    out->nonFinite += e->nonFinite;
                }
                else
                    *++out = *e;
            }
            block.events.erase(out + 1, block.events.end());
        }
        dither.applyToInt16LEAt(left, second, n, (uint64_t) (block.start + t), block.pcm.get() + 2 * t);
    }
}
} // namespace

// Segments' memory, kept for the next ones: a fresh buffer of a few
// megabytes costs a page fault every 4 KB on its first pass.
class ConvertingSourceReader::Buffers : public std::enable_shared_from_this<Buffers>
{
public:
    // A block for `frames` frames of a segment, back here once its last user lets go.
    std::shared_ptr<Block> take(int frames)
    {
        std::unique_ptr<Block> b;
        {
            std::lock_guard<std::mutex> l(lock);
            if (! free.empty())
            {
                b = std::move(free.back());
                free.pop_back();
            }
        }
        if (b == nullptr)
        {
            b = std::make_unique<Block>();
            b->allocate(capacity);
        }
        jassert(frames <= capacity);
        b->frames = frames;
        b->events.clear();
        b->damage.clear();
        auto self = shared_from_this();
        return std::shared_ptr<Block>(b.release(), [self](Block* done) {
            std::lock_guard<std::mutex> l(self->lock);
            self->free.emplace_back(done);
        });
    }

    // Every segment of every rate fits: at most 2^19 frames rounded up to
    // a whole period of at most 44100 output frames.
    static constexpr int capacity = (int) segmentTarget + SourceFormat::cdRate;

private:
    std::mutex lock;
    std::vector<std::unique_ptr<Block>> free;
};

std::shared_ptr<ConvertingSourceReader::Buffers> ConvertingSourceReader::makeBuffers()
{
    return std::make_shared<Buffers>();
}

struct ConvertingSourceReader::Impl
{
    juce::File file;
    SourceFormat format;
    Grid grid;
    Options options;
    Dither dither;

    std::atomic<juce::int64> clipped { 0 }, nonFinite { 0 };
    std::atomic<bool> failed { false };
    mutable std::mutex failureLock;
    juce::String failure;

    // Streaming: the converter and the tile last made.
    std::unique_ptr<Converter> converter;
    Block tileBlock;
    bool tileValid = false;
    juce::HeapBlock<float> left { (size_t) tile }, right { (size_t) tile };

    // Exact: segments wanted, waiting, being converted and converted.
    std::mutex lock;
    std::condition_variable workAvailable, blockReady;
    std::map<juce::int64, std::shared_ptr<const Block>> ready;
    std::set<juce::int64> queued, working;
    juce::int64 wantedFirst = 0, wantedEnd = 0;
    std::atomic<bool> quit { false };
    std::vector<std::thread> threads;
    bool threadsStarted = false;
    std::unique_ptr<Converter> ownConverter;   // the first worker's, or the reading thread's when no worker could start

    ~Impl()
    {
        {
            std::lock_guard<std::mutex> l(lock);
            quit = true;
        }
        workAvailable.notify_all();
        for (auto& t : threads)
            t.join();
    }

    int workerCount() const
    {
        const int w = options.workers > 0 ? options.workers : (int) std::thread::hardware_concurrency();
        return (int) std::max<juce::int64>(1, std::min<juce::int64>(std::max(1, w), grid.segments()));
    }

    std::shared_ptr<Block> convertSegment(std::unique_ptr<Converter>& c, juce::int64 k, float* l, float* r)
    {
        auto block = options.buffers->take((int) std::min(grid.segment, grid.length - k * grid.segment));
        block->start = k * grid.segment;
        if (c == nullptr)
            c = std::make_unique<Converter>(file, grid);
        juce::String error;
        if (! c->open(error))
        {
            c.reset();
            block->damage = error;
            std::fill(block->pcm.get(), block->pcm.get() + 2 * block->frames, (int16_t) 0);
            return block;
        }
        // Always afresh from the segment's own start, so the bytes never
        // depend on which segment this converter made before.
        c->seek(block->start);
        render(*c, *block, 0, block->frames, grid.channels, dither, l, r, &quit);
        block->damage = c->damage();
        return block;
    }

    void work()
    {
        juce::HeapBlock<float> l((size_t) tile), r((size_t) tile);
        std::unique_lock<std::mutex> held(lock);
        // The first worker reads through the reader opened with the file.
        std::unique_ptr<Converter> c = std::move(ownConverter);
        for (;;)
        {
            workAvailable.wait(held, [this] { return quit.load() || ! queued.empty(); });
            if (quit)
                return;
            const juce::int64 k = *queued.begin();
            queued.erase(queued.begin());
            working.insert(k);
            held.unlock();
            auto block = convertSegment(c, k, l.get(), r.get());
            held.lock();
            working.erase(k);
            if (k >= wantedFirst && k < wantedEnd && ! quit)
                ready[k] = std::move(block);
            blockReady.notify_all();
        }
    }

    // Segment k, converted; the ones after it are set going.
    std::shared_ptr<const Block> segment(juce::int64 k)
    {
        std::unique_lock<std::mutex> held(lock);
        if (! threadsStarted)
        {
            threadsStarted = true;
            const int count = workerCount();
            try
            {
                for (int w = 0; w < count; ++w)
                    threads.emplace_back([this] { work(); });
            }
            catch (const std::system_error&)
            {
                // Fewer threads than asked: those running share the work.
            }
        }
        if (threads.empty())
        {
            // No worker at all: the reading thread converts.
            held.unlock();
            return convertSegment(ownConverter, k, left.get(), right.get());
        }

        wantedFirst = k;
        wantedEnd = std::min(grid.segments(), k + (juce::int64) threads.size() + 1);
        for (auto it = ready.begin(); it != ready.end();)
            it = it->first < wantedFirst || it->first >= wantedEnd ? ready.erase(it) : std::next(it);
        for (auto it = queued.begin(); it != queued.end();)
            it = *it < wantedFirst || *it >= wantedEnd ? queued.erase(it) : std::next(it);
        for (juce::int64 j = wantedFirst; j < wantedEnd; ++j)
            if (ready.count(j) == 0 && working.count(j) == 0)
                queued.insert(j);
        workAvailable.notify_all();
        blockReady.wait(held, [&] { return ready.count(k) > 0; });
        return ready[k];
    }

    // The tile holding frame `frame`, converted.
    const Block& tileAt(juce::int64 frame)
    {
        const juce::int64 segmentStart = frame / grid.segment * grid.segment;
        const juce::int64 start = segmentStart + (frame - segmentStart) / tile * tile;
        if (tileValid && tileBlock.start == start)
            return tileBlock;
        if (converter == nullptr)
            converter = std::make_unique<Converter>(file, grid);
        juce::String error;
        if (! converter->open(error))
        {
            converter.reset();
            tileBlock.start = start;
            tileBlock.frames = (int) std::min<juce::int64>(tile, std::min(segmentStart + grid.segment, grid.length) - start);
            tileBlock.events.clear();
            tileBlock.damage = error;
            std::fill(tileBlock.pcm.get(), tileBlock.pcm.get() + 2 * tile, (int16_t) 0);
            tileValid = false;
            return tileBlock;
        }
        // A segment starts the resampler afresh, as the exact reading does;
        // so does a jump.
        if (start == segmentStart || converter->getPosition() != start)
            converter->seek(start);
        tileBlock.start = start;
        tileBlock.frames = (int) std::min<juce::int64>(tile, std::min(segmentStart + grid.segment, grid.length) - start);
        tileBlock.events.clear();
        render(*converter, tileBlock, 0, tileBlock.frames, grid.channels, dither, left.get(), right.get());
        tileBlock.damage = converter->damage();
        tileValid = true;
        return tileBlock;
    }

    // Hands out frames [offset, offset + n) of a block.
    // Goes through the blocks holding frames [start, start + count) of the
    // converted file (which lie within it), handing each stretch to `take`
    // (block, offset in it, frames, frames done before) and counting what
    // happened in it.
    template <typename Take>
    void forEachStretch(juce::int64 start, int count, Take&& take)
    {
        for (int done = 0; done < count;)
        {
            std::shared_ptr<const Block> segmentHeld;
            const Block* block = nullptr;
            if (options.mode == Mode::exact)
            {
                segmentHeld = segment(start / grid.segment);
                block = segmentHeld.get();
            }
            else
            {
                block = &tileAt(start);
            }
            const int offset = (int) (start - block->start);
            const int n = std::min(count - done, block->frames - offset);
            if (n <= 0)
                break;
            take(*block, offset, n, done);
            account(*block, offset, n);
            start += n;
            done += n;
        }
    }

    // Counts the events of frames [offset, offset + n) of a block handed out.
    void account(const Block& block, int offset, int n)
    {
        auto first = std::lower_bound(block.events.begin(), block.events.end(), offset,
                                      [](const Event& e, int o) { return e.offset < o; });
        juce::int64 c = 0, f = 0;
        for (auto e = first; e != block.events.end() && e->offset < offset + n; ++e)
        {
            c += e->clipped;
            f += e->nonFinite;
        }
        clipped += c;
        nonFinite += f;
        if (block.damage.isNotEmpty() && ! failed.load())
        {
            std::lock_guard<std::mutex> l(failureLock);
            if (failure.isEmpty())
                failure = block.damage;
            failed = true;
        }
    }
};

ConvertingSourceReader::ConvertingSourceReader(std::unique_ptr<Impl> i)
    : juce::AudioFormatReader(nullptr, "Converted audio"), impl(std::move(i))
{
    sampleRate = SourceFormat::cdRate;
    bitsPerSample = 16;
    numChannels = 2;
    usesFloatingPointData = false;
    lengthInSamples = impl->grid.length;
}

ConvertingSourceReader::~ConvertingSourceReader() = default;

std::unique_ptr<ConvertingSourceReader> ConvertingSourceReader::open(const juce::File& file,
                                                                     std::unique_ptr<juce::AudioFormatReader> source,
                                                                     const Options& options, juce::String& error)
{
    error = {};
    const auto format = source != nullptr ? SourceFormat::of(*source) : SourceFormat {};
    if (! format.needsConversion() || format.samples <= 0)
    {
        error = "File " + file.getFullPathName() + " is not a source to convert.";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->format = format;
    impl->grid = Grid::of(format);
    impl->options = options;
    if (impl->options.buffers == nullptr)
        impl->options.buffers = makeBuffers();

    // The first converter reads through the reader already open; its
    // resampler is made at the first read, on the reading thread.
    auto first = std::make_unique<Converter>(file, impl->grid, std::move(source));
    if (options.mode == Mode::streaming)
        impl->converter = std::move(first);
    else
        impl->ownConverter = std::move(first);
    impl->tileBlock.allocate(tile);
    return std::unique_ptr<ConvertingSourceReader>(new ConvertingSourceReader(std::move(impl)));
}

bool ConvertingSourceReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (startSampleInFile < 0)
    {
        // Before the start: silence.
        const int gap = (int) std::min<juce::int64>(numSamples, -startSampleInFile);
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill(destChannels[c] + startOffsetInDestBuffer, destChannels[c] + startOffsetInDestBuffer + gap, 0);
        startOffsetInDestBuffer += gap;
        startSampleInFile += gap;
        numSamples -= gap;
    }
    impl->forEachStretch(startSampleInFile, numSamples, [&](const Block& block, int offset, int n, int done) {
        const int16_t* pcm = block.pcm.get() + 2 * offset;
        const int at = startOffsetInDestBuffer + done;
        for (int c = 0; c < std::min(numDestChannels, 2); ++c)
            if (auto* d = destChannels[c])
                for (int i = 0; i < n; ++i)
                    d[at + i] = (int) pcm[2 * i + c] * 65536;
        for (int c = 2; c < numDestChannels; ++c)
            if (auto* d = destChannels[c])
                std::fill(d + at, d + at + n, 0);
    });
    return true;
}

bool ConvertingSourceReader::readInt16LE(juce::int64 start, int frames, void* dest)
{
    if (start < 0 || frames < 0 || start + frames > lengthInSamples)
        return false;
    auto* out = static_cast<int16_t*>(dest);
    impl->forEachStretch(start, frames, [&](const Block& block, int offset, int n, int done) {
        std::copy(block.pcm.get() + 2 * offset, block.pcm.get() + 2 * (offset + n), out + 2 * done);
    });
    return true;
}

const SourceFormat& ConvertingSourceReader::getSourceFormat() const
{
    return impl->format;
}

juce::int64 ConvertingSourceReader::clippedSamples() const
{
    return impl->clipped.load();
}

juce::int64 ConvertingSourceReader::nonFiniteSamples() const
{
    return impl->nonFinite.load();
}

bool ConvertingSourceReader::readFailed() const
{
    return impl->failed.load();
}

juce::String ConvertingSourceReader::failureText() const
{
    std::lock_guard<std::mutex> l(impl->failureLock);
    return impl->failure;
}

juce::int64 ConvertingSourceReader::segmentFrames() const
{
    return impl->grid.segment;
}
