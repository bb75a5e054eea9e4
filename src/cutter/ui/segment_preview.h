#pragma once
// The cutter page's segment preview: plays [start, end] of the source on the
// page's SegmentPlayer and shows the progress through the segment in the 30
// steps of trackBarSeg's thumb. Pressing or dragging the thumb picks where in
// the segment the next preview starts or, while one plays, where it jumps to
// on release. btnSegPlay's caption tells whether it plays; timerSeg's ticks
// move the thumb.
//
// GUI thread only. The page owns the player and the controls and hands their
// events here.

#include "cutter/cut_points.h"

#include <cstdint>
#include <functional>
#include <memory>

class QPushButton;
class QSlider;
class QTimer;
class TPlayer;

class TSegmentPreview {
public:
    // The cut points as their edits hold them now; throws AppError while
    // one is typed with blanks left.
    using PointsReader = std::function<TCutPoints()>;

    // player: the page's SegmentPlayer, which the page opens and frees with
    // its source; none while there is no source.
    TSegmentPreview(const std::unique_ptr<TPlayer>& player, QSlider& trackBarSeg, QPushButton& btnSegPlay,
        QTimer& timerSeg, PointsReader readPoints);

    // Plays points (in order) from the thumb's step of them; a thumb at its
    // last step only goes back to 0.
    void Play(const TCutPoints& points);
    // Pauses a playing preview, puts the caption and the thumb back and
    // removes the range's end sync; nothing unless one plays.
    void Stop();
    // timerSeg's tick: the thumb at the player's progress through its range.
    void ShowProgress();

    // The thumb under the mouse at x, in trackBarSeg's pixels. A press stops
    // the thumb following the sound; the release jumps the playing preview
    // to the thumb's step (reading the points anew), or stops it when the
    // step lies at or beyond the range's end.
    void PressThumb(double x);
    void DragThumb(double x, bool leftDown);
    void ReleaseThumb();

private:
    // Where between points the thumb's step lies, truncated.
    std::uint32_t ThumbMs(const TCutPoints& points) const;
    void PlaceThumb(double x);

    const std::unique_ptr<TPlayer>& m_player;
    QSlider& m_thumb; // trackBarSeg
    QPushButton& m_button; // btnSegPlay
    QTimer& m_timer; // timerSeg
    PointsReader m_readPoints;
    // Between a press on the thumb and its release.
    bool m_dragging = false;
};
