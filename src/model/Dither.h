#pragma once

#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

// Word-length reduction of floating-point audio to 16 or 20 bits with
// optional dither and error-feedback noise shaping, and the exact conversion
// of the result to 16-bit integers.
//
// Each caller (the DDP writer, the burner, the player) owns one Dither: its
// error feedback and its random source are its own, so callers on different
// threads never share state. The random source is a seeded generator without
// locks or allocation; reset() restarts it from its seed, so the same audio
// rendered twice after a reset comes out byte-identical.
class Dither
{
public:
    static constexpr uint64_t defaultSeed = 0x5A2F1C3B7D9E4061ull;

    explicit Dither(uint64_t seed = defaultSeed) noexcept;

    // Requantises channels 0 and 1 of the buffer in place (at least two
    // channels). dither: 0 none, 1 triangular, 2 or more high-pass triangular;
    // shaping: 0 none, 1..3 the noise-shaping filters; wordLength: 1 = 16 bits,
    // 2 = 20 bits, anything else no reduction. A block whose samples already
    // lie on the target grid (a 16-bit source, digital silence) is left as it
    // is when no shaped error is pending.
    void apply(juce::AudioBuffer<float>& buffer, int dither, int shaping, int wordLength) noexcept;

    // apply(buffer, dither, 0, 1) on the first numSamples frames followed by
    // toInt16LE of the result, in one pass: the same bytes and the same state
    // as those two calls, but the buffer itself is left as it is.
    void applyToInt16LE(const juce::AudioBuffer<float>& buffer, int numSamples, int dither, void* dest) noexcept;

    // applyToInt16LE for interleaved 24-bit little-endian stereo frames as a
    // WAV file stores them, without the detour through floats: each sample v
    // is the float v x 2^-23, exactly, so the bytes and the state are the same.
    void applyToInt16LEFrom24(const uint8_t* frames, int numSamples, int dither, void* dest) noexcept;

    // Triangular dither to 16 bits of n frames (1 to 1024) of a stream whose
    // draws are numbered by frame: the frame at position `frame` of the
    // stream gets the draw that frame number frame + 1 after reset() gets
    // from applyToInt16LE when nothing before it was skipped, so any stretch
    // of the stream comes out the same however it is read. A tile whose
    // samples all lie on the 16-bit grid passes unchanged. Writes
    // interleaved 16-bit little-endian stereo into dest; left may be right
    // (a mono source on both sides, each side with its own dither). Reads
    // only the seed.
    void applyToInt16LEAt(const float* left, const float* right, int n, uint64_t frame, void* dest) const noexcept;

    // Clears the error feedback and the last random values and restarts the
    // random source from its seed.
    void reset() noexcept;

    // A float sample to 16 bits: the nearest step of 2^-15, limited to the
    // 16-bit range. Exact for every value on the 16-bit grid (unlike JUCE's
    // writers, which land one step low for part of the positive range).
    static int16_t toInt16(float sample) noexcept;

    // Writes numSamples frames from `start` as interleaved 16-bit little-endian
    // stereo (4 bytes a frame) into dest. A one-channel buffer gives both sides.
    static void toInt16LE(const juce::AudioBuffer<float>& buffer, int start, int numSamples, void* dest) noexcept;

private:
    static constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;
    // splitmix64's output function.
    static inline uint64_t mix(uint64_t z) noexcept
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t nextRandom() noexcept;
    // The dither of n frames (at most 1024, filling 1024 entries) for each
    // channel (zero for dither 0), drawn in the order of the per-sample loop.
    void drawDither(int dither, int32_t mask, int n, int32_t* left, int32_t* right) noexcept;
    // apply() without noise shaping, channel by channel.
    void applyUnshaped(float* const* channel, int n, int dither, int32_t mask) noexcept;

    uint64_t seed;
    uint64_t randomState;
    int lastError[2] {};
    double history[2][9] {};
    int lastRandom[2] {};
};

// The shared entry points of the word-length reduction, each on the caller's own state.
void applyDither(juce::AudioBuffer<float>* buffer, int dither, int shaping, int wordLength, Dither& state) noexcept;
void resetDither(Dither& state) noexcept;
