/*
 * Decides whether a cut can copy the source's coded frames. Any active sample-changing effect
 * blocks it, and the output format must match the source's kind: MP3 to MP3, AAC to M4R.
 */
#include "cutter/source_quality.h"

#include "base/translation.h"
#include "engine/engine.h"

namespace ze = zv::engine;

std::optional<std::string> SourceQualityObstacle(
    const std::string& source, TOutputFormat format, const TEffectManager& effects)
{
    // Effects count only while the master switch Enabled is on; with it off, any flags left set
    // pass.
    if (effects.Enabled
        && (effects.GainOn || effects.TempoOn || effects.FadeInOn || effects.FadeOutOn || effects.EqOn))
        return Tr("原始音质不重新编码，不能同时使用音效（增益、变速、淡入淡出、均衡器）");
    const ze::LosslessKind kind = ze::losslessKind(source);
    if (format == TOutputFormat::Mp3 && kind != ze::LosslessKind::Mp3)
        return Tr("只有 MP3 源文件才能以原始音质剪切为 MP3");
    if (format == TOutputFormat::M4r && kind != ze::LosslessKind::Aac)
        return Tr("只有 AAC 源文件（M4A、M4R、AAC）才能以原始音质剪切为 M4R");
    return std::nullopt;
}
