/*
 * Plays a file through a tempo stream built on a decoding stream, with Manager's effects put on
 * the tempo stream before each range play. The decoding stream is held here and must outlive the
 * tempo stream that reads it.
 */
#include "effects/effect_player.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/translation.h"

#include <utility>

namespace engine = zv::engine;

namespace {

// A playable tempo stream on source. On failure frees source, which nobody
// else holds yet, and throws.
engine::Handle CreateTempoStream(engine::Handle source)
{
    const engine::Handle tempo = engine::tempoCreate(source, 0);
    if (tempo != 0)
        return tempo;
    // Read before streamFree, which could replace the engine's last error.
    const int code = engine::lastError();
    engine::streamFree(source);
    throw AppError(Tr("无法为音效试听准备源文件(%s)", std::to_string(code)), code);
}

} // namespace

TEffectPlayer::TEffectPlayer(const std::string& fileName, PostToGui post)
    : TEffectPlayer(fileName, std::move(post), OpenAudioStream(fileName, engine::StreamDecode, true))
{
}

// Taking the source as a parameter lets the one handle reach both CreateTempoStream, for the base,
// and m_source.
TEffectPlayer::TEffectPlayer(const std::string& fileName, PostToGui post, engine::Handle source)
    : TPlayer(fileName, std::move(post), CreateTempoStream(source))
    , m_source(source)
{
    Manager.Channel = Stream();
}

TEffectPlayer::~TEffectPlayer()
{
    // The tempo stream goes first, because it reads from m_source.
    FreeStream();
    engine::streamFree(m_source);
}

void TEffectPlayer::PlayRange(std::uint32_t startMs, std::uint32_t endMs, std::uint32_t fromMs)
{
    Manager.StartMs = startMs;
    Manager.EndMs = endMs;
    Manager.Apply();
    const bool effects = Manager.Enabled;
    // An edge whose fade is active gets no ramp, so the fade alone shapes it.
    PlayRangeRamped(startMs, endMs, fromMs,
        { RampEdges && !(effects && Manager.FadeInOn), RampEdges && !(effects && Manager.FadeOutOn) });
}
