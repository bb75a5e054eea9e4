#pragma once
// The recorder window's choice of a source, with the round trip from the
// output to it in use ("延迟 42 ms") and the calibration that measures it
// (校准): the clicks play and are listened for while the window waits; the
// figure found is stored by the source's name, and a source that does not
// hear them is told and keeps what it had.
//
// GUI thread only. The calibration collects on the capture's thread; the
// group looks at it with a timer.

#include "recorder/input_latencies.h"
#include "recorder/latency_calibration.h"
#include "recorder/record_source_list.h"

#include <QWidget>
#include <chrono>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class TRecordSourceGroup : public QWidget {
    Q_OBJECT

public:
    // input: the window's recording sources; outlives the group.
    explicit TRecordSourceGroup(TRecordInput& input, QWidget* parent = nullptr);

    // Lists the sources and selects the one the list selects.
    void SetSources(TRecordSourceList sources);
    const TRecordSourceList& Sources() const { return Inputs; }
    // The chosen source's Index; -1 when none is chosen.
    int ChosenIndex() const;
    // The chosen source's name as listed; "" when none is chosen.
    QString ChosenName() const;
    // Chooses the source listed under name, if one is.
    void ChooseByName(const QString& name);
    // The chosen source's calibrated round trip; none when it has none.
    std::optional<double> CalibratedRoundTrip() const;
    // Whether the source may be changed (not while recording) and
    // calibrated (neither while recording nor while listening).
    void SetChoosable(bool choosable, bool calibratable);
    bool Calibrating() const { return m_calibrating; }

signals:
    // A calibration started or ended: the window holds its other buttons.
    void CalibratingChanged(bool calibrating);

private:
    void ShowRoundTrip();
    void btnCalibrateClick();
    void TimerCalibrateTimer();
    void EndCalibration();

    const TRecordInput& m_input;
    TRecordSourceList Inputs; // entry i is item i of cbInput
    TInputLatencies m_latencies;
    TLatencyCalibration m_calibration;
    bool m_calibrating = false;
    bool m_choosable = true;
    bool m_calibratable = true;
    std::chrono::steady_clock::time_point m_calibrationStart;

    QComboBox* cbInput; // the recording sources
    QLabel* m_latencyLabel;
    QPushButton* m_calibrateButton;
    QTimer* m_calibrateTimer;
};
