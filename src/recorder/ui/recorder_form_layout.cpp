// The recorder window's controls, at their places in its fixed size, and
// what each one's events call.

#include "recorder/ui/recorder_form.h"

#include "base/error_report.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "controls/text_colour.h"
#include "recorder/ui/backing_track_group.h"
#include "recorder/ui/level_meter.h"
#include "recorder/ui/microphone_image.h"
#include "recorder/ui/record_source_group.h"
#include "recorder/ui/volume_edit.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

namespace {

// Places the label at x, y and sizes it to its text as created; a text set later keeps this size
// unless adjustSize runs again.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent, int x, int y)
{
    QLabel* label = Named(new QLabel(text, parent), name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

void TRecorderForm::CreateControls()
{
    Label2 = NamedLabel("Label2", QTr("(1) 要录电影、游戏、其他播放器里的声音"), this, 12, 12);
    Label5 = NamedLabel("Label5", QTr("请选择带有\"Mix\"、\"混音\"等字样的音源"), this, 30, 32);
    lbFAQ = NamedLabel("lbFAQ", QTr("录不到声音？ 点此查看常见问题指南。"), this, 30, 52);
    // Underline, blue and a pointing cursor make the label read as a link, and its clicks arrive
    // through eventFilter. The underlined font can change the text's width, so adjustSize runs
    // again after it.
    QFont underlined = lbFAQ->font();
    underlined.setUnderline(true);
    lbFAQ->setFont(underlined);
    SetTextColour(lbFAQ, Qt::blue);
    lbFAQ->setCursor(Qt::PointingHandCursor);
    lbFAQ->adjustSize();
    Label3 = NamedLabel("Label3", QTr("(2) 录音完成后点击\"剪切\"按钮回到主界面进行裁剪处理"), this, 12, 72);
    // The picture ends at x 384, the same right edge as the two groups below (12 + 372).
    Image1 = Named(new QLabel(this), "Image1");
    Image1->setGeometry(336, 10, 48, 48);
    Image1->setPixmap(MicrophoneImage());

    m_backing = Named(new TBackingTrackGroup(this), "BackingTrack");
    m_backing->setGeometry(12, 98, 372, 50);

    // The source group is built over *Input, so Input must already hold the sources when
    // CreateControls runs.
    m_sources = Named(new TRecordSourceGroup(*Input, this), "Sources");
    m_sources->setGeometry(12, 158, 372, 28);

    m_volumeLabel = NamedLabel("lbVolume", QTr("音量："), this, 12, 196);
    edtVolume = VolumeEdit("edtVolume", 40, this);
    // After its label, however long the label reads.
    edtVolume->setGeometry(std::max(56, m_volumeLabel->geometry().right() + 5), 192, 64, 24);
    edtVolume->setToolTip(QTr("如果录制的音乐声音太大、有爆音，请将录音音量调小后再录"));
    m_volumeLabel->setBuddy(edtVolume);
    // The note sits 9 px right of the spin box wherever that landed: with the label ending at x 40
    // the box goes to max(56, 45) = 56, its right edge is 56 + 64 - 1 = 119, and the note starts
    // at 128.
    m_volumeNote
        = NamedLabel("lbVolumeNote", QTr("录音音量，10～100"), this, edtVolume->geometry().right() + 9, 196);
    SetTextColour(m_volumeNote, Qt::gray);

    m_timeLabel = NamedLabel("lbTimeLabel", QTr("时长："), this, 12, 228);
    // Unlike the labels sized by adjustSize, lbTime keeps a fixed 84 px width and centres whatever
    // time text it is given later.
    lbTime = Named(new QLabel(QStringLiteral("5:20"), this), "lbTime");
    lbTime->setGeometry(56, 224, 84, 24);
    lbTime->setAlignment(Qt::AlignCenter);
    LevelMeter = Named(new TLevelMeter(this), "LevelMeter");
    LevelMeter->setGeometry(148, 224, 236, 24);

    // Three 80 px buttons with 16 px gaps: 62 to 142, 158 to 238, 254 to 334.
    btnRecord = Named(new QPushButton(QTr("录音"), this), "btnRecord");
    btnRecord->setGeometry(62, 254, 80, 28);
    btnPlay = Named(new QPushButton(QTr("试听"), this), "btnPlay");
    btnPlay->setGeometry(158, 254, 80, 28);
    btnCut = Named(new QPushButton(QTr("剪切"), this), "btnCut");
    btnCut->setGeometry(254, 254, 80, 28);

    // Both one-second timers step the whole seconds shown in lbTime.
    TimerRecord = Named(new QTimer(this), "TimerRecord");
    TimerRecord->setInterval(1000);
    TimerPlay = Named(new QTimer(this), "TimerPlay");
    TimerPlay->setInterval(1000);
    // Twenty looks a second at a peak held PeakHold: the meter follows a
    // change of level within a fifth of a second.
    TimerMeter = Named(new QTimer(this), "TimerMeter");
    TimerMeter->setInterval(50);
}

void TRecorderForm::ConnectEvents()
{
    // The record, play and volume handlers go through Reporting, and their lambdas drop the
    // signal's argument; btnCut and the timers connect directly.
    connect(btnRecord, &QPushButton::clicked, this, Reporting([this](bool) { btnRecordClick(); }));
    connect(btnPlay, &QPushButton::clicked, this, Reporting([this](bool) { btnPlayClick(); }));
    connect(btnCut, &QPushButton::clicked, this, &TRecorderForm::btnCutClick);
    connect(TimerRecord, &QTimer::timeout, this, &TRecorderForm::TimerRecordTimer);
    connect(TimerPlay, &QTimer::timeout, this, &TRecorderForm::TimerPlayTimer);
    connect(TimerMeter, &QTimer::timeout, this, &TRecorderForm::TimerMeterTimer);
    connect(m_backing, &TBackingTrackGroup::VolumeChanged, this, &TRecorderForm::edtAccompVolumeChange);
    connect(edtVolume, &QSpinBox::valueChanged, this, Reporting([this](int) { edtVolumeChange(); }));
    // Re-applies the current state, so whatever SetState derives from it is set again when
    // calibration starts or stops.
    connect(m_sources, &TRecordSourceGroup::CalibratingChanged, this, [this](bool) { SetState(m_state); });
    // A QLabel has no clicked signal, so its mouse events are caught here by the window's
    // eventFilter.
    lbFAQ->installEventFilter(this);
}
