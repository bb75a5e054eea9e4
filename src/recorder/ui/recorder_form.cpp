/*
 * Runs the recorder dialog through the states Idle, Recording, Recorded and Listening; SetState is
 * the one place that sets the buttons, timers and meter for each state. Record starts m_recording
 * with settings gathered from the source and backing groups, writing record.mp3 in the program
 * data folder. Stopping reopens that file as PlaybackStream, whether it comes from the button, the
 * window closing or the recording ending on its own, and whether the player exists decides between
 * Recorded and Idle. Three timers drive the recording clock, the meter and the playback clock. The
 * capture thread reports an ended recording through m_post, tagged with a number so a late report
 * about an older recording is dropped.
 */
#include "recorder/ui/recorder_form.h"

#include "base/app_error.h"
#include "base/data_folder.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "base/time_text.h"
#include "base/ui/widget_text.h"
#include "controls/text_colour.h"
#include "controls/window_font.h"
#include "engine/engine.h"
#include "jobs/player.h"
#include "jobs/ui/source_output_folder.h"
#include "recorder/ui/backing_track_group.h"
#include "recorder/ui/level_meter.h"
#include "recorder/ui/record_source_group.h"
#include "settings/preference_data_module.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace {

constexpr const char* ErrorCaption = N_("错误"); // for Tr()

} // namespace

TRecorderForm::TRecorderForm(PostToGui post, QWidget* parent, std::unique_ptr<TRecordInput> input)
    : QDialog(parent)
    , m_post(std::move(post))
    , Input(std::move(input))
    , m_recording(*Input)
{
    setObjectName(QStringLiteral("RecorderForm"));
    setWindowTitle(QTr("录音"));
    setFont(WindowFont());
    setFixedSize(396, 289);
    CreateControls();
    ConnectEvents();
    // Runs on the capture's thread: it reads the recording's number and posts.
    m_recording.OnEnded = [post = m_post, alive = std::weak_ptr<bool>(m_alive), this] {
        // The number is read on the capture thread when the recording ends; the weak pointer lets
        // the posted task find the form destroyed and leave this untouched.
        post([alive, this, number = m_recordingNumber.load()] {
            if (alive.lock())
                RecordingEnded(number);
        });
    };
    // Starts Idle; Prepare moves the form to Recorded if an earlier take is on disk.
    SetState(TRecordState::Idle);
    btnRecord->setFocus();
}

TRecorderForm::~TRecorderForm()
{
    // Closed by its owner without done(): the take is kept all the same.
    if (m_recording.Running()) {
        try {
            m_recording.Stop();
        } catch (const std::exception&) {
            // Nothing to tell it to: the previous recording stays.
        }
    }
    // The engine's recording side is released only after any running recording has been stopped.
    zv::engine::recordFree();
}

void TRecorderForm::done(int result)
{
    // However the window closes (its close button, Escape, the session's
    // end), a take in progress ends as the stop button ends it, and is kept.
    if (m_recording.Running())
        StopRecording();
    // Any running take has already been stopped and reopened before the base class finishes the
    // dialog.
    QDialog::done(result);
}

bool TRecorderForm::Prepare()
{
    try {
        // If sources cannot be listed, the error is shown, the engine's recording side is
        // released, and nothing else is prepared.
        m_sources->SetSources(ReadyRecordSources(*Input));
    } catch (const AppError& error) {
        ShowError(error.what());
        zv::engine::recordFree();
        return false;
    }

    const QString folder = QString::fromStdString(ProgramDataFolder());
    QDir().mkpath(folder);
    RecordPath = (folder + QStringLiteral("/record.mp3")).toStdString();
    lbTime->setText(QStringLiteral("00:00"));
    // The last take, however its window closed, is there to listen to and cut.
    if (QFileInfo(QString::fromStdString(RecordPath)).isFile())
        OpenPlayback();
    // Whole seconds, truncated: a 59 999 ms take shows as 59.
    RecordSeconds = PlaybackStream ? static_cast<int>(PlaybackStream->LengthMs() / 1000) : 0;
    SetState(PlaybackStream ? TRecordState::Recorded : TRecordState::Idle);
    return true;
}

namespace {

constexpr const char* SourcePreference = "Recorder\\Source";
constexpr const char* VolumePreference = "Recorder\\Volume";

} // namespace

void TRecorderForm::LoadPreferences(TPreferenceDataModule& preferences)
{
    // A name that is no longer listed, or none stored at all, leaves the list's own selection.
    m_sources->ChooseByName(QString::fromStdString(preferences.ReadPrefString(SourcePreference, "")));
    // The spin box's current value is the default when no entry is stored.
    edtVolume->setValue(preferences.ReadPrefInteger(VolumePreference, edtVolume->value()));
    m_backing->LoadPreferences(preferences);
}

void TRecorderForm::SavePreferences(TPreferenceDataModule& preferences) const
{
    preferences.WritePrefString(SourcePreference, m_sources->ChosenName().toStdString());
    preferences.WritePrefInteger(VolumePreference, edtVolume->value());
    m_backing->SavePreferences(preferences);
}

void TRecorderForm::ShowError(const std::string& text)
{
    Dialogs().show(Tr(ErrorCaption), text, DialogIcon::Error);
}

void TRecorderForm::SetState(TRecordState state)
{
    m_state = state;
    const bool recording = state == TRecordState::Recording;
    const bool listening = state == TRecordState::Listening;
    // A calibration plays and listens: nothing else may start meanwhile.
    const bool calibrating = m_sources->Calibrating();
    edtVolume->setEnabled(!listening);
    // The backing choice locks while recording and while listening, but the recording volume stays
    // enabled while recording so it can be changed live.
    m_backing->SetChoosable(!recording && !listening);
    // The source is locked only while recording; calibration is also barred while listening.
    m_sources->SetChoosable(!recording, !recording && !listening);
    SetTextColour(lbTime, recording ? Qt::red : Qt::black);
    // Stopping the play clock in every state but Listening ends it on every way out of playback.
    if (!listening)
        TimerPlay->stop();
    if (recording) {
        TimerMeter->start();
    } else {
        TimerMeter->stop();
        // The meter is cleared whenever the form leaves Recording, so a stale peak never stays on
        // screen.
        LevelMeter->Clear();
    }

    btnRecord->setText(recording ? QTr("停止") : QTr("录音"));
    // A running calibration disables record, play and cut, whatever the state would otherwise
    // allow.
    btnRecord->setEnabled(!listening && !calibrating);
    btnPlay->setText(listening ? QTr("停止") : QTr("试听"));
    btnPlay->setEnabled((state == TRecordState::Recorded || listening) && !calibrating);
    btnCut->setEnabled(state == TRecordState::Recorded && !calibrating);
    // In the other states the caller writes lbTime itself.
    if (state == TRecordState::Recorded)
        lbTime->setText(QString::fromStdString(SecondsToTimeText(RecordSeconds)));
}

// --- Recording ---

void TRecorderForm::btnRecordClick()
{
    if (m_recording.Running())
        StopRecording();
    else
        StartRecording();
}

void TRecorderForm::StartRecording()
{
    // With no sources listed at all, an error is shown and the state is left unchanged.
    if (m_sources->Sources().Sources.empty()) {
        ShowError(Tr("未找到录音设备，无法录音"));
        return;
    }
    TRecordingSettings settings;
    settings.Source = m_sources->ChosenIndex();
    // Empty when the chosen source has no calibrated figure.
    settings.RoundTripSeconds = m_sources->CalibratedRoundTrip();
    settings.Volume = edtVolume->value();
    if (m_backing->Used()) {
        settings.BackingFile = m_backing->File();
        settings.BackingVolume = m_backing->Volume();
        // An empty name would record without the track the user asked for.
        if (settings.BackingFile.empty()) {
            ShowWarning(Tr("伴奏"), Tr("伴奏文件不存在，无法启用伴奏。"));
            return;
        }
    }
    // Incremented before Start, so this recording's OnEnded report carries the new number; a
    // failed start just uses a number up.
    ++m_recordingNumber;
    try {
        m_recording.Start(RecordPath, settings);
    } catch (const TRecordError& error) {
        if (error.Caption().empty())
            ShowError(error.what());
        else
            ShowWarning(error.Caption(), error.what());
        return;
    }
    // The previous take's player is dropped only once the new recording has started, so a failed
    // start leaves it playable.
    PlaybackStream.reset();
    SetState(TRecordState::Recording);
    // Reset after SetState because the Recording state does not write the clock.
    RecordSeconds = 0;
    lbTime->setText(QStringLiteral("00:00"));
    TimerRecord->start();
}

void TRecorderForm::StopRecording()
{
    // The timer stops first so no tick reads the recording while it is being stopped.
    TimerRecord->stop();
    std::string failure;
    try {
        m_recording.Stop();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reopened even if Stop threw, so whatever file is on disk stays playable.
    OpenPlayback();
    // What is on disk, the new recording or the previous one: its length in
    // whole seconds, as a clock counting it would show.
    RecordSeconds = PlaybackStream ? static_cast<int>(PlaybackStream->LengthMs() / 1000) : 0;
    lbTime->setText(QString::fromStdString(SecondsToTimeText(RecordSeconds)));
    SetState(PlaybackStream ? TRecordState::Recorded : TRecordState::Idle);
    // The error is shown only after the state has settled.
    if (!failure.empty())
        ShowErrorReport(failure);
}

// Acts only if the number matches and a recording still runs; a stop the user already made, or a
// newer recording, makes the report do nothing.
void TRecorderForm::RecordingEnded(int number)
{
    // A recording started since the post is not the one that ended.
    if (number == m_recordingNumber && m_recording.Running())
        StopRecording();
}

void TRecorderForm::TimerRecordTimer()
{
    // From the time since the start, not the ticks: a busy window misses ticks.
    RecordSeconds = static_cast<int>(m_recording.Seconds());
    lbTime->setText(QString::fromStdString(SecondsToTimeText(RecordSeconds)));
}

void TRecorderForm::TimerMeterTimer()
{
    LevelMeter->SetPeakDb(m_recording.PeakDb());
}

void TRecorderForm::edtVolumeChange()
{
    m_recording.SetVolume(edtVolume->value());
}

void TRecorderForm::edtAccompVolumeChange()
{
    m_recording.SetBackingVolume(m_backing->Volume());
}

// --- Listening ---

void TRecorderForm::OpenPlayback()
{
    // Reset first, so a failed open leaves no player at all rather than the old one.
    PlaybackStream.reset();
    try {
        PlaybackStream = std::make_unique<TPlayer>(RecordPath, m_post);
        PlaybackStream->OnStop = [this] { PlaybackEnded(); };
    } catch (const AppError&) {
        // Nothing to listen to: the window tells it by its state alone.
    }
}

void TRecorderForm::btnPlayClick()
{
    // Every other case, including having no player, goes to StopPlayback, which pauses any player
    // and returns to Recorded.
    if (PlaybackStream && !PlaybackStream->Playing())
        StartPlayback();
    else
        StopPlayback();
}

void TRecorderForm::StartPlayback()
{
    PlaySeconds = 0;
    // Playback always starts from the beginning.
    PlaybackStream->SeekMs(0);
    PlaybackStream->Play();
    // If the engine does not report the channel as playing right after Play, it is paused and the
    // form stays in Recorded instead of showing Listening.
    if (zv::engine::channelIsActive(PlaybackStream->Stream()) != zv::engine::Activity::Playing) {
        PlaybackStream->Pause();
        SetState(TRecordState::Recorded);
        return;
    }
    SetState(TRecordState::Listening);
    lbTime->setText(
        QString::fromStdString(SecondsToTimeText(PlaySeconds) + " / " + SecondsToTimeText(RecordSeconds)));
    TimerPlay->start();
}

void TRecorderForm::StopPlayback()
{
    if (PlaybackStream)
        PlaybackStream->Pause();
    SetState(TRecordState::Recorded);
}

void TRecorderForm::PlaybackEnded()
{
    SetState(TRecordState::Recorded);
}

void TRecorderForm::TimerPlayTimer()
{
    // Counts timer ticks, unlike the recording clock, which reads the elapsed time.
    ++PlaySeconds;
    lbTime->setText(
        QString::fromStdString(SecondsToTimeText(PlaySeconds) + " / " + SecondsToTimeText(RecordSeconds)));
}

// --- Leaving ---

void TRecorderForm::btnCutClick()
{
    // Cut is enabled only in Recorded, so no recording or playback clock is running when the
    // dialog is accepted.
    accept();
}

bool TRecorderForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the FAQ label counts, and it is consumed so the label does not
    // handle it as well.
    if (watched == lbFAQ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lbFAQClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TRecorderForm::lbFAQClick()
{
    // English gets its own page; every other language gets the default page.
    const char* file
        = CurrentLanguage() == TLanguage::English ? "help/recording.en.html" : "help/recording.html";
    // DataFolder() is joined without adding a separator.
    const QString page = QString::fromStdString(DataFolder() + file);
    if (!QFileInfo::exists(page)) {
        // Showing the path tells the user where the page was looked for.
        Dialogs().message(Tr("找不到录音帮助页面：%s", page.toStdString()));
        return;
    }
    // Nothing may be there to open it (no desktop, no browser): the user can
    // still go there.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        Dialogs().message(Tr("无法打开录音帮助页面。请在浏览器中打开：%s", page.toStdString()));
}
