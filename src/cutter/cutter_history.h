#pragma once
// The cutter page's undo and redo: the states the page went through with one
// source, each its cut points and the effect group's choices. The page
// records the state after each change the user makes; undo and redo step
// through them. Qt-free; any one thread.

#include "cutter/cut_points.h"

#include <cstddef>
#include <deque>
#include <optional>

// The effect group's choices: the switches and the place of each amount in
// its list.
struct TEffectChoices {
    bool Enabled = false;
    bool GainOn = false;
    int GainIndex = 0;
    bool TempoOn = false;
    int TempoIndex = 0;
    bool FadeInOn = false;
    int FadeInIndex = 0;
    bool FadeOutOn = false;
    int FadeOutIndex = 0;
    bool EqOn = false;
    bool LimitOn = true;
    bool NormaliseOn = false;
    int TargetIndex = 0;

    bool operator==(const TEffectChoices&) const = default;
};

struct TCutterState {
    TCutPoints Points;
    TEffectChoices Effects;

    bool operator==(const TCutterState&) const = default;
};

class TCutterHistory {
public:
    // How many changes can be undone; older ones are forgotten.
    static constexpr std::size_t Depth = 200;

    // A new source: state is where it starts, with nothing to undo or redo.
    void Reset(const TCutterState& state);
    // After a change: state becomes the current one, unless it is that
    // already (a change that changed nothing); what could be redone is gone.
    void Record(const TCutterState& state);
    // The state before the current one, or after it, which becomes the
    // current one; none when there is no such state.
    std::optional<TCutterState> Undo();
    std::optional<TCutterState> Redo();

private:
    std::deque<TCutterState> m_states;
    // Index of the current state in m_states.
    std::size_t m_current = 0;
};
