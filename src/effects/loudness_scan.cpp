/*
 * Decodes a file, or a part of it, step by step and feeds each 100 ms of interleaved 16-bit
 * samples to libebur128. For each step it records the highest true peak over all channels. From
 * the fourth step on, it also records the momentary loudness of the block that step completes. A
 * read error, a failed library call or cancel ends the scan with nothing. The end of the file or
 * of the part ends it with what was gathered.
 */
#include "effects/loudness_scan.h"

#include "base/stream_guard.h"
#include "engine/engine.h"

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ze = zv::engine;

namespace {

struct EburFree {
    // ebur128_destroy takes the pointer's address and frees the state.
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using EburState = std::unique_ptr<ebur128_state, EburFree>;

// Fills the chunk as far as the stream goes; the bytes read, or -1 when
// reading failed.
std::int64_t ReadChunk(ze::Handle stream, std::vector<std::int16_t>& chunk, std::uint64_t limit)
{
    // The count is in bytes, not samples, and never goes past what is left of the part.
    const std::uint64_t want = std::min<std::uint64_t>(chunk.size() * 2, limit);
    std::uint64_t done = 0;
    auto* bytes = reinterpret_cast<char*>(chunk.data());
    while (done < want) {
        const std::int64_t got
            = ze::channelGetData(stream, bytes + done, static_cast<std::uint32_t>(want - done));
        if (got < 0)
            return ze::lastError() == ze::Ended ? static_cast<std::int64_t>(done) : -1;
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

} // namespace

std::optional<TLoudnessScan> ScanLoudness(const std::string& path, std::uint32_t startMs,
    std::optional<std::uint32_t> endMs, const std::atomic<bool>* cancel, TScanPeaks peaks)
{
    // Exact seeking costs an index at open; the whole file needs none.
    const std::uint32_t flags = ze::StreamDecode | (startMs > 0 ? ze::StreamPrescan : 0);
    const StreamGuard stream(ze::streamCreateFile(path, flags));
    ze::ChannelInfo info;
    if (!stream.get() || !ze::channelGetInfo(stream.get(), info) || info.channels <= 0 || info.rate <= 0)
        return std::nullopt;
    const auto channels = static_cast<unsigned>(info.channels);
    const bool truePeak = peaks == TScanPeaks::Measured;
    // Without Measured only the integrated loudness is set up, so the peak loop below does nothing
    // and every step peak reads 0.
    const EburState state(ebur128_init(channels, static_cast<unsigned long>(info.rate),
        truePeak ? EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I));
    if (!state)
        return std::nullopt;

    const std::uint64_t startByte = ze::channelSeconds2Bytes(stream.get(), startMs / 1000.0);
    if (startByte == ze::NoPosition || !ze::channelSetPosition(stream.get(), startByte))
        return std::nullopt;
    // With no end, it reads as many bytes as the stream gives.
    std::uint64_t left = ~std::uint64_t { 0 };
    if (endMs) {
        const std::uint64_t endByte = ze::channelSeconds2Bytes(stream.get(), *endMs / 1000.0);
        if (endByte == ze::NoPosition)
            return std::nullopt;
        // An end at or before the start leaves nothing to read, so the blocks stay empty.
        left = endByte > startByte ? endByte - startByte : 0;
    }

    // libebur128's own 100 ms, so that its momentary loudness after each
    // step is exactly the gating block that ends there.
    const std::size_t stepFrames = (static_cast<std::size_t>(info.rate) + 5) / 10;
    // 44100 Hz gives 4410 frames per step and 22050 Hz gives 2205. The chunk holds one step of
    // interleaved samples.
    std::vector<std::int16_t> chunk(stepFrames * channels);
    TLoudnessScan scan;
    scan.Blocks.OriginMs = startMs;
    constexpr std::size_t StepsPerBlock = TLoudnessBlocks::BlockMs / TLoudnessBlocks::StepMs;
    std::size_t steps = 0;
    while (left > 0) {
        // Checked once per step.
        if (cancel && *cancel)
            return std::nullopt;
        const std::int64_t got = ReadChunk(stream.get(), chunk, left);
        if (got < 0)
            return std::nullopt;
        // The bytes of a partial frame are dropped here but still counted off left.
        const std::size_t frames = static_cast<std::size_t>(got) / (2 * channels);
        if (frames == 0)
            break;
        left -= static_cast<std::uint64_t>(got);
        if (ebur128_add_frames_short(state.get(), chunk.data(), frames) != EBUR128_SUCCESS)
            return std::nullopt;
        double peak = 0.0;
        for (unsigned c = 0; truePeak && c < channels; ++c) {
            double channelPeak = 0.0;
            if (ebur128_prev_true_peak(state.get(), c, &channelPeak) == EBUR128_SUCCESS)
                peak = std::max(peak, channelPeak);
        }
        scan.Blocks.StepPeaks.push_back(static_cast<float>(peak));
        // A short read is the last step: it adds its peak but no block.
        if (frames < stepFrames)
            break;
        // The fourth step completes block 0 (0..400 ms), and every step after it completes the
        // next block.
        if (++steps >= StepsPerBlock) {
            double lufs = 0.0;
            if (ebur128_loudness_momentary(state.get(), &lufs) != EBUR128_SUCCESS)
                return std::nullopt;
            // Silence gives a momentary loudness of minus infinity. It is stored as energy 0,
            // which falls below the absolute gate.
            scan.Blocks.Energies.push_back(std::isfinite(lufs) ? LufsToEnergy(lufs) : 0.0);
        }
    }
    double global = 0.0;
    if (ebur128_loudness_global(state.get(), &global) == EBUR128_SUCCESS && std::isfinite(global))
        scan.LibraryLufs = global;
    return scan;
}
