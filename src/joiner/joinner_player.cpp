/*
 * Plays the join mix live. Play rebuilds the mixer, hooks its end sync to OnEnd and starts the
 * first file, whose syncs bring in the rest; Stop and the destructor free the mix.
 */
#include "joiner/joinner_player.h"

namespace ze = zv::engine;

TJoinnerPlayer::~TJoinnerPlayer()
{
    FreeMixer();
}

void TJoinnerPlayer::Play()
{
    if (Files.empty())
        return;
    Playing = true;
    // The old mix is freed first, so its sources and end sync cannot outlive the new one.
    FreeMixer();
    TakeSourceError();
    Mixer = ze::mixerCreate(MixRate, 2, ze::MixerEndWhenEmpty);
    ze::channelSetSync(Mixer, ze::SyncType::End, 0, [this](ze::Handle, ze::Handle) {
        if (OnEnd)
            OnEnd();
    });
    try {
        AddSource(0, false, false);
    } catch (...) {
        Playing = false;
        FreeMixer();
        throw;
    }
    ze::channelPlay(Mixer, true);
}

void TJoinnerPlayer::Stop()
{
    Playing = false;
    FreeMixer();
}

double TJoinnerPlayer::PositionSeconds() const
{
    const std::uint64_t bytes = Mixer ? ze::channelGetPosition(Mixer) : ze::NoPosition;
    // For example, 352800 bytes divided by 176400 bytes per second gives 2 s.
    return bytes == ze::NoPosition ? 0 : static_cast<double>(bytes) / (MixRate * MixBytesPerFrame);
}
