#pragma once
// The cut points on the cutter page: edtStartPoint and edtEndPoint hold them
// as time texts, the one record of them; sliders 1 and 2 of trackBarSource
// only picture them. A typed point moves its slider while it keeps the points
// in order, a dragged slider writes its point, the spin buttons and the point
// buttons set them. A typed point is committed by Enter or by leaving its
// edit: its blanks filled, kept within the source, and refused (with the
// order message, the edit back at its last accepted point) when out of order.
//
// GUI thread only. The page owns the controls and hands their events here;
// each call names the point by its edit.

#include "controls/slider_number.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QLineEdit;
class TMultiSliderTrackbar;
class TPlayer;
class TSpinButton;

class TCutPointEdits {
public:
    // source: the page's SourcePlayer, whose length bounds the end point and
    // the spin buttons' steps, and whose position the point buttons take.
    TCutPointEdits(const std::unique_ptr<TPlayer>& source, QLineEdit& edtStartPoint, QLineEdit& edtEndPoint,
        TMultiSliderTrackbar& trackBarSource);

    // Both points; throws AppError when a text does not parse (a blank
    // left in it).
    std::pair<std::uint32_t, std::uint32_t> Read() const;
    void Set(QLineEdit* edit, std::uint32_t ms);
    // The edits' mask with as many minute digits as the longest time they
    // can be given needs. A mask that changes clears both texts.
    void FitMask(std::uint32_t longestMs);

    // The source's play position.
    void TakePosition(QLineEdit* edit);
    // Releases spin's half when the text does not parse: the error report is
    // modal, and the half must not repeat behind it.
    void Step(QLineEdit* edit, TSpinButton* spin, bool up);
    // The edit's slider to its point, unless a range slider is being dragged
    // (the text came from there), or the text is still being typed: not
    // parsing, or out of order with the other point. A point the program
    // wrote becomes the edit's accepted one.
    void MoveSlider(QLineEdit* edit, TSliderNumber slider);
    // Both points as the markers picture them: none while a typed text does
    // not parse or puts the points out of order (see MoveSlider).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> Pictured() const;
    // The edit to its slider while a range slider is being dragged.
    void FollowSlider(QLineEdit* edit, TSliderNumber slider);
    // The edit's text committed (CommitPointMs); Enter and leaving the edit.
    void Commit(QLineEdit* edit);
    // The point dragged on the waveform to ms, kept by DragPointMs.
    void Drag(QLineEdit* edit, std::uint32_t ms);

private:
    bool RangeSliderDragging() const;
    // A time text with its minutes padded to the mask's digits.
    QString FitToMask(const std::string& timeText) const;

    // The point edit's accepted value: the last one the program wrote or a
    // commit accepted; 0 for the start, 1 for the end.
    std::uint32_t& Accepted(const QLineEdit* edit);

    const std::unique_ptr<TPlayer>& m_source;
    QLineEdit& m_start; // edtStartPoint
    QLineEdit& m_end; // edtEndPoint
    TMultiSliderTrackbar& m_bar; // trackBarSource
    int m_minuteDigits = 2;
    std::array<std::uint32_t, 2> m_accepted {};
};
