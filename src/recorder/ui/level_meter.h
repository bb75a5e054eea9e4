#pragma once
// The recorder's level meter: the captured peak as a bar from -60 dBFS to
// 0 dBFS and as a text ("-6.0 dB"; "-∞" for silence). It only shows what it
// is given; the recorder window feeds it on the GUI thread.

#include <QWidget>

class QLabel;
class QProgressBar;

class TLevelMeter : public QWidget {
    Q_OBJECT

public:
    explicit TLevelMeter(QWidget* parent = nullptr);

    // A peak in dBFS; minus infinity for silence.
    void SetPeakDb(double db);
    // Blank: no bar, no text, as when nothing is being recorded.
    void Clear();

    // The text shown for a peak: one decimal and " dB", or "-∞" for silence.
    static QString PeakText(double db);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QProgressBar* pbLevel;
    QLabel* lbLevel;
};
