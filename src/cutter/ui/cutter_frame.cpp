#include "cutter/ui/cutter_frame.h"

#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/time_text.h"
#include "controls/bgr_color.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/object_name.h"
#include "controls/spin_button.h"
#include "cutter/cutter.h"
#include "cutter/ringtone_limit.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/output_group.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/waveform_view.h"
#include "cutter/ui/widget_cutter_images.h"
#include "cutter/waveform_peaks.h"
#include "effects/effect_player.h"
#include "engine/engine.h"
#include "jobs/player.h"
#include "settings/preference_data_module.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// One of the page's keys (CreateShortcuts); the arrows only when asked.
bool IsPageKey(const QKeyEvent* key, bool arrows)
{
    switch (key->key()) {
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

TCutterFrame::TCutterFrame(QWidget* parent)
    : QWidget(parent)
{
    CreateControls();
    CreateWaveform();
    ConnectEvents();
    CreateShortcuts();
}

TCutterFrame::~TCutterFrame()
{
    if (m_initialised)
        DoneFrame();
}

void TCutterFrame::CreateControls()
{
    resize(448, 428);

    GroupBox1 = Named(
        new QGroupBox(QStringLiteral("选择音乐文件，或录制电影、游戏的声音、卡拉OK"), this), "GroupBox1");
    GroupBox1->setGeometry(4, 0, 440, 58);
    edtSourceFile = Named(new QLineEdit(GroupBox1), "edtSourceFile");
    edtSourceFile->setGeometry(10, 24, 258, 24);
    edtSourceFile->setReadOnly(true);
    QPalette facePalette = edtSourceFile->palette();
    facePalette.setColor(QPalette::Base, facePalette.color(QPalette::Button));
    edtSourceFile->setPalette(facePalette);
    btnOpenSource = Named(new QPushButton(QStringLiteral("打开"), GroupBox1), "btnOpenSource");
    btnOpenSource->setGeometry(276, 22, 76, 28);
    btnOpenSource->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnRecord = Named(new QPushButton(QStringLiteral("录音"), GroupBox1), "btnRecord");
    btnRecord->setGeometry(358, 22, 76, 28);
    btnRecord->setIcon(RecordImage());

    gboxSetPos = Named(new QGroupBox(QStringLiteral("设置剪切点"), this), "gboxSetPos");
    gboxSetPos->setGeometry(4, 62, 440, 156);
    trackBarSource = Named(new TMultiSliderTrackbar(gboxSetPos), "trackBarSource");
    trackBarSource->setGeometry(6, 20, 377, 32);
    trackBarSource->SetMarginLeft(8);
    trackBarSource->SetMarginTop(1);
    trackBarSource->SetMarginRight(8);
    trackBarSource->SetMarginBottom(1);
    trackBarSource->SetRangeColor(ColorFromBgr(15915206));
    trackBarSource->SetBarBorderColor(ColorFromBgr(15252397));
    trackBarSource->SetBarColor(ColorFromBgr(15461355));
    btnSourcePlay = Named(new QToolButton(gboxSetPos), "btnSourcePlay");
    btnSourcePlay->setGeometry(392, 22, 38, 26);
    btnSourcePlay->setIconSize(QSize(12, 12));
    SetSourcePlayImage(0);

    Panel1 = Named(new QFrame(gboxSetPos), "Panel1");
    Panel1->setGeometry(268, 56, 162, 22);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    Panel1->setFont(tahoma);
    lbCurrentTime = Named(new QLabel(QStringLiteral("00:00.000"), Panel1), "lbCurrentTime");
    lbCurrentTime->setGeometry(2, 3, 72, 16);
    lbCurrentTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = Named(new QLabel(QStringLiteral("/"), Panel1), "Label3");
    Label3->setGeometry(77, 3, 8, 16);
    lbTotalTime = Named(new QLabel(QStringLiteral("00:00.000"), Panel1), "lbTotalTime");
    lbTotalTime->setGeometry(87, 3, 72, 16);

    btnStartPoint = Named(new QPushButton(QStringLiteral("设为开始"), gboxSetPos), "btnStartPoint");
    btnStartPoint->setGeometry(10, 86, 88, 28);
    btnStartPoint->setIcon(PointImage(true));
    btnStartPoint->setToolTip(QStringLiteral("将当前播放位置设为开始 (B)"));
    edtStartPoint = Named(new QLineEdit(gboxSetPos), "edtStartPoint");
    edtStartPoint->setGeometry(102, 88, 84, 24);
    spinStartPoint = Named(new TSpinButton(gboxSetPos), "spinStartPoint");
    spinStartPoint->setGeometry(186, 88, 17, 24);
    btnEndPoint = Named(new QPushButton(QStringLiteral("设为结束"), gboxSetPos), "btnEndPoint");
    btnEndPoint->setGeometry(224, 86, 88, 28);
    btnEndPoint->setIcon(PointImage(false));
    btnEndPoint->setToolTip(QStringLiteral("将当前播放位置设为结束 (N)"));
    edtEndPoint = Named(new QLineEdit(gboxSetPos), "edtEndPoint");
    edtEndPoint->setGeometry(316, 88, 84, 24);
    spinEndPoint = Named(new TSpinButton(gboxSetPos), "spinEndPoint");
    spinEndPoint->setGeometry(400, 88, 17, 24);
    for (QLineEdit* edit : { edtStartPoint, edtEndPoint }) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setInputMask(QStringLiteral("00:00.000;_"));
        edit->setText(QStringLiteral("00:00.000"));
    }

    trackBarSeg = Named(new QSlider(Qt::Horizontal, gboxSetPos), "trackBarSeg");
    trackBarSeg->setGeometry(10, 124, 121, 24);
    trackBarSeg->setRange(0, 30);
    trackBarSeg->setPageStep(0);
    btnSegPlay = Named(new QPushButton(QStringLiteral("片段试听"), gboxSetPos), "btnSegPlay");
    btnSegPlay->setGeometry(136, 121, 88, 28);

    EffectGroup = Named(new TEffectGroup(*this), "EffectGroup");
    EffectGroup->setGeometry(4, 224, 440, 110);
    gboxOut = Named(new TOutputGroup(this), "gboxOut");
    gboxOut->setGeometry(4, 340, 440, 84);

    timerMain = Named(new QTimer(this), "timerMain");
    timerMain->setInterval(200);
    timerSeg = Named(new QTimer(this), "timerSeg");
    timerSeg->setInterval(500);
}

namespace {

// The waveform's height at the page's smallest size, and its gap to the
// track bar below it.
constexpr int WaveHeight = 72;
constexpr int WaveGap = 2;

} // namespace

void TCutterFrame::CreateWaveform()
{
    waveSource = Named(new TWaveformView(*trackBarSource, gboxSetPos), "waveSource");
    const QRect bar = trackBarSource->geometry();
    waveSource->setGeometry(bar.x(), bar.y(), bar.width(), WaveHeight);
    waveSource->setToolTip(QStringLiteral("单击把播放位置移到这里"));
    for (QWidget* child : findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (child != waveSource && (parent == this || parent == GroupBox1 || parent == gboxSetPos))
            m_smallestPlaces.emplace_back(child, child->geometry());
    }
    m_smallestSize = QSize(size().width(), size().height() + WaveHeight + WaveGap);
    setMinimumSize(m_smallestSize);
    resize(m_smallestSize);
    ArrangeControls();
}

void TCutterFrame::ArrangeControls()
{
    const int wider = std::max(0, width() - m_smallestSize.width());
    const int waveHeight = WaveHeight + std::max(0, height() - m_smallestSize.height());
    const int lower = waveHeight + WaveGap;
    for (const auto& [control, smallest] : m_smallestPlaces) {
        QRect place = smallest;
        QWidget* parent = control->parentWidget();
        if (parent == this) {
            place.setWidth(smallest.width() + wider);
            if (control == gboxSetPos)
                place.setHeight(smallest.height() + lower);
            else if (control != GroupBox1)
                place.moveTop(smallest.top() + lower);
        } else if (parent == gboxSetPos) {
            place.moveTop(smallest.top() + lower);
            if (control == trackBarSource)
                place.setWidth(smallest.width() + wider);
            else if (control == btnSourcePlay || control == Panel1)
                place.moveLeft(smallest.left() + wider);
        } else if (control == edtSourceFile) {
            place.setWidth(smallest.width() + wider);
        } else if (control == btnOpenSource || control == btnRecord) {
            place.moveLeft(smallest.left() + wider);
        }
        control->setGeometry(place);
    }
    const QRect bar = trackBarSource->geometry();
    waveSource->setGeometry(bar.x(), bar.y() - lower, bar.width(), waveHeight);
    // The effect group's box, not the group, draws its frame.
    if (auto* box = EffectGroup->findChild<QGroupBox*>(QStringLiteral("gboxEffect")))
        box->resize(EffectGroup->size());
}

void TCutterFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_smallestPlaces.empty())
        return;
    ArrangeControls();
    PlaceSliders();
}

void TCutterFrame::PlaceSliders()
{
    SetSliderFromPoint(edtStartPoint, SliderNumber_1);
    SetSliderFromPoint(edtEndPoint, SliderNumber_2);
    if (SourcePlayer && !MainSliderDragging)
        trackBarSource->SetSliderPosition(SliderNumber_Main,
            MsToSlotPixel(SourcePlayer->PositionMs(), trackBarSource->Min(), trackBarSource->Max(),
                trackBarSource->SlotWidth()));
}

void TCutterFrame::waveSourceClick(int pixel)
{
    // As a drag of the main slider to the pixel and its release.
    trackBarSource->SetSliderPosition(SliderNumber_Main, pixel);
    trackBarSourceSliderBeforeDrag(SliderNumber_Main);
    trackBarSourceSliderAfterDrag(SliderNumber_Main);
}

void TCutterFrame::ConnectEvents()
{
    connect(waveSource, &TWaveformView::Clicked, this, &TCutterFrame::waveSourceClick);
    connect(btnOpenSource, &QPushButton::clicked, this, Reporting([this](bool) { btnOpenSourceClick(); }));
    connect(btnRecord, &QPushButton::clicked, this, Reporting([this](bool) { btnRecordClick(); }));
    connect(btnSourcePlay, &QToolButton::clicked, this, &TCutterFrame::btnSourcePlayClick);
    connect(btnStartPoint, &QPushButton::clicked, this, &TCutterFrame::btnStartPointClick);
    connect(btnEndPoint, &QPushButton::clicked, this, &TCutterFrame::btnEndPointClick);
    connect(btnSegPlay, &QPushButton::clicked, this, &TCutterFrame::btnSegPlayClick);
    connect(edtStartPoint, &QLineEdit::textChanged, this, &TCutterFrame::edtStartPointChange);
    connect(edtEndPoint, &QLineEdit::textChanged, this, &TCutterFrame::edtEndPointChange);
    connect(spinStartPoint, &TSpinButton::TopClick, this, Reporting([this] { spinStartPointTopClick(); }));
    connect(
        spinStartPoint, &TSpinButton::BottomClick, this, Reporting([this] { spinStartPointBottomClick(); }));
    connect(spinEndPoint, &TSpinButton::TopClick, this, Reporting([this] { spinEndPointTopClick(); }));
    connect(spinEndPoint, &TSpinButton::BottomClick, this, Reporting([this] { spinEndPointBottomClick(); }));
    connect(timerMain, &QTimer::timeout, this, &TCutterFrame::timerMainTimer);
    connect(timerSeg, &QTimer::timeout, this, &TCutterFrame::timerSegTimer);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderMainChange, this,
        &TCutterFrame::trackBarSourceSliderMainChange);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSlider1Change, this,
        &TCutterFrame::trackBarSourceSlider1Change);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSlider2Change, this,
        &TCutterFrame::trackBarSourceSlider2Change);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderBeforeDrag, this,
        [this](auto*, TSliderNumber slider, int, int) { trackBarSourceSliderBeforeDrag(slider); });
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderAfterDrag, this,
        [this](auto*, TSliderNumber slider, int, int) { trackBarSourceSliderAfterDrag(slider); });
    connect(gboxOut, &TOutputGroup::cutRequested, this,
        Reporting([this](TOutputFormat format) { StartCut(format); }));
    connect(EffectGroup->btnEffectPlay, &QPushButton::clicked, this,
        Reporting([this](bool) { m_effectPlayClick(); }));
    SetEffectPlayClick(&TCutterFrame::btnEffectPlayClickStart);
    for (QWidget* watched : std::initializer_list<QWidget*> { btnStartPoint, btnEndPoint, edtStartPoint,
             spinStartPoint, edtEndPoint, spinEndPoint, trackBarSeg })
        watched->installEventFilter(this);
}

void TCutterFrame::CreateShortcuts()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->setFocusPolicy(Qt::NoFocus);
    btnSourcePlay->setToolTip(QStringLiteral("播放/暂停 (空格)"));
    btnOpenSource->setToolTip(QStringLiteral("打开音乐文件 (Ctrl+O)"));
    Panel1->setToolTip(QStringLiteral("← →：播放位置后退、前进 1 秒（按住 Shift：0.1 秒）"));

    // A window shortcut of the page: live while the page shows and enabled,
    // whichever of the window's controls has the focus. Edits that take text
    // keep their keys (see eventFilter).
    const auto addKey = [this](const QKeySequence& key, bool repeats, auto handler) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setAutoRepeat(repeats);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    // Through the buttons, so a key does nothing while its button is disabled.
    addKey(Qt::Key_Space, false, [this] { btnSourcePlay->click(); });
    addKey(Qt::Key_B, false, [this] { btnStartPoint->click(); });
    addKey(Qt::Key_N, false, [this] { btnEndPoint->click(); });
    addKey(QKeySequence::Open, false, [this] { btnOpenSource->click(); });
    addKey(Qt::Key_Left, true, [this] { MoveSourcePosition(-1000); });
    addKey(Qt::Key_Right, true, [this] { MoveSourcePosition(1000); });
    addKey(Qt::SHIFT | Qt::Key_Left, true, [this] { MoveSourcePosition(-100); });
    addKey(Qt::SHIFT | Qt::Key_Right, true, [this] { MoveSourcePosition(100); });
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (edit->isReadOnly())
            edit->installEventFilter(this);
}

void TCutterFrame::InitFrame(TJobHost& cutHost, PostToGui post)
{
    m_post = std::move(post);
    m_cutter = std::make_unique<TCutter>(cutHost);
    edtStartPoint->setText(FitToMask(MsToTimeText(0)));
    edtEndPoint->setText(FitToMask(MsToTimeText(0)));
    EnableGroupControls(gboxSetPos, false);
    gboxOut->EnableForSource(false);
    LoadSliderImages();
    m_initialised = true;
}

void TCutterFrame::DoneFrame()
{
    FreePlayers();
    m_initialised = false;
}

void TCutterFrame::FreePlayers()
{
    waveSource->SetPeaks(nullptr, 0);
    // An error while stopping a player leaves it in place; the next player is
    // still handled.
    try {
        if (SourcePlayer) {
            ResetSourcePlayback();
            SourcePlayer.reset();
        }
    } catch (...) {
    }
    try {
        if (SegmentPlayer) {
            StopSegmentPreview();
            SegmentPlayer.reset();
        }
    } catch (...) {
    }
    try {
        StopEffectPreview();
    } catch (...) {
    }
    EffectGroup->SetLiveManager(nullptr);
    EffectPlayer.reset();
}

void TCutterFrame::SetEqualizerWindow(TEqualizerForm* window)
{
    EffectGroup->SetEqualizerWindow(window);
}

void TCutterFrame::LoadPreferences(TPreferenceDataModule& preferences)
{
    m_rampEdges = preferences.ReadPrefInteger(EdgeRampsPreference, 1) != 0;
    preferences.WritePrefInteger(EdgeRampsPreference, m_rampEdges ? 1 : 0);
    m_cutter->RampEdges = m_rampEdges;
    if (SegmentPlayer)
        SegmentPlayer->RampEdges = m_rampEdges;
    if (EffectPlayer)
        EffectPlayer->RampEdges = m_rampEdges;
}

void TCutterFrame::EnableGroupControls(QWidget* container, bool enabled)
{
    for (QWidget* control : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(enabled);
        if (control->metaObject() == &QFrame::staticMetaObject)
            EnableGroupControls(control, enabled);
    }
}

void TCutterFrame::LoadSliderImages()
{
    const QPixmap images[3][2] = {
        { QPixmap(QString::fromLatin1(DefaultSliderMainImage)),
            QPixmap(QString::fromLatin1(SliderMainHighlightImage)) },
        { QPixmap(QString::fromLatin1(DefaultSlider1Image)),
            QPixmap(QString::fromLatin1(Slider1HighlightImage)) },
        { QPixmap(QString::fromLatin1(DefaultSlider2Image)),
            QPixmap(QString::fromLatin1(Slider2HighlightImage)) },
    };
    trackBarSource->SetImageSliderMain(images[0][0]);
    trackBarSource->SetImageSliderMain_Blink1(images[0][1]);
    trackBarSource->SetImageSlider1(images[1][0]);
    trackBarSource->SetImageSlider1_Blink1(images[1][1]);
    trackBarSource->SetImageSlider2(images[2][0]);
    trackBarSource->SetImageSlider2_Blink1(images[2][1]);
}

void TCutterFrame::LoadSourceFile(const std::string& path)
{
    // A file that cannot be opened throws here and leaves the current source
    // playing and cuttable. The peaks are computed while the players open,
    // and let go with them if they fail.
    auto peaks = std::make_unique<TWaveformPeaks>(path, m_post, [view = waveSource] { view->update(); });
    auto sourcePlayer = std::make_unique<TPlayer>(path, m_post);
    auto segmentPlayer = std::make_unique<TPlayer>(path, m_post);
    FreePlayers();
    m_cutter->SourceFile.clear();
    EnableGroupControls(gboxSetPos, false);
    gboxOut->EnableForSource(false);
    EffectGroup->checkEffect->setChecked(false);
    EffectGroup->checkEffect->setEnabled(false);
    EffectGroup->EnableEffectControls(false);

    SourcePlayer = std::move(sourcePlayer);
    SegmentPlayer = std::move(segmentPlayer);
    SegmentPlayer->RampEdges = m_rampEdges;
    SourcePlayer->OnStop = [this] { SourcePlaybackEnded(); };
    SegmentPlayer->OnStop = [this] { SegmentPlaybackEnded(); };
    ShowSourceInfo(*SourcePlayer);
    m_cutter->SourceFile = path;
    waveSource->SetPeaks(std::move(peaks), SourcePlayer->LengthMs());
    edtSourceFile->setText(QString::fromStdString(path));

    EnableGroupControls(gboxSetPos, true);
    gboxOut->EnableForSource(true);
    gboxOut->SetDefaultOutputName(path);
    EffectGroup->checkEffect->setEnabled(true);
}

void TCutterFrame::ShowSourceInfo(const TPlayer& player)
{
    const std::uint32_t length = player.LengthMs();
    trackBarSource->SetMax(MsToSliderValue(length));
    lbCurrentTime->setText(QString::fromStdString(MsToTimeText(0)));
    lbTotalTime->setText(QString::fromStdString(MsToTimeText(length)));
    // A slider at Max may stand a little beyond the length.
    SetPointMask(std::max(length, SliderValueToMs(trackBarSource->Max())));
    SetPointText(edtStartPoint, 0);
    SetPointText(edtEndPoint, length);
}

void TCutterFrame::SetPointMask(std::uint32_t longestMs)
{
    const int digits = std::max(2, static_cast<int>(std::to_string(longestMs / 60000).size()));
    if (digits == m_minuteDigits)
        return;
    m_minuteDigits = digits;
    const QString mask = QString(digits, QLatin1Char('0')) + QStringLiteral(":00.000;_");
    for (QLineEdit* edit : { edtStartPoint, edtEndPoint }) {
        // The text refitted to the new mask means nothing; cleared, the
        // points set next always count as changed.
        const QSignalBlocker silent(edit);
        edit->setInputMask(mask);
        edit->clear();
    }
}

QString TCutterFrame::FitToMask(const std::string& timeText) const
{
    const int minuteDigits = static_cast<int>(timeText.size()) - 7;
    return QString(std::max(0, m_minuteDigits - minuteDigits), QLatin1Char('0'))
        + QString::fromStdString(timeText);
}

void TCutterFrame::SetPointText(QLineEdit* edit, std::uint32_t ms)
{
    edit->setText(FitToMask(MsToTimeText(ms)));
}

namespace {

// The point as the user left it: a digit place left blank reads as a blank.
std::string PointText(const QLineEdit* edit)
{
    return edit->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString();
}

} // namespace

bool TCutterFrame::ValidateCutPoints(std::uint32_t& StartMs, std::uint32_t& EndMs)
{
    StartMs = TimeTextToMs(PointText(edtStartPoint));
    EndMs = TimeTextToMs(PointText(edtEndPoint));
    return TCutter::CutPointsInOrder(StartMs, EndMs);
}

void TCutterFrame::SetSourcePlayImage(int index)
{
    btnSourcePlay->setIcon(SourcePlayImage(index));
    btnSourcePlay->setProperty("ImageIndex", index);
}

// --- Whole-file playback ---

void TCutterFrame::btnOpenSourceClick()
{
    const std::string path = Dialogs().openFile("选择待剪切的音乐文件",
        "支持的格式(mp3/wma/wav)|*.mp3;*.wma;*.wav|Mp3 (*.mp3)|*.mp3|Wma (*.wma)|*.wma|Wav (*.wav)|*.wav|"
        "所有文件 (*.*)|*.*");
    if (!path.empty())
        LoadSourceFile(path);
}

void TCutterFrame::btnRecordClick()
{
    if (!m_record)
        return;
    if (const std::optional<std::string> recording = m_record())
        LoadSourceFile(*recording);
}

void TCutterFrame::btnSourcePlayClick()
{
    if (!SourcePlayer)
        return;
    if (SourcePlayer->Playing())
        PauseSourcePlayback();
    else
        StartSourcePlayback();
}

void TCutterFrame::StartSourcePlayback()
{
    StopSegmentPreview();
    if (!SourcePlayer || SourcePlayer->Playing())
        return;
    SetSourcePlayImage(1);
    timerMain->start();
    SourcePlayer->Play();
}

void TCutterFrame::PauseSourcePlayback()
{
    if (!SourcePlayer || !SourcePlayer->Playing())
        return;
    SourcePlayer->Pause();
    SetSourcePlayImage(0);
    timerMain->stop();
    // The label shows the very millisecond the point buttons take next, not
    // the last tick's: pinned, the position no longer runs on with the sound
    // still playing out.
    SourcePlayer->PinPosition();
    ShowSourcePosition(SourcePlayer->PositionMs());
}

void TCutterFrame::ResetSourcePlayback()
{
    if (!SourcePlayer)
        return;
    SourcePlayer->Pause();
    SourcePlayer->SeekMs(0);
    SetSourcePlayImage(0);
    timerMain->stop();
    trackBarSource->SetSliderPosition(SliderNumber_Main, 0);
}

void TCutterFrame::SourcePlaybackEnded()
{
    if (!SourcePlayer)
        return;
    // Not rewound: a stream that played to its end starts again from the
    // beginning.
    SourcePlayer->Pause();
    SetSourcePlayImage(0);
    timerMain->stop();
    trackBarSource->SetSliderPosition(SliderNumber_Main, 0);
    lbCurrentTime->setText(QString::fromStdString(MsToTimeText(0)));
}

void TCutterFrame::timerMainTimer()
{
    if (!SourcePlayer) {
        timerMain->stop();
        return;
    }
    ShowSourcePosition(SourcePlayer->PositionMs());
}

void TCutterFrame::ShowSourcePosition(std::uint32_t position)
{
    trackBarSource->SetSliderPosition(
        SliderNumber_Main, trackBarSource->ValueToPixel(MsToSliderValue(position)));
    lbCurrentTime->setText(QString::fromStdString(MsToTimeText(position)));
}

void TCutterFrame::MoveSourcePosition(int deltaMs)
{
    if (!SourcePlayer || !trackBarSource->isEnabled() || MainSliderDragging)
        return;
    SourcePlayer->MoveMs(deltaMs);
    ShowSourcePosition(SourcePlayer->PositionMs());
}

void TCutterFrame::trackBarSourceSliderBeforeDrag(TSliderNumber SliderNumber)
{
    if (SliderNumber != SliderNumber_Main)
        return;
    timerMain->stop();
    MainSliderDragging = true;
    trackBarSourceSliderMainChange();
}

void TCutterFrame::trackBarSourceSliderMainChange()
{
    if (!MainSliderDragging)
        return;
    const int value = trackBarSource->PixelToValue(trackBarSource->GetSliderPosition(SliderNumber_Main));
    lbCurrentTime->setText(QString::fromStdString(MsToTimeText(SliderValueToMs(value))));
}

void TCutterFrame::trackBarSourceSliderAfterDrag(TSliderNumber SliderNumber)
{
    if (SliderNumber != SliderNumber_Main)
        return;
    MainSliderDragging = false;
    if (!SourcePlayer)
        return;
    const int value = trackBarSource->PixelToValue(trackBarSource->GetSliderPosition(SliderNumber_Main));
    SourcePlayer->SeekMs(static_cast<std::uint32_t>(value) * 500);
    // Also while paused; the label then keeps the position sought.
    timerMain->start();
}

// --- Cut points ---

void TCutterFrame::btnStartPointClick()
{
    if (SourcePlayer)
        SetPointText(edtStartPoint, SourcePlayer->PositionMs());
}

void TCutterFrame::btnEndPointClick()
{
    if (SourcePlayer)
        SetPointText(edtEndPoint, SourcePlayer->PositionMs());
}

void TCutterFrame::StepPoint(QLineEdit* edit, TSpinButton* spin, bool up)
{
    std::uint32_t t = 0;
    try {
        t = TimeTextToMs(PointText(edit));
    } catch (...) {
        // The error report is modal: a half held down must not keep
        // repeating behind it.
        spin->Release();
        throw;
    }
    if (!up)
        t = t < 300 ? 0 : t - 300;
    else if (SourcePlayer)
        t = t + 300 > SourcePlayer->LengthMs() ? SourcePlayer->LengthMs() : t + 300;
    SetPointText(edit, t);
}

void TCutterFrame::spinStartPointTopClick()
{
    StepPoint(edtStartPoint, spinStartPoint, true);
}

void TCutterFrame::spinStartPointBottomClick()
{
    StepPoint(edtStartPoint, spinStartPoint, false);
}

void TCutterFrame::spinEndPointTopClick()
{
    StepPoint(edtEndPoint, spinEndPoint, true);
}

void TCutterFrame::spinEndPointBottomClick()
{
    StepPoint(edtEndPoint, spinEndPoint, false);
}

bool TCutterFrame::RangeSliderDragging() const
{
    return trackBarSource->IsSliderDragging(SliderNumber_1)
        || trackBarSource->IsSliderDragging(SliderNumber_2);
}

void TCutterFrame::SetSliderFromPoint(QLineEdit* edit, TSliderNumber slider)
{
    // A text written by a drag already stands where the slider is.
    if (RangeSliderDragging())
        return;
    std::uint32_t t = 0;
    try {
        t = TimeTextToMs(PointText(edit));
    } catch (const std::exception&) {
        return; // still being typed
    }
    trackBarSource->SetSliderPosition(slider, trackBarSource->ValueToPixel(MsToSliderValue(t)));
}

void TCutterFrame::edtStartPointChange()
{
    SetSliderFromPoint(edtStartPoint, SliderNumber_1);
}

void TCutterFrame::edtEndPointChange()
{
    SetSliderFromPoint(edtEndPoint, SliderNumber_2);
}

void TCutterFrame::FillPointBlanks(QLineEdit* edit)
{
    edit->setText(edit->displayText().replace(QLatin1Char('_'), QLatin1Char('0')));
}

void TCutterFrame::edtStartPointExit()
{
    FillPointBlanks(edtStartPoint);
}

void TCutterFrame::edtEndPointExit()
{
    FillPointBlanks(edtEndPoint);
    std::uint32_t t = 0;
    try {
        t = TimeTextToMs(PointText(edtEndPoint));
    } catch (const std::exception&) {
        return;
    }
    if (SourcePlayer && t > SourcePlayer->LengthMs())
        t = SourcePlayer->LengthMs();
    SetPointText(edtEndPoint, t);
}

void TCutterFrame::SetPointFromSlider(QLineEdit* edit, TSliderNumber slider)
{
    if (!RangeSliderDragging())
        return;
    const int value = trackBarSource->PixelToValue(trackBarSource->GetSliderPosition(slider));
    SetPointText(edit, SliderValueToMs(value));
}

void TCutterFrame::trackBarSourceSlider1Change()
{
    SetPointFromSlider(edtStartPoint, SliderNumber_1);
}

void TCutterFrame::trackBarSourceSlider2Change()
{
    SetPointFromSlider(edtEndPoint, SliderNumber_2);
}

// --- Segment preview ---

void TCutterFrame::btnSegPlayClick()
{
    if (!SegmentPlayer)
        return;
    if (SegmentPlayer->Playing())
        StopSegmentPreview();
    else
        StartSegmentPreview();
}

void TCutterFrame::StartSegmentPreview()
{
    PauseSourcePlayback();
    if (!SegmentPlayer || SegmentPlayer->Playing())
        return;
    std::uint32_t start = 0, end = 0;
    if (!ValidateCutPoints(start, end) || SegmentPlayer->Playing())
        return;
    std::uint32_t from = start;
    if (trackBarSeg->maximum() > 0) {
        from = start
            + static_cast<std::uint32_t>(std::trunc(
                static_cast<double>(trackBarSeg->value()) / trackBarSeg->maximum() * (end - start)));
        if (from >= end) {
            trackBarSeg->setValue(0);
            StopSegmentPreview();
            return;
        }
    }
    btnSegPlay->setText(QStringLiteral("停止"));
    timerSeg->start();
    SegmentPlayer->PlayRange(start, end, from);
}

void TCutterFrame::StopSegmentPreview()
{
    if (!SegmentPlayer || !SegmentPlayer->Playing())
        return;
    SegmentPlayer->Pause();
    btnSegPlay->setText(QStringLiteral("片段试听"));
    timerSeg->stop();
    trackBarSeg->setValue(0);
    SegmentPlayer->RemoveRangeSync();
}

void TCutterFrame::SegmentPlaybackEnded()
{
    StopSegmentPreview();
}

void TCutterFrame::timerSegTimer()
{
    if (!SegmentPlayer) {
        timerSeg->stop();
        return;
    }
    const std::uint32_t rangeStart = SegmentPlayer->RangeStart();
    const std::uint32_t rangeLength = SegmentPlayer->RangeLength();
    const std::uint32_t position = SegmentPlayer->PositionMs();
    if (rangeLength > 0) {
        const std::uint32_t relative = position < rangeStart ? 0 : position - rangeStart;
        trackBarSeg->setValue(
            RoundHalfEven(static_cast<double>(relative) / rangeLength * trackBarSeg->maximum()));
    }
}

void TCutterFrame::PlaceSegThumb(double x)
{
    const int range = trackBarSeg->maximum() - trackBarSeg->minimum();
    trackBarSeg->setValue(
        RoundHalfEven((x - 7) / (trackBarSeg->width() - 14) * range + trackBarSeg->minimum()));
}

void TCutterFrame::trackBarSegMouseDown(double x)
{
    timerSeg->stop();
    SegSliderDragging = true;
    PlaceSegThumb(x);
}

void TCutterFrame::trackBarSegMouseMove(double x, bool leftDown)
{
    if (leftDown && SegSliderDragging)
        PlaceSegThumb(x);
}

void TCutterFrame::trackBarSegMouseUp()
{
    SegSliderDragging = false;
    if (!SegmentPlayer)
        return;
    const std::uint32_t start = TimeTextToMs(PointText(edtStartPoint));
    const std::uint32_t end = TimeTextToMs(PointText(edtEndPoint));
    if (end <= start) {
        trackBarSeg->setValue(0);
        return;
    }
    const int max = trackBarSeg->maximum();
    if (max <= 0)
        return;
    if (trackBarSeg->value() == max) {
        StopSegmentPreview();
        return;
    }
    const std::uint32_t from = start
        + static_cast<std::uint32_t>(
            std::trunc(static_cast<double>(trackBarSeg->value()) / max * (end - start)));
    if (from >= SegmentPlayer->RangeEnd()) {
        StopSegmentPreview();
        return;
    }
    SegmentPlayer->SeekMs(from);
    if (SegmentPlayer->Playing())
        timerSeg->start();
}

bool TCutterFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool on = type == QEvent::Enter;
        if (watched == btnStartPoint || watched == btnEndPoint)
            trackBarSource->SetSliderBlink(SliderNumber_Main, on);
        else if (watched == edtStartPoint || watched == spinStartPoint)
            trackBarSource->SetSliderBlink(SliderNumber_1, on);
        else if (watched == edtEndPoint || watched == spinEndPoint)
            trackBarSource->SetSliderBlink(SliderNumber_2, on);
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // An edit would take the page's keys as text or cursor moves. The
        // points hold digits only: Space, B and N stay the page's there, the
        // arrows move the cursor; a read-only edit gives up the arrows too.
        const auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && IsPageKey(static_cast<QKeyEvent*>(event), edit->isReadOnly())) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (type == QEvent::FocusOut && (watched == edtStartPoint || watched == edtEndPoint)) {
        // Leaving the field; a menu or another window taking the focus is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == edtStartPoint)
                edtStartPointExit();
            else
                edtEndPointExit();
        }
        return false;
    }
    if (watched != trackBarSeg)
        return false;
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The keyboard never moves the thumb; Tab still moves the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        trackBarSegMouseDown(static_cast<QMouseEvent*>(event)->position().x());
        return true;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        trackBarSegMouseMove(mouse->position().x(), mouse->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease:
        trackBarSegMouseUp();
        return true;
    default:
        return false;
    }
}

// --- Effect preview ---

void TCutterFrame::SetEffectPlayClick(void (TCutterFrame::*handler)())
{
    m_effectPlayClick = [this, handler] { (this->*handler)(); };
}

void TCutterFrame::btnEffectPlayClickStart()
{
    StartEffectPreview();
}

void TCutterFrame::btnEffectPlayClickStop()
{
    StopEffectPreview();
}

void TCutterFrame::StartEffectPreview()
{
    std::uint32_t start = 0, end = 0;
    if (!SourcePlayer || !ValidateCutPoints(start, end))
        return;
    StopSegmentPreview();
    PauseSourcePlayback();
    EnableGroupControls(gboxSetPos, false);
    EffectGroup->checkEffect->setEnabled(false);
    if (!EffectPlayer) {
        try {
            EffectPlayer = std::make_unique<TEffectPlayer>(SourcePlayer->FileName(), m_post);
        } catch (...) {
            // Nothing plays: the page must not stay locked until the next
            // source.
            EnableGroupControls(gboxSetPos, true);
            EffectGroup->checkEffect->setEnabled(true);
            throw;
        }
        EffectPlayer->OnStop = [this] { StopEffectPreview(); };
        EffectPlayer->RampEdges = m_rampEdges;
        EffectGroup->SetLiveManager(&EffectPlayer->Manager);
    }
    EffectGroup->btnEffectPlay->setText(QStringLiteral("停止"));
    SetEffectPlayClick(&TCutterFrame::btnEffectPlayClickStop);
    EffectGroup->FillEffectManager(EffectPlayer->Manager);
    EffectPlayer->PlaySegment(start, end);
}

void TCutterFrame::StopEffectPreview()
{
    if (EffectPlayer) {
        if (EffectPlayer->Playing())
            EffectPlayer->Pause();
        EffectPlayer->RemoveRangeSync();
    }
    EffectGroup->btnEffectPlay->setText(QStringLiteral("音效试听"));
    SetEffectPlayClick(&TCutterFrame::btnEffectPlayClickStart);
    EnableGroupControls(gboxSetPos, true);
    EffectGroup->checkEffect->setEnabled(true);
}

// --- Output ---

void TCutterFrame::StartCut(TOutputFormat format)
{
    std::uint32_t start = 0, end = 0;
    if (!ValidateCutPoints(start, end))
        return;
    if (format == TOutputFormat::M4r && !KeepRingtoneWithinLimit(start, end))
        return;
    const std::string path = gboxOut->ResolveOutputPath(format, m_cutter->SourceFile);
    if (path.empty())
        return;
    const int bitrate = gboxOut->SelectedBitrate();
    EffectGroup->FillEffectManager(m_cutter->DecodeEffects);
    m_cutter->Execute(start, end, path, bitrate, format);
}

bool TCutterFrame::KeepRingtoneWithinLimit(std::uint32_t start, std::uint32_t& end)
{
    const float tempo = EffectGroup->CutTempoPercent();
    if (!RingtoneTooLong(start, end, tempo))
        return true;
    // Tenths rounded up: a cut a little over the limit never reads as 40.0.
    const auto tenths = static_cast<std::uint32_t>(std::ceil(CutResultMs(start, end, tempo) / 100));
    const std::string length = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    const std::string text = "这段铃声剪切后长 " + length + " 秒，而 iPhone 只播放铃声的前 40 秒。\r\r"
        + "要只保留前 40 秒吗？选“否”按原长度剪切，选“取消”不剪切。";
    const DialogReply reply = Dialogs().questionOrCancel("铃声太长", text, DialogReply::Yes);
    if (reply == DialogReply::Cancel)
        return false;
    if (reply == DialogReply::Yes) {
        end = RingtoneLimitEndMs(start, tempo);
        SetPointText(edtEndPoint, end);
    }
    return true;
}
