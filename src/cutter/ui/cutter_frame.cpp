/*
 * Builds the cutter page and hands each control's event to a helper that owns one job: source
 * loading, whole-file playback, cut points, the segment and effect previews, loudness, undo and
 * the cut. The constructor creates controls, then helpers, then connections. InitFrame must follow
 * before any source is shown, because it creates m_cutter and m_cut, which the source's shown
 * step, LoadPreferences and the output group's check dereference. A changed point passes through
 * m_points; ShowCutPointsOnWave then updates the handles and loudness, and m_undo->Record marks
 * each finished edit.
 */
#include "cutter/ui/cutter_frame.h"

#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/ui/dropped_files.h"
#include "controls/enable_controls.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/spin_button.h"
#include "cutter/cutter.h"
#include "cutter/ui/cutter_keys.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/waveform_view.h"
#include "effects/effect_player.h"
#include "jobs/player.h"
#include "jobs/ui/output_group.h"
#include "settings/preference_data_module.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

TCutterFrame::TCutterFrame(QWidget* parent)
    : QWidget(parent)
{
    CreateControls();
    CreateWaveform();
    // The helpers take references to the controls, so they need CreateControls and CreateWaveform
    // first. ConnectEvents reaches the helpers through lambdas, so it comes last.
    CreateHelpers();
    ConnectEvents();
    // A file dragged over an edit would be typed into it as its address.
    setAcceptDrops(true);
    // Every line edit below the page, nested groups included, refuses drops, so the drag reaches
    // the page's dragEnterEvent instead.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

TCutterFrame::~TCutterFrame()
{
    // DoneFrame clears m_initialised, so a page already shut down does not free its players twice.
    if (m_initialised)
        DoneFrame();
}

void TCutterFrame::CreateHelpers()
{
    m_sourcePlayback = std::make_unique<TSourcePlayback>(
        SourcePlayer, *trackBarSource, *btnSourcePlay, *lbCurrentTime, *timerMain);
    m_sourcePlayback->SetPlayImage(0);
    m_points = std::make_unique<TCutPointEdits>(SourcePlayer, *edtStartPoint, *edtEndPoint, *trackBarSource);
    m_undo = std::make_unique<TCutterUndo>(*m_points, *EffectGroup, SourcePlayer, *gboxSetPos);
    // The preview asks for the points only when it plays; Points throws AppError while an edit's
    // text does not read.
    m_segmentPreview = std::make_unique<TSegmentPreview>(
        SegmentPlayer, *trackBarSeg, *btnSegPlay, *timerSeg, [this] { return m_points->Points(); });
    // While an effect preview plays, the cut-point group is disabled through the enable callback.
    // The playing callback swaps the button's handler, so the next click stops what the last one
    // started.
    m_effectPreview = std::make_unique<TEffectPreview>(
        EffectPlayer, *EffectGroup, [this] { return OpenEffectPlayer(); },
        [this](bool enabled) { EnableControls(gboxSetPos, enabled); },
        [this](bool playing) {
            m_effectPlayClick
                = playing ? &TCutterFrame::btnEffectPlayClickStop : &TCutterFrame::btnEffectPlayClickStart;
        });
    TCutterSource::TPageSteps steps;
    m_loudness
        = std::make_unique<TSegmentLoudness>(*lbLoudness, m_post, [this] { return m_points->Pictured(); });
    // Closing empties the cutter's source path and disables every source control.
    steps.closed = [this] {
        m_loudness->Close();
        m_cutter->SourceFile.clear();
        EnableForSource(false);
    };
    // Loudness is opened before ShowCutPointsOnWave, which shows it. Undo restarts last, so the
    // new file's state is the first one undo returns to.
    steps.shown = [this](const std::string& path) {
        // This player belongs to the newly shown file; LoadPreferences reaches only a player that
        // already exists.
        SegmentPlayer->RampEdges = m_rampEdges;
        m_cutter->SourceFile = path;
        m_loudness->Open(path);
        ShowCutPointsOnWave();
        EnableForSource(true);
        gboxOut->SetDefaultOutputName(path);
        gboxOut->RefreshSourceQuality();
        m_undo->Restart();
    };
    m_source = std::make_unique<TCutterSource>(
        TCutterSource::TParts { SourcePlayer, SegmentPlayer, *m_sourcePlayback, *m_segmentPreview,
            *m_effectPreview, *m_points, *edtSourceFile, *trackBarSource, *lbCurrentTime, *lbTotalTime,
            *waveSource },
        m_post, std::move(steps));
    // Without a source the play line stands at 0.
    waveSource->SetPlayPosition([this] { return SourcePlayer ? SourcePlayer->PositionMs() : 0; });
    m_previewPlayLine = std::make_unique<TPreviewPlayLine>(
        *waveSource, *lbCurrentTime, *timerMain, [this] { m_sourcePlayback->ShowPlayerPosition(); });
    // Each zoom key gets its own closure around a factor; it zooms about the play position and
    // does nothing without a source.
    const auto zoom = [this](double factor) {
        return [this, factor] {
            if (SourcePlayer)
                waveSource->ZoomAroundMs(SourcePlayer->PositionMs(), factor);
        };
    };
    // A child of the page, which frees it.
    new TCutterKeys(*this,
        { btnSourcePlay, btnStartPoint, btnEndPoint, btnOpenSource,
            [this](int deltaMs) { m_sourcePlayback->MoveBy(deltaMs); }, zoom(2), zoom(0.5),
            [this] { waveSource->Fit(); }, [this] { m_undo->Undo(); }, [this] { m_undo->Redo(); } },
        { edtStartPoint, edtEndPoint });
}

void TCutterFrame::ConnectEvents()
{
    connect(waveSource, &TWaveformView::Clicked, this, &TCutterFrame::waveSourceClick);
    connect(waveSource, &TWaveformView::ClickedAtMs, this,
        [this](std::uint32_t ms) { m_sourcePlayback->SeekTo(ms); });
    // A dragged handle moves its point by TCutPoints' drag rules, and the edit's text follows.
    connect(waveSource, &TWaveformView::MarkerDragged, this,
        [this](TWaveformView::TMarker marker, std::uint32_t ms) {
            m_points->Drag(marker == TWaveformView::TMarker::Start ? TPoint::Start : TPoint::End, ms);
        });
    // Undo records once, at release, not at every step of the drag.
    connect(waveSource, &TWaveformView::MarkerReleased, this, [this] { m_undo->Record(); });
    // Effects can block a source-quality cut, so each change rechecks it as well as recording
    // undo.
    connect(EffectGroup, &TEffectGroup::Changed, this, [this] {
        m_undo->Record();
        gboxOut->RefreshSourceQuality();
    });
    // Enter commits through LeavePointEdit; Esc is caught in eventFilter, since QLineEdit has no
    // signal for it.
    connect(edtStartPoint, &QLineEdit::returnPressed, this, [this] { LeavePointEdit(TPoint::Start, true); });
    connect(edtEndPoint, &QLineEdit::returnPressed, this, [this] { LeavePointEdit(TPoint::End, true); });
    connect(btnOpenSource, &QPushButton::clicked, this, Reporting([this](bool) { btnOpenSourceClick(); }));
    connect(btnRecord, &QPushButton::clicked, this, Reporting([this](bool) { btnRecordClick(); }));
    connect(btnSourcePlay, &QToolButton::clicked, this, &TCutterFrame::btnSourcePlayClick);
    connect(btnStartPoint, &QPushButton::clicked, this, &TCutterFrame::btnStartPointClick);
    connect(btnEndPoint, &QPushButton::clicked, this, &TCutterFrame::btnEndPointClick);
    connect(btnSegPlay, &QPushButton::clicked, this, &TCutterFrame::btnSegPlayClick);
    connect(edtStartPoint, &QLineEdit::textChanged, this, &TCutterFrame::edtStartPointChange);
    connect(edtEndPoint, &QLineEdit::textChanged, this, &TCutterFrame::edtEndPointChange);
    // Step throws AppError while the point's text does not read, so the spin halves go through
    // Reporting.
    connect(spinStartPoint, &TSpinButton::TopClick, this, Reporting([this] { spinStartPointTopClick(); }));
    connect(
        spinStartPoint, &TSpinButton::BottomClick, this, Reporting([this] { spinStartPointBottomClick(); }));
    connect(spinEndPoint, &TSpinButton::TopClick, this, Reporting([this] { spinEndPointTopClick(); }));
    connect(spinEndPoint, &TSpinButton::BottomClick, this, Reporting([this] { spinEndPointBottomClick(); }));
    connect(timerMain, &QTimer::timeout, this, &TCutterFrame::timerMainTimer);
    connect(timerSeg, &QTimer::timeout, this, &TCutterFrame::timerSegTimer);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderMainChange, this,
        &TCutterFrame::trackBarSourceSliderMainChange);
    // FollowSlider acts only while a range slider is dragged, so MoveSlider placing a slider from
    // the text does not write the text back.
    connect(trackBarSource, &TMultiSliderTrackbar::OnSlider1Change, this,
        &TCutterFrame::trackBarSourceSlider1Change);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSlider2Change, this,
        &TCutterFrame::trackBarSourceSlider2Change);
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderBeforeDrag, this,
        [this](auto*, TSliderNumber slider, int, int) { trackBarSourceSliderBeforeDrag(slider); });
    // A main-slider drag ends playback scrubbing; a range-slider drag is one undo step.
    connect(trackBarSource, &TMultiSliderTrackbar::OnSliderAfterDrag, this,
        [this](auto*, TSliderNumber slider, int, int) { trackBarSourceSliderAfterDrag(slider); });
    connect(gboxOut, &TOutputGroup::executeRequested, this,
        Reporting([this](TOutputFormat format) { StartCut(format); }));
    // The click runs whichever handler m_effectPlayClick points at now.
    connect(EffectGroup->btnEffectPlay, &QPushButton::clicked, this,
        Reporting([this](bool) { (this->*m_effectPlayClick)(); }));
    for (QWidget* watched : std::initializer_list<QWidget*> { btnStartPoint, btnEndPoint, edtStartPoint,
             spinStartPoint, edtEndPoint, spinEndPoint, trackBarSeg })
        watched->installEventFilter(this);
}

void TCutterFrame::InitFrame(TJobHost& cutHost, PostToGui post)
{
    m_post = std::move(post);
    // m_cut refers to m_cutter, so it is created after it.
    m_cutter = std::make_unique<TCutter>(cutHost);
    m_cut = std::make_unique<TCutterPageCut>(TCutterPageCut::TParts { *m_cutter, *gboxOut, *EffectGroup,
        *m_points, *m_source, *m_undo, *m_loudness, [this] { return ValidateCutPoints(); } });
    gboxOut->SetSourceQualityCheck(
        [this](TOutputFormat format) { return m_cut->SourceQualityObstacle(format); });
    // Also sets the accepted points, where a refused commit puts its edit back.
    m_points->Set(TCutPoints {});
    EnableForSource(false);
    LoadSliderImages();
    // From here, drag and drop onto the page is accepted.
    m_initialised = true;
}

void TCutterFrame::DoneFrame()
{
    FreePlayers();
    m_initialised = false;
}

void TCutterFrame::SetEqualizerWindow(TEqualizerForm* window)
{
    EffectGroup->SetEqualizerWindow(window);
}

void TCutterFrame::LoadPreferences(TPreferenceDataModule& preferences)
{
    // Any nonzero value means ramps on; writing back stores the setting as 0 or 1.
    m_rampEdges = preferences.ReadPrefInteger(EdgeRampsPreference, 1) != 0;
    preferences.WritePrefInteger(EdgeRampsPreference, m_rampEdges ? 1 : 0);
    m_cutter->RampEdges = m_rampEdges;
    if (SegmentPlayer)
        SegmentPlayer->RampEdges = m_rampEdges;
    if (EffectPlayer)
        EffectPlayer->RampEdges = m_rampEdges;
    gboxOut->LoadPreferences(preferences);
}

void TCutterFrame::SavePreferences(TPreferenceDataModule& preferences) const
{
    gboxOut->SavePreferences(preferences);
}

std::unique_ptr<TEffectPlayer> TCutterFrame::OpenEffectPlayer()
{
    auto player = std::make_unique<TEffectPlayer>(SourcePlayer->FileName(), m_post);
    // When playback ends by itself, the preview stops as if clicked, restoring the controls it
    // disabled.
    player->OnStop = [this] { StopEffectPreview(); };
    player->RampEdges = m_rampEdges;
    return player;
}

void TCutterFrame::EnableForSource(bool enabled)
{
    EnableControls(gboxSetPos, enabled);
    gboxOut->EnableForSource(enabled);
    EffectGroup->EnableForSource(enabled);
}

void TCutterFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Before InitFrame, or when the drag carries no usable files, the drop is refused.
    if (m_initialised && !DroppedFiles(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void TCutterFrame::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = DroppedFiles(*event->mimeData());
    if (!m_initialised || files.empty())
        return;
    event->acceptProposedAction();
    LoadDroppedFiles(files);
}

void TCutterFrame::TellFault(TCutPointsFault fault)
{
    // Without a source the fault is told against a length of 0.
    Dialogs().message(CutPointsFaultText(fault, SourcePlayer ? SourcePlayer->LengthMs() : 0));
}

std::optional<TCutPoints> TCutterFrame::ValidateCutPoints()
{
    // An unreadable text throws from here, before any fault is checked.
    const TCutPoints points = m_points->Points();
    if (const std::optional<TCutPointsFault> fault = points.Fault()) {
        TellFault(*fault);
        return std::nullopt;
    }
    return points;
}

void TCutterFrame::CommitPoint(TPoint point)
{
    if (const std::optional<std::string> refusal = m_points->Commit(point))
        Dialogs().message(*refusal);
    // Recorded even when refused, since Commit has already put the edit back at its accepted
    // point.
    m_undo->Record();
}

void TCutterFrame::LeavePointEdit(TPoint point, bool commit)
{
    // Revert writes the accepted time with setText, which clears the edit's modified flag, so the
    // commit below changes nothing.
    if (!commit)
        m_points->Revert(point);
    // Leaving commits what is left to commit.
    waveSource->setFocus(Qt::OtherFocusReason);
    // If the edit held the focus, moving it already committed through eventFilter's FocusOut
    // branch. That Set cleared the modified flag, so this call returns at once.
    CommitPoint(point);
}

void TCutterFrame::ShowCutPointsOnWave()
{
    // While a point is being typed, the handles keep their last places; loudness is shown in
    // either case.
    if (const std::optional<TCutPoints> points = m_points->Pictured())
        waveSource->SetCutPoints(points->StartMs, points->EndMs);
    m_loudness->Show();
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
    // Only one player sounds at a time: the segment preview stops before whole-file playback
    // starts.
    StopSegmentPreview();
    waveSource->FollowPlayback();
    m_sourcePlayback->Play();
}

void TCutterFrame::trackBarSourceSliderBeforeDrag(TSliderNumber SliderNumber)
{
    if (SliderNumber == SliderNumber_Main)
        m_sourcePlayback->PressSlider();
}

void TCutterFrame::trackBarSourceSliderAfterDrag(TSliderNumber SliderNumber)
{
    if (SliderNumber == SliderNumber_Main)
        m_sourcePlayback->ReleaseSlider();
    else
        m_undo->Record();
}

void TCutterFrame::timerMainTimer()
{
    m_sourcePlayback->ShowPlayerPosition();
    // Zoomed in, the position moves between the main slider's pixels.
    waveSource->ShowPlayLine();
}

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
    const std::optional<TCutPoints> points = ValidateCutPoints();
    if (!points || SegmentPlayer->Playing())
        return;
    m_segmentPreview->Play(*points);
    // The getter reads SegmentPlayer each time, so the play line follows whichever player is
    // current.
    m_previewPlayLine->Start([this] { return SegmentPlayer.get(); });
}

void TCutterFrame::StartEffectPreview()
{
    if (!SourcePlayer)
        return;
    const std::optional<TCutPoints> points = ValidateCutPoints();
    if (!points)
        return;
    StopSegmentPreview();
    PauseSourcePlayback();
    // Loudness for normalising is measured only when the option is checked.
    m_effectPreview->Play(
        *points, EffectGroup->checkNormalise->isChecked() ? m_loudness->SegmentLufs(*points) : std::nullopt);
    m_previewPlayLine->Start([this] { return EffectPlayer.get(); });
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
        // Returns false, so the watched control still handles the enter or leave itself.
        return false;
    }
    if (type == QEvent::KeyPress && (watched == edtStartPoint || watched == edtEndPoint)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        LeavePointEdit(watched == edtStartPoint ? TPoint::Start : TPoint::End, false);
        // Esc is consumed, so the edit never sees it.
        return true;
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
        // Swallowing every key but Tab and Backtab keeps the slider's own keys from moving the
        // thumb.
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Mouse presses go to the segment preview's thumb handling and are consumed, so QSlider's
        // own handling never moves the thumb.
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
