/*
 * A deque of states and the index of the current one: Record drops everything after the index
 * before appending, while Undo and Redo only move the index.
 */
#include "cutter/cutter_history.h"

void TCutterHistory::Reset(const TCutterState& state)
{
    m_states.assign(1, state);
    m_current = 0;
}

void TCutterHistory::Record(const TCutterState& state)
{
    if (!m_states.empty() && m_states[m_current] == state)
        return;
    if (!m_states.empty())
        m_states.erase(m_states.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_states.end());
    m_states.push_back(state);
    // Depth + 1 states hold Depth undoable steps.
    if (m_states.size() > Depth + 1)
        m_states.pop_front();
    m_current = m_states.size() - 1;
}

std::optional<TCutterState> TCutterHistory::Undo()
{
    if (m_current == 0)
        return std::nullopt;
    return m_states[--m_current];
}

std::optional<TCutterState> TCutterHistory::Redo()
{
    if (m_current + 1 >= m_states.size())
        return std::nullopt;
    return m_states[++m_current];
}
