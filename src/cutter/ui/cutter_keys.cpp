#include "cutter/ui/cutter_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

namespace {

// One of the page's keys; the arrows and the zoom keys only when asked.
bool IsPageKey(const QKeyEvent* key, bool arrows)
{
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_0:
        return arrows && (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    case Qt::Key_Space:
    case Qt::Key_B:
    case Qt::Key_N:
        return key->modifiers() == Qt::NoModifier;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return arrows && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::ShiftModifier);
    default:
        return false;
    }
}

} // namespace

TCutterKeys::TCutterKeys(QWidget& page, TTargets targets, std::initializer_list<QLineEdit*> pointEdits)
    : QObject(&page)
{
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->setFocusPolicy(Qt::NoFocus);

    // A window shortcut of the page: live while the page shows and enabled,
    // whichever of the window's controls has the focus.
    const auto addKey = [&page](const QKeySequence& key, bool repeats, auto handler) {
        auto* shortcut = new QShortcut(key, &page);
        shortcut->setAutoRepeat(repeats);
        connect(shortcut, &QShortcut::activated, &page, handler);
    };
    addKey(Qt::Key_Space, false, [button = targets.play] { button->click(); });
    addKey(Qt::Key_B, false, [button = targets.startPoint] { button->click(); });
    addKey(Qt::Key_N, false, [button = targets.endPoint] { button->click(); });
    addKey(QKeySequence::Open, false, [button = targets.open] { button->click(); });
    const auto move = [moveBy = std::move(targets.moveBy)](
                          int deltaMs) { return [moveBy, deltaMs] { moveBy(deltaMs); }; };
    addKey(Qt::Key_Left, true, move(-1000));
    addKey(Qt::Key_Right, true, move(1000));
    addKey(Qt::SHIFT | Qt::Key_Left, true, move(-100));
    addKey(Qt::SHIFT | Qt::Key_Right, true, move(100));
    for (const Qt::Key in : { Qt::Key_Plus, Qt::Key_Equal })
        addKey(in, true, [zoom = targets.zoomIn] { zoom(); });
    addKey(Qt::Key_Minus, true, [zoom = targets.zoomOut] { zoom(); });
    addKey(Qt::Key_0, false, [zoom = targets.zoomFit] { zoom(); });

    for (QLineEdit* edit : pointEdits)
        edit->installEventFilter(this);
    for (QLineEdit* edit : page.findChildren<QLineEdit*>())
        if (edit->isReadOnly())
            edit->installEventFilter(this);
}

bool TCutterKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    // An edit would take the page's keys as text or cursor moves.
    const auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && IsPageKey(static_cast<QKeyEvent*>(event), edit->isReadOnly())) {
        event->ignore();
        return true;
    }
    return false;
}
