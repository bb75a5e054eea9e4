#pragma once
// Undo and redo on the cutter page: a TCutterHistory of the page's cut points
// and effect choices. The page records the state after each change the user
// makes (a point typed, taken, stepped, dragged or snapped; a switch or an
// amount of the effect group) and starts afresh with each source.
//
// GUI thread only. The page owns the parts and hands the keys here.

#include "cutter/cutter_history.h"

#include <memory>
#include <optional>

class QWidget;
class TCutPointEdits;
class TEffectGroup;
class TPlayer;

class TCutterUndo {
public:
    // source: the page's SourcePlayer; pointsGroup: the page's group of the
    // point controls, disabled while no source is loaded or the effect
    // preview plays, when nothing is undone or redone.
    TCutterUndo(TCutPointEdits& points, TEffectGroup& effects, const std::unique_ptr<TPlayer>& source,
        const QWidget& pointsGroup);

    // A source shows: its first state, with nothing to undo.
    void Restart();
    // After a change; nothing while a point's text does not read.
    void Record();
    void Undo();
    void Redo();

private:
    std::optional<TCutterState> Current() const;
    // Points kept within the source, whose end a decode may have found early
    // since they were recorded.
    void Restore(const TCutterState& state);

    TCutPointEdits& m_points;
    TEffectGroup& m_effects;
    const std::unique_ptr<TPlayer>& m_source;
    const QWidget& m_pointsGroup;
    TCutterHistory m_history;
};
