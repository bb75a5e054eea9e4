#pragma once
// The recorder window: records one of the machine's sources into record.mp3
// in the user's data folder, optionally over a backing track, shows the
// captured level while recording, lets the user listen to the result and
// hands it to the cutter page. Only btnCut closes it with Accepted.
//
// Threads: GUI thread only. Two notifications come from the engine's
// threads: the recording's end by itself (the encoder quit, the disk filled)
// on the capture's thread, and the end of listening on the output thread.
// Both reach the GUI thread through the PostToGui given to the constructor.

#include "base/gui_post.h"
#include "recorder/record_input.h"
#include "recorder/record_input_factory.h"
#include "recorder/recording.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class TBackingTrackGroup;
class TLevelMeter;
class TRecordSourceGroup;
class TPlayer;
class TPreferenceDataModule;

class TRecorderForm : public QDialog {
    Q_OBJECT

public:
    enum class TRecordState { Idle, Recording, Recorded, Listening };

    // post must stay callable while the window lives. input: the recording
    // sources, this machine's by default.
    explicit TRecorderForm(
        PostToGui post, QWidget* parent = nullptr, std::unique_ptr<TRecordInput> input = CreateRecordInput());
    // A recording still running is finished and kept, as when the window closes.
    ~TRecorderForm() override;

    // Lists the sources, selects the last mix source (else the last
    // switched-on one) and creates record.mp3's folder. False, after telling
    // the user, when nothing can be recorded; the window is then not shown.
    bool Prepare();
    // After Prepare: the source (by its name, when it is still listed), the
    // recording volume and the backing track as the last window left them.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;
    // The user's data folder, "qxzelvora/record.mp3".
    std::string GetRecordPath() const { return RecordPath; }
    TRecordState State() const { return m_state; }

protected:
    // Ends a take in progress first, keeping it.
    void done(int result) override;
    // lbFAQ's click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    void SetState(TRecordState state);
    void ShowError(const std::string& text);

    void StartRecording();
    void StopRecording();
    // Opens record.mp3 for listening; none when it does not open.
    void OpenPlayback();
    void StartPlayback();
    void StopPlayback();
    // GUI thread, posted from the capture's thread when recording number
    // ended by itself (the encoder quit, or the source sent nothing).
    void RecordingEnded(int number);
    void PlaybackEnded();

    void btnRecordClick();
    void btnPlayClick();
    void btnCutClick();
    void TimerRecordTimer();
    void TimerPlayTimer();
    void TimerMeterTimer();
    void edtAccompVolumeChange();
    void edtVolumeChange();
    void lbFAQClick();

    const PostToGui m_post;
    std::unique_ptr<TRecordInput> Input; // the machine's recording sources
    // Expires with the window; a posted end of recording checks it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Counts the starts; the capture's thread reads it when a recording ends.
    std::atomic<int> m_recordingNumber { 0 };
    // After Input, which it uses; its capture is ended before the rest goes.
    TRecording m_recording;
    std::unique_ptr<TPlayer> PlaybackStream; // record.mp3 for listening; none when it does not open
    std::string RecordPath;
    int RecordSeconds = 0;
    int PlaySeconds = 0;
    TRecordState m_state = TRecordState::Idle;

    QLabel* Label2; // first hint: recording what other programs play
    QLabel* Label5; // its second line: choose a "Mix" or "混音" source
    QLabel* lbFAQ; // the link to the help page on recording
    QLabel* Label3; // second hint: 剪切 takes the recording to the cutter page
    QLabel* Image1; // the microphone picture
    TBackingTrackGroup* m_backing;
    TRecordSourceGroup* m_sources;
    QLabel* m_volumeLabel;
    QSpinBox* edtVolume;
    QLabel* m_volumeNote;
    QLabel* m_timeLabel;
    QLabel* lbTime; // the recorded length, or the listening position and length
    TLevelMeter* LevelMeter;
    QPushButton* btnRecord;
    QPushButton* btnPlay;
    QPushButton* btnCut;
    QTimer* TimerRecord;
    QTimer* TimerPlay;
    QTimer* TimerMeter;
};
