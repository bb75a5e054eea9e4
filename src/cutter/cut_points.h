#pragma once
// The cut points: the segment [StartMs, EndMs] of a source, in milliseconds,
// as the cutter page's edits show it and the previews and the cut job take
// it. A plain value that may hold any two times (a point being typed, one
// the program wrote); its rules give the points each way of setting one
// leads to, and what keeps points from being played or cut. Any thread.

#include <cstdint>
#include <optional>
#include <string>

// What keeps cut points from being played or cut.
enum class TCutPointsFault {
    StartNotBeforeEnd,
    EndBeyondSource,
};

struct TCutPoints {
    enum class TPoint { Start, End };

    // One click of a point's spin button.
    static constexpr std::uint32_t StepMs = 300;

    std::uint32_t StartMs = 0;
    std::uint32_t EndMs = 0;

    bool operator==(const TCutPoints&) const = default;

    std::uint32_t At(TPoint point) const { return point == TPoint::Start ? StartMs : EndMs; }
    // These points with point at ms, nothing checked.
    TCutPoints With(TPoint point, std::uint32_t ms) const;

    // StartNotBeforeEnd unless the start lies before the end: the one order a
    // segment can be played or cut in.
    std::optional<TCutPointsFault> Fault() const;
    // In a source lengthMs long: EndBeyondSource for an end after it, else
    // Fault().
    std::optional<TCutPointsFault> FaultIn(std::uint32_t lengthMs) const;

    // A spin click on point: StepMs down to no less than 0, or up to no more
    // than lengthMs (a point already beyond it comes back to it).
    TCutPoints Stepped(TPoint point, bool up, std::uint32_t lengthMs) const;
    // A point typed as ms and committed (Enter, or leaving its edit): no
    // later than lengthMs. The commit stands only when the result has no
    // Fault().
    TCutPoints Committed(TPoint point, std::uint32_t ms, std::uint32_t lengthMs) const;
    // A point dragged on the waveform to ms: within the source, and kept on
    // its side of the other point while that one lies inside the source (a
    // start up to 1 ms before the end, an end from 1 ms after the start).
    TCutPoints Dragged(TPoint point, std::uint32_t ms, std::uint32_t lengthMs) const;
    // In a source found to end at endMs: an end beyond it comes back to it,
    // and a start no longer before the end goes back to 0.
    TCutPoints EndingAt(std::uint32_t endMs) const;
};

// The minute digits of a point text that can show every time up to longestMs:
// at least two ("99:59.999"), three from 100 minutes on.
int PointMinuteDigits(std::uint32_t longestMs);
// What the user is told of fault, in a source lengthMs long.
std::string CutPointsFaultText(TCutPointsFault fault, std::uint32_t lengthMs);
