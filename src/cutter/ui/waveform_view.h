#pragma once
// The waveform of the cutter page's source, drawn on the scale of the track
// bar it is aligned with (same x and width in the same parent): the peaks as
// they arrive, the range between sliders 1 and 2 shaded, the play position
// where the main slider stands. It repaints whenever the track bar does. A
// left click asks for the play position at the slot pixel under it.
// GUI thread only.

#include "cutter/waveform_peaks.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class TMultiSliderTrackbar;

class TWaveformView : public QWidget {
    Q_OBJECT

public:
    TWaveformView(TMultiSliderTrackbar& trackBar, QWidget* parent);

    // The peaks of the source, lengthMs long; nullptr when there is none.
    // The view owns them, so they go with the source or the view.
    void SetPeaks(std::unique_ptr<TWaveformPeaks> peaks, std::uint32_t lengthMs);
    const TWaveformPeaks* Peaks() const { return m_peaks.get(); }

signals:
    // A pixel of the track bar's slot, within [0, SlotWidth - 1] as a drag
    // reaches.
    void Clicked(int slotPixel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // x of slot pixel 0 in this widget.
    int SlotLeft() const;

    TMultiSliderTrackbar& m_trackBar;
    std::unique_ptr<TWaveformPeaks> m_peaks;
    std::uint32_t m_lengthMs = 0;
};
