/*
 * Builds a row holding a source list, a latency label and a calibrate button. The list mirrors
 * Inputs item for item, so a combo position is also an entry position. ShowRoundTrip rewrites the
 * label from the latency stored under the selected source's name whenever the selection or a
 * calibration changes. Pressing the button starts m_calibration on the chosen source; a 100 ms
 * timer then polls it until it finishes or the time limit passes, and EndCalibration stores the
 * result under the source's name. SetChoosable keeps its flags so the enabled state can be
 * recomputed when a calibration starts and ends.
 */
#include "recorder/ui/record_source_group.h"

#include "base/app_error.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "base/ui/widget_text.h"
#include "controls/button_width.h"
#include "controls/object_name.h"
#include "recorder/record_error.h"
#include "recorder/record_messages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char* CalibrateCaption = N_("校准"); // for Tr()
// The clicks take about four seconds to play and arrive; a source that
// sends in bursts a little longer. One that takes longer has failed.
constexpr auto CalibrationLimit = std::chrono::seconds(15);

// The row's width in the recorder window.
constexpr int RowWidth = 372;

} // namespace

TRecordSourceGroup::TRecordSourceGroup(TRecordInput& input, QWidget* parent)
    : QWidget(parent)
    , m_input(input)
    , m_calibration(input)
{
    QLabel* label = Named(new QLabel(QTr("音源："), this), "lbInput");
    label->setGeometry(0, 6, 44, 20);
    // From the right: the button as wide as its text needs, the latency with
    // room for four digits in either language, the list takes the rest.
    m_calibrateButton = Named(new QPushButton(QTr("校准"), this), "btnCalibrate");
    const int buttonWidth = FittingWidth(*m_calibrateButton, 52);
    // Anchored to RowWidth from the right, so a wider translated caption pushes the latency label
    // left and shrinks the list.
    m_calibrateButton->setGeometry(RowWidth - buttonWidth, 0, buttonWidth, 28);
    m_latencyLabel = Named(new QLabel(this), "lbLatency");
    m_latencyLabel->setGeometry(m_calibrateButton->x() - 92, 6, 92, 20);
    m_latencyLabel->setToolTip(
        QTr("带伴奏录音时，伴奏按这个延迟与录到的声音对齐：校准测得的，或声音服务器给出的"));
    cbInput = Named(new QComboBox(this), "cbInput");
    // The list runs from the end of the 44 px label to 4 px short of the latency text.
    cbInput->setGeometry(44, 2, m_latencyLabel->x() - 4 - 44, 24);
    label->setBuddy(cbInput);
    m_calibrateButton->setToolTip(
        QTr("放出几声“嗒”，在这个音源里找到它们，量出从扬声器到音源的延迟（麦克风对着音箱、内录线时用）"));
    m_calibrateTimer = Named(new QTimer(this), "TimerCalibrate");
    // Finished() is checked ten times a second.
    m_calibrateTimer->setInterval(100);

    // Every selection change refreshes the label for the new source.
    connect(cbInput, &QComboBox::currentIndexChanged, this, [this](int) { ShowRoundTrip(); });
    connect(m_calibrateButton, &QPushButton::clicked, this, Reporting([this](bool) { btnCalibrateClick(); }));
    connect(m_calibrateTimer, &QTimer::timeout, this, &TRecordSourceGroup::TimerCalibrateTimer);
    ShowRoundTrip();
}

void TRecordSourceGroup::SetSources(TRecordSourceList sources)
{
    Inputs = std::move(sources);
    // Blocks the combo's signals during the refill, so clearing and adding items do not call
    // ShowRoundTrip once per item; it runs once at the end instead.
    const QSignalBlocker quiet(cbInput);
    cbInput->clear();
    for (const TRecordSource& source : Inputs.Sources)
        cbInput->addItem(QString::fromStdString(source.Info.Name));
    cbInput->setCurrentIndex(Inputs.Selected);
    ShowRoundTrip();
}

int TRecordSourceGroup::ChosenIndex() const
{
    const int item = cbInput->currentIndex();
    // Returns the source's own Index field, not its position in the list; with nothing current it
    // returns -1.
    return item >= 0 ? Inputs.Sources[static_cast<std::size_t>(item)].Info.Index : -1;
}

QString TRecordSourceGroup::ChosenName() const
{
    return cbInput->currentText();
}

void TRecordSourceGroup::ChooseByName(const QString& name)
{
    // An empty name is ignored even if some item has empty text, so a missing preference keeps the
    // current choice.
    if (const int item = cbInput->findText(name, Qt::MatchExactly); !name.isEmpty() && item >= 0)
        cbInput->setCurrentIndex(item);
}

std::optional<double> TRecordSourceGroup::CalibratedRoundTrip() const
{
    const int item = cbInput->currentIndex();
    if (item < 0)
        return std::nullopt;
    // Looked up by the listed name, so a figure stays attached to its source even if the source
    // moves in the list.
    return m_latencies.RoundTrip(Inputs.Sources[static_cast<std::size_t>(item)].Info.Name);
}

void TRecordSourceGroup::ShowRoundTrip()
{
    // Without a calibrated figure, the label says whether the input reports timing from the
    // server.
    const auto calibrated = CalibratedRoundTrip();
    if (calibrated)
        m_latencyLabel->setText(QString::fromStdString(LatencyText(*calibrated)));
    else
        m_latencyLabel->setText(m_input.TimedByServer() ? QTr("延迟 自动") : QTr("延迟 未知"));
}

void TRecordSourceGroup::SetChoosable(bool choosable, bool calibratable)
{
    m_choosable = choosable;
    m_calibratable = calibratable;
    cbInput->setEnabled(choosable && !m_calibrating);
    // Also disabled when nothing is chosen, since there is nothing to calibrate.
    m_calibrateButton->setEnabled(calibratable && !m_calibrating && cbInput->currentIndex() >= 0);
}

void TRecordSourceGroup::btnCalibrateClick()
{
    const int index = ChosenIndex();
    // A second click while a calibration runs is ignored.
    if (index < 0 || m_calibrating)
        return;
    try {
        m_calibration.Start(index);
    } catch (const TRecordError& error) {
        // A failed start changes nothing: no flag, no timer, no signal.
        ShowWarning(Tr(CalibrateCaption), error.what());
        return;
    }
    m_calibrating = true;
    m_calibrationStart = std::chrono::steady_clock::now();
    m_latencyLabel->setText(QTr("校准中…"));
    // Reapplies the saved flags now that m_calibrating is true, which disables both the list and
    // the button.
    SetChoosable(m_choosable, m_calibratable);
    m_calibrateTimer->start();
    emit CalibratingChanged(true);
}

void TRecordSourceGroup::TimerCalibrateTimer()
{
    // Ends either when the calibration reports done or when 15 s have passed since the start;
    // EndCalibration reads Result() in both cases, and any error it throws becomes the warning.
    if (m_calibration.Finished() || std::chrono::steady_clock::now() - m_calibrationStart >= CalibrationLimit)
        EndCalibration();
}

void TRecordSourceGroup::EndCalibration()
{
    m_calibrateTimer->stop();
    m_calibrating = false;
    // The name comes from the combo, which the disabled list has kept unchanged during the
    // calibration.
    const std::string name = cbInput->currentText().toStdString();
    std::string failure;
    try {
        // If Result() or Store throws, nothing is stored, and ShowRoundTrip shows the figure the
        // source already had.
        m_latencies.Store(name, m_calibration.Result());
    } catch (const AppError& error) {
        failure = error.what();
    }
    ShowRoundTrip();
    SetChoosable(m_choosable, m_calibratable);
    emit CalibratingChanged(false);
    // The warning comes only after the controls are restored and the signal is sent, so everything
    // already reflects the end when the message appears.
    if (!failure.empty())
        ShowWarning(Tr(CalibrateCaption), failure);
}
