#pragma once
// The cutter page's effect preview: plays [start, end] of the source with the
// effect group's settings on the page's EffectPlayer, opened by the first
// preview. While it plays, the cut points and the effect group's master
// switch wait, so the segment and the effects in use cannot go from under it,
// and btnEffectPlay reads "停止".
//
// GUI thread only. The page owns the player, frees it with its source and
// stops the preview when the player ends.

#include "cutter/cut_points.h"

#include <functional>
#include <memory>
#include <optional>

class TEffectGroup;
class TEffectPlayer;

class TEffectPreview {
public:
    // Opens an effect player on the page's source; throws AppError when it
    // cannot.
    using PlayerOpener = std::function<std::unique_ptr<TEffectPlayer>()>;

    // player: the page's EffectPlayer. enablePoints enables or disables the
    // page's cut-point controls; playing hears each start and stop, once
    // btnEffectPlay's caption tells it (the page swaps the button's click).
    TEffectPreview(std::unique_ptr<TEffectPlayer>& player, TEffectGroup& group, PlayerOpener open,
        std::function<void(bool)> enablePoints, std::function<void(bool)> playing);

    // Plays points (in order), normalised from segmentLufs when the group
    // normalises. When no player can be opened, throws with the page usable
    // as it was.
    void Play(const TCutPoints& points, std::optional<double> segmentLufs);
    // Pauses the player if it plays, removes its range's end sync and gives
    // the page back.
    void Stop();
    // Stops and frees the player, errors swallowed: the source it plays is
    // going. The next preview opens a player on the page's source again.
    void FreePlayer();

private:
    void Lock(bool locked);

    std::unique_ptr<TEffectPlayer>& m_player;
    TEffectGroup& m_group;
    PlayerOpener m_open;
    std::function<void(bool)> m_enablePoints;
    std::function<void(bool)> m_playing;
};
