/*
 * Turns the shared effect options into an effect manager's settings. FillEffectManager must run
 * first, because MeasureSegmentLoudness reads the Enabled and NormaliseOn switches it sets before
 * scanning the segment.
 */
#include "fill_effect_manager.h"

#include "base/app_error.h"
#include "base/translation.h"
#include "effects/eq_preset_manager.h"
#include "effects/loudness_scan.h"

#include <array>
#include <optional>

namespace {

// Copies the preset's first ten bands into floats; a preset that cannot be loaded throws an error
// naming the file.
std::array<float, 10> ReadPresetBands(const std::string& file)
{
    TEqPreset preset;
    if (!TEqPresetManager::LoadPreset(file, preset))
        throw AppError(Tr("均衡器预设文件打开失败：%s", file));
    std::array<float, 10> bands {};
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i] = static_cast<float>(preset.Bands[i]);
    return bands;
}

} // namespace

void FillEffectManager(TEffectManager& effects, const TEffectOptions& options)
{
    if (!options.HasEffects())
        return;
    effects.SetEnabled(true);
    if (options.GainDb) {
        effects.SetGainOn(true);
        effects.SetGain(*options.GainDb);
    }
    if (options.LoudnessLufs) {
        effects.NormaliseOn = true;
        effects.TargetLufs = *options.LoudnessLufs;
    }
    // This runs whenever any effect is given, so the limiter is on unless --no-limit, even with
    // only a tempo change.
    effects.LimitOn = !options.NoLimit;
    if (options.TempoPercent) {
        effects.SetTempoOn(true);
        effects.SetTempo(*options.TempoPercent);
    }
    if (options.FadeInMs) {
        effects.SetFadeInOn(true);
        effects.SetFadeInMs(*options.FadeInMs);
    }
    if (options.FadeOutMs) {
        effects.SetFadeOutOn(true);
        effects.SetFadeOutMs(*options.FadeOutMs);
    }
    // A preset file takes precedence over --eq; when both are given, the --eq bands are ignored.
    const std::optional<std::array<float, 10>> bands
        = options.EqPresetFile.empty() ? options.EqBands : ReadPresetBands(options.EqPresetFile);
    if (bands) {
        effects.SetEqOn(true);
        for (std::size_t i = 0; i < bands->size(); ++i)
            effects.SetBandGain(static_cast<int>(i), false, (*bands)[i]);
    }
}

void MeasureSegmentLoudness(
    TEffectManager& effects, const std::string& source, std::uint32_t startMs, std::uint32_t endMs)
{
    // No file is read unless the manager is enabled and normalisation is on.
    if (!effects.Enabled || !effects.NormaliseOn)
        return;
    const std::optional<TLoudnessScan> scan
        = ScanLoudness(source, startMs, endMs, nullptr, TScanPeaks::Skipped);
    if (!scan)
        throw AppError(Tr("无法测量源文件的响度：%s", source));
    effects.SegmentLufs = scan->Blocks.Whole().Lufs;
}
