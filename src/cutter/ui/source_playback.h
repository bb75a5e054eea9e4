#pragma once
// Whole-file playback on the cutter page: plays and pauses the page's
// SourcePlayer, shows its position on the main slider of trackBarSource and
// in lbCurrentTime while timerMain runs, and seeks where the user releases
// the main slider. btnSourcePlay shows a play image (0) or a pause image (1).
//
// GUI thread only. The page owns the player and the controls and hands their
// events here.

#include <cstdint>
#include <memory>

class QLabel;
class QTimer;
class QToolButton;
class TMultiSliderTrackbar;
class TPlayer;

class TSourcePlayback {
public:
    // player: the page's SourcePlayer, which the page opens and frees with
    // its source; none while there is no source.
    TSourcePlayback(const std::unique_ptr<TPlayer>& player, TMultiSliderTrackbar& trackBarSource,
        QToolButton& btnSourcePlay, QLabel& lbCurrentTime, QTimer& timerMain);

    // From where the player stands; nothing while it plays.
    void Play();
    // The label then shows the very millisecond the point buttons take next.
    void Pause();
    // Pauses, rewinds and puts the main slider at the left end; the label
    // stays as it was.
    void Rewind();
    // The player reached the end of the file.
    void Ended();
    // timerMain's tick.
    void ShowPlayerPosition();
    // Moves the position by deltaMs within the file, playing or not; not
    // while the main slider is held or the track bar is disabled.
    void MoveBy(int deltaMs);
    // The position to ms, playing or not; not while the main slider is held
    // or the track bar is disabled.
    void SeekTo(std::uint32_t ms);
    // The main slider back on the player's position after the slot changed
    // its width; not while it is held.
    void PlaceSlider();
    // A click at slot pixel (on the fitted waveform): as a drag of the main
    // slider there and its release.
    void ClickSlot(int pixel);

    // The main slider held by the user: the label follows it, the sound
    // plays on, and the release seeks there.
    void PressSlider();
    void DragSlider();
    void ReleaseSlider();

    void SetPlayImage(int index);

private:
    void ShowPosition(std::uint32_t ms);
    // The time the main slider stands for now.
    std::uint32_t SliderMs() const;

    const std::unique_ptr<TPlayer>& m_player;
    TMultiSliderTrackbar& m_bar; // trackBarSource
    QToolButton& m_button; // btnSourcePlay
    QLabel& m_label; // lbCurrentTime
    QTimer& m_timer; // timerMain
    // Between a press on the main slider and its release.
    bool m_dragging = false;
};
