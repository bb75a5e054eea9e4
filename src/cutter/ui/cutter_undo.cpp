/*
 * Keeps undo history for the cutter page. Current reads the points and effect choices into a
 * TCutterState. Restart and Record put that state into m_history, and Undo and Redo take one back,
 * which Restore sets on the edits and the effect group.
 */
#include "cutter/ui/cutter_undo.h"

#include "base/app_error.h"
#include "cutter/ui/cut_point_edits.h"
#include "cutter/ui/effect_group.h"
#include "jobs/player.h"

#include <QWidget>

TCutterUndo::TCutterUndo(TCutPointEdits& points, TEffectGroup& effects,
    const std::unique_ptr<TPlayer>& source, const QWidget& pointsGroup)
    : m_points(points)
    , m_effects(effects)
    , m_source(source)
    , m_pointsGroup(pointsGroup)
{
}

std::optional<TCutterState> TCutterUndo::Current() const
{
    // Points throws AppError while a point's text does not read; no state is taken then.
    try {
        return TCutterState { m_points.Points(), m_effects.Choices() };
    } catch (const AppError&) {
        return std::nullopt;
    }
}

void TCutterUndo::Restart()
{
    if (const std::optional<TCutterState> state = Current())
        m_history.Reset(*state);
}

void TCutterUndo::Record()
{
    if (const std::optional<TCutterState> state = Current(); state && m_source)
        m_history.Record(*state);
}

void TCutterUndo::Undo()
{
    // Both checks come before the history moves, so a disabled page or a missing source leaves the
    // history's position untouched.
    if (!m_pointsGroup.isEnabled() || !m_source)
        return;
    if (const std::optional<TCutterState> state = m_history.Undo())
        Restore(*state);
}

void TCutterUndo::Redo()
{
    if (!m_pointsGroup.isEnabled() || !m_source)
        return;
    if (const std::optional<TCutterState> state = m_history.Redo())
        Restore(*state);
}

void TCutterUndo::Restore(const TCutterState& state)
{
    m_points.Set(state.Points.EndingAt(m_source->LengthMs()));
    m_effects.SetChoices(state.Effects);
}
