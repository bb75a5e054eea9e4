#pragma once
// Cutting in source quality: the source's own coded frames copied, nothing
// decoded or encoded again. Only an MP3 cut to an MP3 or an AAC cut to an
// M4R, and only with no effect that changes the samples.

#include "effects/effect_manager.h"
#include "jobs/output_format.h"

#include <optional>
#include <string>

// Why a cut of source to format in source quality cannot be made with these
// effects, in the user's language; nothing when it can. Reads the start of
// the source (cheap: no scan, no decoding).
std::optional<std::string> SourceQualityObstacle(
    const std::string& source, TOutputFormat format, const TEffectManager& effects);
