#pragma once
// Measures the loudness of a file, or of a part of it, in one decode: EBU
// R128's blocks (see loudness_blocks.h) from libebur128's K-weighting and
// its 4x oversampled true peak. Runs on the calling thread, which it keeps
// for as long as the decode takes; any thread.

#include "effects/loudness_blocks.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct TLoudnessScan {
    TLoudnessBlocks Blocks;
    // libebur128's own integrated loudness of everything scanned, which the
    // blocks' gated mean reproduces.
    std::optional<double> LibraryLufs;
};

// What a scan measures: the true peak costs more than the loudness, and
// normalising needs only the loudness (the peaks then read 0).
enum class TScanPeaks { Measured, Skipped };

// The part from startMs to endMs (to the end of the file when endMs is
// none). None when the file cannot be opened or read, or when cancel became
// true.
std::optional<TLoudnessScan> ScanLoudness(const std::string& path, std::uint32_t startMs,
    std::optional<std::uint32_t> endMs, const std::atomic<bool>* cancel = nullptr,
    TScanPeaks peaks = TScanPeaks::Measured);
