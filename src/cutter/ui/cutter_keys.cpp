/*
 * Keyboard control for the cutter page, taken from the whole application's key presses. The
 * constructor takes focus from the page's push and tool buttons and installs its filter on the
 * application; eventFilter then lets through each key press from the page's window, provided the
 * page shows and is enabled, and hands it to Action. Action maps the key and its exact modifiers
 * to a function and, through a TUse scope, decides whether the key still counts while a text box
 * is being edited. A found action is run, the press is consumed, and auto-repeat only reruns the
 * moves, zoom and undo.
 */
#include "cutter/ui/cutter_keys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace {

// How far a key reaches into a text box being edited; keys that set none keep OutsideTextBoxes.
enum class TUse {
    Everywhere, // also in a text box being edited
    TimeBoxes, // also in a time box being edited
    OutsideTextBoxes,
};

// A read-only line edit or a non-editable combo box does not count as editing, so every page key
// works there.
bool EditingText(const QWidget& focus)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(&focus))
        return !edit->isReadOnly();
    if (const auto* list = qobject_cast<const QComboBox*>(&focus))
        return list->isEditable();
    return false;
}

} // namespace

TCutterKeys::TCutterKeys(QWidget& page, TTargets targets, std::initializer_list<QLineEdit*> timeEdits)
    : QObject(&page)
    , m_page(page)
    , m_targets(std::move(targets))
    , m_timeEdits(timeEdits.begin(), timeEdits.end())
{
    // Only push and tool buttons lose focus; check boxes and other buttons keep theirs.
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->setFocusPolicy(Qt::NoFocus);
    QCoreApplication::instance()->installEventFilter(this);
}

std::function<void()> TCutterKeys::Action(const QKeyEvent& key, const QWidget& focus) const
{
    // The keypad flag is dropped so keypad +, - and 0 count as plain keys.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool shifted = modifiers == Qt::ShiftModifier;
    const bool control = modifiers == Qt::ControlModifier;
    // An empty function means the key is no page key with these modifiers.
    const auto when = [](bool pressed, std::function<void()> action) {
        return pressed ? std::move(action) : std::function<void()>();
    };
    const auto click = [](QAbstractButton* button) { return [button] { button->click(); }; };
    const auto move = [this](int deltaMs) { return [this, deltaMs] { m_targets.moveBy(deltaMs); }; };
    TUse use = TUse::OutsideTextBoxes;
    std::function<void()> action;
    switch (key.key()) {
    case Qt::Key_Space:
        use = TUse::TimeBoxes;
        action = when(plain, click(m_targets.play));
        break;
    case Qt::Key_B:
        use = TUse::TimeBoxes;
        action = when(plain, click(m_targets.startPoint));
        break;
    case Qt::Key_N:
        use = TUse::TimeBoxes;
        action = when(plain, click(m_targets.endPoint));
        break;
    case Qt::Key_O:
        use = TUse::Everywhere;
        action = when(control, click(m_targets.open));
        break;
    case Qt::Key_Left:
        // Plain Left moves back 1000 ms, Shift+Left 100 ms; any other modifier does nothing.
        action = plain ? move(-1000) : when(shifted, move(-100));
        break;
    case Qt::Key_Right:
        action = plain ? move(1000) : when(shifted, move(100));
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Shift is accepted too, so a + typed with Shift still zooms.
        action = when(plain || shifted, m_targets.zoomIn);
        break;
    case Qt::Key_Minus:
        action = when(plain || shifted, m_targets.zoomOut);
        break;
    case Qt::Key_0:
        action = when(plain || shifted, m_targets.zoomFit);
        break;
    case Qt::Key_Z:
        // Ctrl+Z undoes; Ctrl+Shift+Z is the only other Z combination, and it redoes.
        action = control ? m_targets.undo
                         : when(modifiers == (Qt::ControlModifier | Qt::ShiftModifier), m_targets.redo);
        break;
    case Qt::Key_Y:
        action = when(control, m_targets.redo);
        break;
    default:
        break;
    }
    // Everywhere keys, and any key when no text is being edited, pass unchanged.
    if (!action || use == TUse::Everywhere || !EditingText(focus))
        return action;
    const bool timeBox = std::find(m_timeEdits.begin(), m_timeEdits.end(), &focus) != m_timeEdits.end();
    // In an edited time box only Space, B and N survive; in any other edited box nothing does.
    return use == TUse::TimeBoxes && timeBox ? action : std::function<void()>();
}

bool TCutterKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    // Presses in other windows, or while the page is hidden or disabled, go on untouched.
    if (widget->window() != m_page.window() || !m_page.isVisible() || !m_page.isEnabled())
        return false;
    // A key the focus passed on to its parents was its own to take or leave.
    const QWidget* focus = widget->window()->focusWidget();
    if (focus && focus != widget && widget->isAncestorOf(focus))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::function<void()> action = Action(*key, *widget);
    if (!action)
        return false;
    // Held down, only the moves, the zoom and undo repeat.
    const int code = key->key();
    const bool repeats = code != Qt::Key_Space && code != Qt::Key_B && code != Qt::Key_N && code != Qt::Key_O
        && code != Qt::Key_0;
    // A held key that does not repeat is still consumed but runs nothing, so the focus never sees
    // it either.
    if (!key->isAutoRepeat() || repeats)
        action();
    return true;
}
