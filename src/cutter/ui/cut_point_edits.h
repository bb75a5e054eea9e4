#pragma once
// The cut points on the cutter page, held here as a TCutPoints: edtStartPoint
// and edtEndPoint show them as time texts, sliders 1 and 2 of trackBarSource
// picture them. The edits take any text; a point follows its edit's text
// whenever that reads as a time (TypedTimeToMs), typed or written. The point
// buttons, the spin buttons, a dragged slider and a dragged waveform handle
// write it by the rules of TCutPoints. A typed point is committed by Enter or
// by leaving its edit: shown as the program writes times, kept within the
// source, and refused when it does not read or is out of order (the edit back
// at its last accepted point, the refusal handed to the page to tell).
//
// GUI thread only. The page owns the controls and hands their events here.

#include "cutter/cut_points.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class TMultiSliderTrackbar;
class TPlayer;
class TSpinButton;

class TCutPointEdits {
public:
    using TPoint = TCutPoints::TPoint;

    // source: the page's SourcePlayer, whose length bounds the points, and
    // whose position the point buttons take.
    TCutPointEdits(const std::unique_ptr<TPlayer>& source, QLineEdit& edtStartPoint, QLineEdit& edtEndPoint,
        TMultiSliderTrackbar& trackBarSource);

    // The points as the edits show them, a point still being typed included;
    // throws AppError (TypedTimeRefusal) while an edit holds a text that does
    // not read.
    TCutPoints Points() const;
    // Shows the points, or one of them, as the accepted ones.
    void Set(const TCutPoints& points);
    void Set(TPoint point, std::uint32_t ms);
    // The points written with as many minute digits as the longest time
    // they can be given needs, so both line up.
    void FitMinuteDigits(std::uint32_t longestMs);

    // The source's play position.
    void TakePosition(TPoint point);
    // Refused while the point's text does not read: releases spin's half
    // (the error report is modal, and the half must not repeat behind it),
    // puts the edit back at its accepted point, and throws as Points does.
    void Step(TPoint point, TSpinButton& spin, bool up);
    // The point's edit has a new text: the point follows it when it reads,
    // becomes the accepted one when the program wrote it, and MoveSlider.
    void TextChanged(TPoint point);
    // The point's slider to it, unless a range slider is being dragged (the
    // text came from there), or the point is still being typed: not reading,
    // or out of order with the other point.
    void MoveSlider(TPoint point);
    // Both points as the markers picture them: none while a point is still
    // being typed (see MoveSlider).
    std::optional<TCutPoints> Pictured() const;
    // The point to its slider while a range slider is being dragged.
    void FollowSlider(TPoint point);
    // The point's edit committed (TCutPoints::Committed): Enter and leaving
    // the edit. Returns what refused it, for the page to tell: the text that
    // does not read, or the points' fault.
    std::optional<std::string> Commit(TPoint point);
    // The point's edit back at its accepted point, whatever was typed.
    void Revert(TPoint point) { Set(point, m_accepted.At(point)); }
    // The point dragged on the waveform to ms (TCutPoints::Dragged).
    void Drag(TPoint point, std::uint32_t ms);

private:
    QLineEdit& Edit(TPoint point) const;
    // The point from its edit's text, when that reads.
    void Read(TPoint point);
    // The points, one that does not read at its accepted point.
    TCutPoints Held() const;
    bool RangeSliderDragging() const;
    // A time text with its minutes padded to m_minuteDigits.
    QString Padded(const std::string& timeText) const;

    const std::unique_ptr<TPlayer>& m_source;
    QLineEdit& m_start; // edtStartPoint
    QLineEdit& m_end; // edtEndPoint
    TMultiSliderTrackbar& m_bar; // trackBarSource
    int m_minuteDigits = 2;
    // Each point as its edit's text last read.
    TCutPoints m_points;
    // The points the program wrote or a commit accepted: where a refused
    // commit puts its edit back.
    TCutPoints m_accepted;
    // By TPoint: while an edit's text does not read, that text.
    std::array<std::optional<std::string>, 2> m_unreadable;
};
