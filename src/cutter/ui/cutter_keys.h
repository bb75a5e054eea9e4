#pragma once
// The cutter page's keys: Space plays or pauses the file, B and N take the
// play position as start and end, Ctrl+O opens a file, Left and Right move
// the play position a second back and forth (with Shift a tenth), + (or =)
// and - zoom the waveform in and out around the play position, 0 fits it to
// the whole file, Ctrl+Z undoes a change of the points or the effects and
// Ctrl+Shift+Z or Ctrl+Y redoes it.
//
// They work wherever the focus is in the page's window while the page shows
// and is enabled, the window's tab bar included, except in a text box being
// edited: there the typing keys and the cursor's stay the box's (a time box
// gives up Space, B and N, which no time holds; every box gives up Ctrl+O).
// They are taken from the application's key presses, not as shortcuts:
// a window the system has not made active (no window manager, or a slow one,
// after a dialog closed) gets its keys all the same, but no shortcuts. The
// page's buttons take no focus, so Space never repeats the last button
// clicked.
//
// GUI thread only.

#include <QObject>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QWidget;

class TCutterKeys : public QObject {
public:
    // What the keys do: Space, B, N and Ctrl+O click their buttons, so a key
    // does nothing while its button is disabled; the others call their
    // functions.
    struct TTargets {
        QAbstractButton* play;
        QAbstractButton* startPoint;
        QAbstractButton* endPoint;
        QAbstractButton* open;
        std::function<void(int deltaMs)> moveBy;
        std::function<void()> zoomIn;
        std::function<void()> zoomOut;
        std::function<void()> zoomFit;
        std::function<void()> undo;
        std::function<void()> redo;
    };

    // Made once the page's controls are all there; timeEdits are its time
    // boxes. A child of page.
    TCutterKeys(QWidget& page, TTargets targets, std::initializer_list<QLineEdit*> timeEdits);

protected:
    // The application's key presses.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What key does when pressed in focus, or nothing when it is no page key
    // there.
    std::function<void()> Action(const QKeyEvent& key, const QWidget& focus) const;

    QWidget& m_page;
    TTargets m_targets;
    std::vector<const QLineEdit*> m_timeEdits;
};
