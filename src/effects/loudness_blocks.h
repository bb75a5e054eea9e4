#pragma once
// The loudness of a stretch of sound kept as EBU R128's gating blocks, so
// that any part of it can be measured again without decoding: the mean
// K-weighted energy (summed over the channels) of each 400 ms block, one
// block every 100 ms, and the true peak of each 100 ms step. A part's
// integrated loudness is then the standard's gated mean over the blocks that
// lie inside it (absolute gate -70 LUFS, relative gate -10 LU).
//
// A plain value: filled by ScanLoudness, read by anyone holding a copy.

#include <cstdint>
#include <optional>
#include <vector>

struct TLoudness {
    // Integrated, LUFS; none for a part shorter than one block or silent
    // below the absolute gate.
    std::optional<double> Lufs;
    // dBTP; none for a part without a sample above silence.
    std::optional<double> TruePeakDb;
};

struct TLoudnessBlocks {
    static constexpr std::uint32_t StepMs = 100;
    static constexpr std::uint32_t BlockMs = 400;

    // Where the blocks start on the file's time line.
    std::uint32_t OriginMs = 0;
    // Block i covers OriginMs + i * StepMs for BlockMs.
    std::vector<double> Energies;
    // Step i covers OriginMs + i * StepMs for StepMs: its linear true peak.
    std::vector<float> StepPeaks;

    // The part [startMs, endMs] of the time line: the blocks wholly inside
    // it, and the peaks of the steps it touches (so a loud step next to the
    // part counts when the part begins or ends within it).
    TLoudness Measure(std::uint32_t startMs, std::uint32_t endMs) const;
    // Everything the blocks cover.
    TLoudness Whole() const;
};

// The standard's gated integrated loudness of the blocks' energies.
std::optional<double> GatedLoudness(const double* energies, std::size_t count);
// Loudness units of a mean block energy, and back.
double EnergyToLufs(double energy);
double LufsToEnergy(double lufs);
