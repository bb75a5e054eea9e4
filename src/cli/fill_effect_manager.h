#pragma once

#include "cli_options.h"
#include "effects/effect_manager.h"

// Fills a manager as the window's effect group does: the master switch first,
// then each effect given. No effect option leaves the manager disabled.
// Throws AppError when the equalizer preset file cannot be read.
void FillEffectManager(TEffectManager& effects, const TEffectOptions& options);
// With normalisation on, measures the segment of source it is to bring to
// its target. Throws AppError when the source cannot be measured.
void MeasureSegmentLoudness(
    TEffectManager& effects, const std::string& source, std::uint32_t startMs, std::uint32_t endMs);
