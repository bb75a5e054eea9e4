#pragma once
// Where a preview plays, shown while it plays: the play line on the waveform
// and the time in lbCurrentTime, on a timer of its own. Once the preview has
// stopped, however it stopped, the waveform and the label show the source's
// play position again.
//
// GUI thread only. The page owns the players; Start is handed a way to find
// the preview's player, so a player freed meanwhile is never touched.

#include <QTimer>
#include <cstdint>
#include <functional>

class QLabel;
class TPlayer;
class TWaveformView;

class TPreviewPlayLine {
public:
    // The preview's player, or none once it is freed.
    using PlayerFinder = std::function<const TPlayer*()>;

    // timerMain: whole-file playback's timer, which would write the source's
    // position into the label meanwhile. showSource puts the source's
    // position back in the label.
    TPreviewPlayLine(
        TWaveformView& wave, QLabel& lbCurrentTime, QTimer& timerMain, std::function<void()> showSource);

    // A preview started on the player find gives; nothing unless it plays.
    // Its position (on the source's time line, also at a changed tempo)
    // shows from now on.
    void Start(PlayerFinder find);

private:
    void Tick();

    TWaveformView& m_wave;
    QLabel& m_label;
    QTimer& m_timerMain;
    std::function<void()> m_showSource;
    PlayerFinder m_find;
    QTimer m_timer;
};
