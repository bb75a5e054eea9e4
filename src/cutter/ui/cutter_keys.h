#pragma once
// The cutter page's keys: Space plays or pauses the file, B and N take the
// play position as start and end, Ctrl+O opens a file, Left and Right move
// the play position a second back and forth (with Shift a tenth), + (or =)
// and - zoom the waveform in and out around the play position and 0 fits it
// to the whole file. They work
// wherever the focus is in the window while the page shows: each is a window
// shortcut of the page, the page's buttons take no focus (so Space never
// repeats the last button clicked), and the edits that would take a key as
// text or a cursor move give it up.
//
// GUI thread only.

#include <QObject>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QLineEdit;
class QWidget;

class TCutterKeys : public QObject {
public:
    // What the keys do: Space, B, N and Ctrl+O click their buttons, so a key
    // does nothing while its button is disabled; the arrows call moveBy, the
    // zoom keys their functions.
    struct TTargets {
        QAbstractButton* play;
        QAbstractButton* startPoint;
        QAbstractButton* endPoint;
        QAbstractButton* open;
        std::function<void(int deltaMs)> moveBy;
        std::function<void()> zoomIn;
        std::function<void()> zoomOut;
        std::function<void()> zoomFit;
    };

    // Made once the page's controls are all there. pointEdits hold digits
    // only: Space, B and N stay the page's there, the arrows move the cursor
    // and the digits are typed; the page's read-only edits give up the
    // arrows and the zoom keys too.
    TCutterKeys(QWidget& page, TTargets targets, std::initializer_list<QLineEdit*> pointEdits);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
