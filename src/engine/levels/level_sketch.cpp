#include "engine/levels/level_sketch.h"

#include "engine/levels/level_collector.h"

#include <algorithm>
#include <vector>

namespace zv::engine {
namespace {

// An MP3 of more frames than this (about ten minutes at 44.1 kHz) has its
// levels sketched rather than decoded in full: it bounds their time.
constexpr std::size_t LevelsDecodeBudget = 24000;
// Frames decoded before a sketched run and not measured: the bit reservoir
// and the filter bank reach back into them.
constexpr std::size_t LevelsPrerollFrames = 2;
// Frames a sketched run measures, at least.
constexpr std::int64_t LevelsRunFrames = 12;
constexpr std::size_t LevelsBlockFrames = 4096;

bool decodeLevels(FileStream& stream, LevelCollector& levels)
{
    if (!stream.seekFrames(0))
        return false;
    const int channels = stream.info().channels;
    std::vector<std::int16_t> block(LevelsBlockFrames * static_cast<std::size_t>(channels));
    for (;;) {
        const std::int64_t from = stream.positionFrames();
        const std::int64_t got = stream.readFrames(block.data(), LevelsBlockFrames);
        if (got < 0)
            return false;
        if (got == 0) {
            levels.finish();
            return true;
        }
        levels.take(from, block.data(), got, channels);
        if (!levels.complete(levels.spanOf(stream.positionFrames())))
            return true;
    }
}

// A run of frames from the middle of each group of spans, after a preroll,
// stands for the group: together the runs stay within the decode budget.
// Runs shorter than a few frames would catch a beat or miss it, so with
// many spans a group holds several.
bool sketchMp3Levels(FileStream& stream, LevelCollector& levels)
{
    const auto frames = static_cast<std::int64_t>(stream.indexedFrames());
    const auto spans = static_cast<std::int64_t>(levels.spans());
    const auto budget = static_cast<std::int64_t>(LevelsDecodeBudget);
    const auto preroll = static_cast<std::int64_t>(LevelsPrerollFrames);
    const std::int64_t run = std::max(LevelsRunFrames, budget / spans - preroll);
    const std::int64_t groups = std::clamp<std::int64_t>(budget / (run + preroll), 1, spans);
    for (std::int64_t group = 0; group < groups; ++group) {
        const std::int64_t firstSpan = group * spans / groups;
        const std::int64_t endSpan = (group + 1) * spans / groups;
        const std::int64_t first = firstSpan * frames / spans;
        const std::int64_t count = endSpan * frames / spans - first;
        const std::int64_t measured = std::min(count, run);
        const auto span = static_cast<std::size_t>(firstSpan);
        const bool decoded = stream.decodeIndexedRun(first + (count - measured) / 2, measured, preroll,
            [&](const std::int16_t* pcm, std::int64_t pcmFrames, int channels) {
                levels.takeInto(span, pcm, pcmFrames, channels);
            });
        if (!decoded)
            return false;
        levels.spread(span, static_cast<std::size_t>(endSpan));
        if (!levels.complete(static_cast<std::size_t>(endSpan)))
            return true;
    }
    levels.finish();
    return true;
}

} // namespace

bool sketchLevels(FileStream& stream, std::size_t spans, const LevelsCallback& deliver)
{
    LevelCollector levels(spans, stream.lengthFrames(), deliver);
    const bool sketch = stream.indexedFrames() > LevelsDecodeBudget;
    const bool done = sketch ? sketchMp3Levels(stream, levels) : decodeLevels(stream, levels);
    return stream.restart() && done;
}

} // namespace zv::engine
