#pragma once
// The cutter page: its controls and their layout, and the wiring of the
// controls' events to the classes that do the work: the source file
// (TCutterSource), whole-file playback (TSourcePlayback), the cut points
// (TCutPointEdits), the segment preview (TSegmentPreview), the effect preview
// (TEffectPreview), undo and redo (TCutterUndo) and the page's keys
// (TCutterKeys). It owns the players and
// the cut job, tells the user what is wrong with the cut points, and asks the
// ringtone-limit question before an .m4r cut.
//
// Threads: GUI thread only. The players' end notifications arrive through the
// PostToGui given to InitFrame.

#include "base/gui_post.h"
#include "controls/slider_number.h"
#include "cutter/cut_points.h"
#include "cutter/ui/cut_point_edits.h"
#include "cutter/ui/cutter_page_cut.h"
#include "cutter/ui/cutter_source.h"
#include "cutter/ui/cutter_undo.h"
#include "cutter/ui/effect_preview.h"
#include "cutter/ui/preview_play_line.h"
#include "cutter/ui/segment_loudness.h"
#include "cutter/ui/segment_preview.h"
#include "cutter/ui/source_playback.h"
#include "jobs/output_format.h"

#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class TJobHost;
class TCutter;
class TEffectGroup;
class TEffectPlayer;
class TEqualizerForm;
class TOutputGroup;
class TMultiSliderTrackbar;
class TPlayer;
class TPreferenceDataModule;
class TSpinButton;
class TWaveformView;

inline constexpr const char* EdgeRampsPreference = "Cutter\\EdgeRamps";

class TCutterFrame : public QWidget {
    Q_OBJECT

public:
    using RecordSource = TCutterSource::RecordSource;

    explicit TCutterFrame(QWidget* parent = nullptr);
    // Runs DoneFrame if the page was initialised and not yet shut down.
    ~TCutterFrame() override;

    // Once, before anything else, with the program's engine running: the cut
    // job (reporting to cutHost, which outlives the page), the no-source
    // state and the slider images. post hands the players' notifications to
    // this thread.
    void InitFrame(TJobHost& cutHost, PostToGui post);
    // Frees the players; the engine stays the program's.
    void DoneFrame();
    // The equalizer window the effect group shows and reads; it may be
    // freed before the page.
    void SetEqualizerWindow(TEqualizerForm* window);
    // What btnRecord runs, given by the window that holds the page; without
    // one the button does nothing.
    void SetRecorder(RecordSource record) { m_source->SetRecorder(std::move(record)); }
    // After InitFrame: whether the previews and the cut ramp the segment's
    // edges, from the preference EdgeRampsPreference (1, the default; 0 for
    // sample-exact copies), written back so that the file shows it; and the
    // output group's choices as the last run left them.
    void LoadPreferences(TPreferenceDataModule& preferences);
    // The output group's choices, for the next run.
    void SavePreferences(TPreferenceDataModule& preferences) const;

    // Makes the file the page's source (TCutterSource::Open): when it cannot
    // be opened, throws AppError and leaves the page as it was.
    void LoadSourceFile(const std::string& path) { m_source->Open(path); }
    // Files dropped on the page or the window (see DroppedFiles), as
    // TCutterSource::OpenDropped takes them.
    void LoadDroppedFiles(const std::vector<std::string>& files) { m_source->OpenDropped(files); }
    // Stops and frees SourcePlayer, SegmentPlayer and EffectPlayer, in this
    // order; every error is swallowed.
    void FreePlayers() { m_source->Close(); }

    // Both points, or none after the message of their fault. Throws AppError
    // while a point's text does not read.
    std::optional<TCutPoints> ValidateCutPoints();

    // Stops the segment preview first.
    void StartSourcePlayback();
    void PauseSourcePlayback() { m_sourcePlayback->Pause(); }
    // Pauses whole-file playback first; the points must be in order.
    void StartSegmentPreview();
    void StopSegmentPreview() { m_segmentPreview->Stop(); }
    // Plays [start, end] through EffectPlayer with the effect group's
    // settings; the cut points and the master switch wait meanwhile.
    void StartEffectPreview();
    void StopEffectPreview() { m_effectPreview->Stop(); }
    // Checks the points, resolves the output path, then cuts with the
    // effect group's settings.
    void StartCut(TOutputFormat format) { m_cut->Start(format); }

    TCutter& Cutter() const { return *m_cutter; }

    // Both on the loaded file, none while no source is loaded.
    std::unique_ptr<TPlayer> SourcePlayer;
    std::unique_ptr<TPlayer> SegmentPlayer;
    // Created by the first effect preview.
    std::unique_ptr<TEffectPlayer> EffectPlayer;

protected:
    // Pointer enter and leave (slider highlighting), Esc in and leaving the
    // point edits, and trackBarSeg's keys and mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The track bar and the waveform take the width beyond the page's
    // smallest, the waveform also the height; the groups keep their layout.
    void resizeEvent(QResizeEvent* event) override;
    // Files and folders from a file manager: LoadDroppedFiles.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using TPoint = TCutPoints::TPoint;

    void CreateControls();
    // The waveform above trackBarSource, and the controls' places at the
    // page's smallest size, from which ArrangeControls lays them out.
    void CreateWaveform();
    void ArrangeControls();
    // Back on the values they stand for after the slot changed its width.
    void PlaceSliders();
    // The classes the page hands its jobs to, once the controls are there.
    void CreateHelpers();
    void ConnectEvents();
    void LoadSliderImages();
    // The controls that work on a source, with or without one.
    void EnableForSource(bool enabled);
    std::unique_ptr<TEffectPlayer> OpenEffectPlayer();
    // The plain message of fault.
    void TellFault(TCutPointsFault fault);

    // The controls' events, each handed to the class that does the job.
    void btnOpenSourceClick() { m_source->OpenChosen(); }
    void btnRecordClick() { m_source->OpenRecording(); }
    void btnSourcePlayClick();
    void btnStartPointClick() { TakePosition(TPoint::Start); }
    void btnEndPointClick() { TakePosition(TPoint::End); }
    void btnSegPlayClick();
    void edtStartPointChange() { PointTextChanged(TPoint::Start); }
    void edtEndPointChange() { PointTextChanged(TPoint::End); }
    void edtStartPointExit() { CommitPoint(TPoint::Start); }
    void edtEndPointExit() { CommitPoint(TPoint::End); }
    // The spin buttons' upper (Top) and lower (Bottom) halves.
    void spinStartPointTopClick() { Step(TPoint::Start, *spinStartPoint, true); }
    void spinStartPointBottomClick() { Step(TPoint::Start, *spinStartPoint, false); }
    void spinEndPointTopClick() { Step(TPoint::End, *spinEndPoint, true); }
    void spinEndPointBottomClick() { Step(TPoint::End, *spinEndPoint, false); }
    void timerMainTimer();
    void timerSegTimer() { m_segmentPreview->ShowProgress(); }
    void trackBarSourceSliderMainChange() { m_sourcePlayback->DragSlider(); }
    void trackBarSourceSlider1Change() { m_points->FollowSlider(TPoint::Start); }
    void trackBarSourceSlider2Change() { m_points->FollowSlider(TPoint::End); }
    void trackBarSourceSliderBeforeDrag(TSliderNumber SliderNumber);
    void trackBarSourceSliderAfterDrag(TSliderNumber SliderNumber);
    void trackBarSegMouseDown(double x) { m_segmentPreview->PressThumb(x); }
    void trackBarSegMouseMove(double x, bool leftDown) { m_segmentPreview->DragThumb(x, leftDown); }
    void trackBarSegMouseUp() { m_segmentPreview->ReleaseThumb(); }
    // An edit's text followed by its point, its slider and the handles.
    void PointTextChanged(TPoint point)
    {
        m_points->TextChanged(point);
        ShowCutPointsOnWave();
    }
    void TakePosition(TPoint point)
    {
        m_points->TakePosition(point);
        m_undo->Record();
    }
    void Step(TPoint point, TSpinButton& spin, bool up)
    {
        m_points->Step(point, spin, up);
        m_undo->Record();
    }
    // An edit left: a refused point is told.
    void CommitPoint(TPoint point);
    // Enter (committed) or Esc (typing dropped) in a point's edit: the focus
    // goes to the waveform, where the page's keys work again.
    void LeavePointEdit(TPoint point, bool commit);
    // The handles on the waveform to the points, unless one is being typed.
    void ShowCutPointsOnWave();
    void waveSourceClick(int pixel) { m_sourcePlayback->ClickSlot(pixel); }
    // btnEffectPlay's click runs one of these two, swapped by the preview
    // as it starts and stops.
    void btnEffectPlayClickStart() { StartEffectPreview(); }
    void btnEffectPlayClickStop() { StopEffectPreview(); }

    std::unique_ptr<TCutter> m_cutter;
    PostToGui m_post;
    bool m_initialised = false; // between InitFrame and DoneFrame
    bool m_rampEdges = true;
    void (TCutterFrame::*m_effectPlayClick)() = &TCutterFrame::btnEffectPlayClickStart;

    // The source file and the two ways to a new one.
    QGroupBox* GroupBox1;
    QPushButton* btnOpenSource;
    QPushButton* btnRecord;
    QLineEdit* edtSourceFile;
    // The cut points, whole-file playback and the segment preview.
    QGroupBox* gboxSetPos;
    TMultiSliderTrackbar* trackBarSource;
    QToolButton* btnSourcePlay;
    // The play position and the length.
    QFrame* Panel1;
    QLabel* lbCurrentTime;
    // The "/" between lbCurrentTime and lbTotalTime.
    QLabel* Label3;
    QLabel* lbTotalTime;
    QPushButton* btnStartPoint;
    QLineEdit* edtStartPoint;
    TSpinButton* spinStartPoint;
    QPushButton* btnEndPoint;
    QLineEdit* edtEndPoint;
    TSpinButton* spinEndPoint;
    // The segment preview's progress and starting place, in 30 steps.
    QSlider* trackBarSeg;
    QPushButton* btnSegPlay;
    // The segment's and the source's loudness.
    QLabel* lbLoudness;
    TEffectGroup* EffectGroup;
    // The output group.
    TOutputGroup* gboxOut;
    // Moves the main slider and lbCurrentTime during whole-file playback.
    QTimer* timerMain;
    // Moves trackBarSeg's thumb during the segment preview.
    QTimer* timerSeg;
    TWaveformView* waveSource;
    QSize m_smallestSize;
    std::vector<std::pair<QWidget*, QRect>> m_smallestPlaces;

    std::unique_ptr<TSourcePlayback> m_sourcePlayback;
    std::unique_ptr<TCutPointEdits> m_points;
    std::unique_ptr<TSegmentPreview> m_segmentPreview;
    std::unique_ptr<TEffectPreview> m_effectPreview;
    std::unique_ptr<TPreviewPlayLine> m_previewPlayLine;
    std::unique_ptr<TCutterUndo> m_undo;
    std::unique_ptr<TCutterSource> m_source;
    std::unique_ptr<TCutterPageCut> m_cut;
    std::unique_ptr<TSegmentLoudness> m_loudness;
};
