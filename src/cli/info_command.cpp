#include "info_command.h"

#include "engine/engine.h"
#include "source_facts.h"

#include <iostream>

namespace {

const char* LosslessName(zv::engine::LosslessKind kind)
{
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

int RunInfo(const std::string& source)
{
    const TSourceFacts facts = ReadSourceFacts(source);
    std::cout << "length_ms: " << facts.LengthMs << '\n'
              << "rate: " << facts.Rate << '\n'
              << "channels: " << facts.Channels << '\n'
              << "format: " << facts.Format << '\n'
              << "lossless: " << LosslessName(zv::engine::losslessKind(source)) << '\n';
    return 0;
}
