/*
 * Computes EBU R128 gated loudness over stored block energies, and picks out the step peaks, for
 * any part of the time line. Measure maps a part to the blocks wholly inside it and the steps it
 * touches, then hands the blocks to GatedLoudness and takes the highest peak. Whole does the same
 * over everything stored.
 */
#include "effects/loudness_blocks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double AbsoluteGateLufs = -70.0;
constexpr double RelativeGateLu = -10.0;

std::optional<double> PeakDb(float peak)
{
    if (peak <= 0.0f)
        return std::nullopt;
    // A linear peak of 1.0 gives 0 dBTP, and 0.5 gives about -6.02. Zero, as when peaks were
    // skipped, gives none.
    return 20.0 * std::log10(static_cast<double>(peak));
}

} // namespace

double EnergyToLufs(double energy)
{
    return -0.691 + 10.0 * std::log10(energy);
}

double LufsToEnergy(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

std::optional<double> GatedLoudness(const double* energies, std::size_t count)
{
    const double absoluteGate = LufsToEnergy(AbsoluteGateLufs);
    double sum = 0.0;
    std::size_t above = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (energies[i] >= absoluteGate) {
            sum += energies[i];
            ++above;
        }
    }
    if (above == 0)
        return std::nullopt;
    // The relative gate sits 10 LU below the mean energy of the blocks that passed the absolute
    // gate: 10^(-10/10) is a factor of 0.1.
    const double relativeGate = sum / static_cast<double>(above) * std::pow(10.0, RelativeGateLu / 10.0);
    const double gate = std::max(absoluteGate, relativeGate);
    sum = 0.0;
    above = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (energies[i] >= gate) {
            sum += energies[i];
            ++above;
        }
    }
    if (above == 0)
        return std::nullopt;
    return EnergyToLufs(sum / static_cast<double>(above));
}

TLoudness TLoudnessBlocks::Measure(std::uint32_t startMs, std::uint32_t endMs) const
{
    TLoudness result;
    if (endMs <= startMs || endMs <= OriginMs)
        return result;
    // A start before OriginMs counts from the first block.
    const std::uint32_t from = std::max(startMs, OriginMs) - OriginMs;
    const std::uint32_t to = endMs - OriginMs;

    // firstBlock rounds up, and endBlock counts the blocks that end at or before to. With OriginMs
    // 0, the part 250..1000 gives blocks 3 to 6, which are 300..700 through 600..1000.
    const std::size_t firstBlock = (from + StepMs - 1) / StepMs;
    if (to >= BlockMs) {
        const std::size_t endBlock = std::min<std::size_t>((to - BlockMs) / StepMs + 1, Energies.size());
        if (endBlock > firstBlock)
            result.Lufs = GatedLoudness(Energies.data() + firstBlock, endBlock - firstBlock);
    }

    // Steps round outwards: the same part takes steps 2 to 9, which are 200..300 through
    // 900..1000.
    const std::size_t firstStep = from / StepMs;
    const std::size_t endStep = std::min<std::size_t>((to + StepMs - 1) / StepMs, StepPeaks.size());
    if (endStep > firstStep) {
        const auto begin = StepPeaks.begin() + static_cast<std::ptrdiff_t>(firstStep);
        result.TruePeakDb
            = PeakDb(*std::max_element(begin, StepPeaks.begin() + static_cast<std::ptrdiff_t>(endStep)));
    }
    return result;
}

TLoudness TLoudnessBlocks::Whole() const
{
    TLoudness result;
    result.Lufs = GatedLoudness(Energies.data(), Energies.size());
    if (!StepPeaks.empty())
        result.TruePeakDb = PeakDb(*std::max_element(StepPeaks.begin(), StepPeaks.end()));
    return result;
}
