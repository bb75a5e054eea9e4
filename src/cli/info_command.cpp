/*
 * Prints the info lines: five facts about the source, then the loudness and true peak of the
 * chosen segment.
 */
#include "info_command.h"

#include "engine/engine.h"
#include "loudness_lines.h"
#include "source_facts.h"

#include <iostream>

namespace {

const char* LosslessName(zv::engine::LosslessKind kind)
{
    // The switch has no default, so None and any value not listed fall through to "no".
    switch (kind) {
    case zv::engine::LosslessKind::Mp3:
        return "mp3";
    case zv::engine::LosslessKind::Aac:
        return "aac";
    case zv::engine::LosslessKind::None:
        break;
    }
    return "no";
}

} // namespace

int RunInfo(const TInfoOptions& options)
{
    const TSourceFacts facts = ReadSourceFacts(options.Source);
    std::cout << "length_ms: " << facts.LengthMs << '\n'
              << "rate: " << facts.Rate << '\n'
              << "channels: " << facts.Channels << '\n'
              << "format: " << facts.Format << '\n'
              << "lossless: " << LosslessName(zv::engine::losslessKind(options.Source)) << '\n';
    // The loudness lines are measured over the chosen segment from --start to --end, not over the
    // whole file.
    PrintLoudness(options, std::cout);
    return 0;
}
