#pragma once
// The cutter page: the source file and the players on it, whole-file playback
// shown and sought on the main slider of trackBarSource and on the source's
// waveform above it (computed while the source is open), the cut points with
// their edits, spin buttons and range sliders, the segment preview, the
// effect group with the effect preview, and the output group. It owns the
// cut job.
//
// Threads: GUI thread only. The players' end notifications arrive through the
// PostToGui given to InitFrame.

#include "base/gui_post.h"
#include "controls/slider_number.h"
#include "jobs/output_format.h"

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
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
    // Records a new source: the recorded file to load, or none when nothing
    // was recorded.
    using RecordSource = std::function<std::optional<std::string>()>;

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
    void SetRecorder(RecordSource record) { m_record = std::move(record); }
    // After InitFrame: whether the previews and the cut ramp the segment's
    // edges, from the preference EdgeRampsPreference (1, the default; 0 for
    // sample-exact copies), written back so that the file shows it.
    void LoadPreferences(TPreferenceDataModule& preferences);

    // Makes the file the page's source. The file is opened before the
    // current source is let go: when it cannot be opened, throws AppError
    // with the opening message and leaves the page as it was.
    void LoadSourceFile(const std::string& path);
    // Stops and frees SourcePlayer, SegmentPlayer and EffectPlayer, in this
    // order; every error is swallowed.
    void FreePlayers();

    // Sets the enabled state of every control directly inside container and
    // of every control inside a plain panel found there; not of container.
    static void EnableGroupControls(QWidget* container, bool enabled);

    // Reads both points; false, after a message, unless start < end. Throws
    // AppError when a point text does not parse.
    bool ValidateCutPoints(std::uint32_t& StartMs, std::uint32_t& EndMs);

    void StartSourcePlayback();
    void PauseSourcePlayback();
    // Pauses, rewinds and puts the main slider at the left end.
    void ResetSourcePlayback();
    void StartSegmentPreview();
    void StopSegmentPreview();
    // Plays [start, end] through EffectPlayer with the effect group's
    // settings; the cut points and the master switch wait meanwhile.
    void StartEffectPreview();
    void StopEffectPreview();
    // Checks the points, resolves the output path, then cuts with the
    // effect group's settings.
    void StartCut(TOutputFormat format);

    TCutter& Cutter() const { return *m_cutter; }

    // Both on the loaded file, none while no source is loaded.
    std::unique_ptr<TPlayer> SourcePlayer;
    std::unique_ptr<TPlayer> SegmentPlayer;
    // Created by the first effect preview.
    std::unique_ptr<TEffectPlayer> EffectPlayer;

protected:
    // Pointer enter and leave (slider highlighting), leaving the point edits,
    // trackBarSeg's keys and mouse, and the page's keys in edits.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The track bar and the waveform take the width beyond the page's
    // smallest, the waveform also the height; the groups keep their layout.
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    // The waveform above trackBarSource, and the controls' places at the
    // page's smallest size, from which ArrangeControls lays them out.
    void CreateWaveform();
    void ArrangeControls();
    // Back on the values they stand for after the slot changed its width.
    void PlaceSliders();
    void waveSourceClick(int pixel);
    void ConnectEvents();
    void LoadSliderImages();
    void ShowSourceInfo(const TPlayer& player);
    // Mask of the point edits, with as many minute digits as the longest
    // time they can be given needs (at least two).
    void SetPointMask(std::uint32_t longestMs);
    // A time text with its minutes padded to the mask's digits.
    QString FitToMask(const std::string& timeText) const;
    void SetPointText(QLineEdit* edit, std::uint32_t ms);
    void SetSourcePlayImage(int index);
    void SetSliderFromPoint(QLineEdit* edit, TSliderNumber slider);
    void SetPointFromSlider(QLineEdit* edit, TSliderNumber slider);
    void StepPoint(QLineEdit* edit, TSpinButton* spin, bool up);
    void FillPointBlanks(QLineEdit* edit);
    void PlaceSegThumb(double x);
    bool RangeSliderDragging() const;

    // Space, B, N, Left and Right (Shift: a tenth), Ctrl+O: they work
    // wherever the focus is in the window while the page shows. The page's
    // buttons take no focus, so Space never repeats the last one clicked.
    void CreateShortcuts();
    // The label and the main slider at this position of SourcePlayer.
    void ShowSourcePosition(std::uint32_t position);
    // Moves SourcePlayer's position by deltaMs within the file, playing or
    // not.
    void MoveSourcePosition(int deltaMs);
    // Before an .m4r cut of [start, end] that lasts longer than the phone
    // plays: asks whether to keep only what it plays (end moves there),
    // cut as it is, or cancel; false when cancelled.
    bool KeepRingtoneWithinLimit(std::uint32_t start, std::uint32_t& end);

    void btnOpenSourceClick();
    // Runs the recorder the window gave; a recording it hands over becomes
    // the source.
    void btnRecordClick();
    void btnSourcePlayClick();
    void btnStartPointClick();
    void btnEndPointClick();
    void btnSegPlayClick();
    void edtStartPointChange();
    void edtEndPointChange();
    void edtStartPointExit();
    void edtEndPointExit();
    void spinStartPointTopClick();
    void spinStartPointBottomClick();
    void spinEndPointTopClick();
    void spinEndPointBottomClick();
    void timerMainTimer();
    void timerSegTimer();
    void trackBarSourceSliderMainChange();
    void trackBarSourceSlider1Change();
    void trackBarSourceSlider2Change();
    void trackBarSourceSliderBeforeDrag(TSliderNumber SliderNumber);
    void trackBarSourceSliderAfterDrag(TSliderNumber SliderNumber);
    void trackBarSegMouseDown(double x);
    void trackBarSegMouseMove(double x, bool leftDown);
    void trackBarSegMouseUp();
    void SourcePlaybackEnded();
    void SegmentPlaybackEnded();
    void btnEffectPlayClickStart();
    void btnEffectPlayClickStop();
    // Swaps btnEffectPlay's click between the two handlers above.
    void SetEffectPlayClick(void (TCutterFrame::*handler)());

    std::unique_ptr<TCutter> m_cutter;
    PostToGui m_post;
    RecordSource m_record;
    bool m_initialised = false; // between InitFrame and DoneFrame
    bool m_rampEdges = true;
    int m_minuteDigits = 2;
    bool MainSliderDragging = false;
    bool SegSliderDragging = false;
    std::function<void()> m_effectPlayClick;

    QGroupBox* GroupBox1;
    QPushButton* btnOpenSource;
    QPushButton* btnRecord;
    QLineEdit* edtSourceFile;
    QGroupBox* gboxSetPos;
    TMultiSliderTrackbar* trackBarSource;
    QToolButton* btnSourcePlay;
    QFrame* Panel1;
    QLabel* lbCurrentTime;
    QLabel* Label3;
    QLabel* lbTotalTime;
    QPushButton* btnStartPoint;
    QLineEdit* edtStartPoint;
    TSpinButton* spinStartPoint;
    QPushButton* btnEndPoint;
    QLineEdit* edtEndPoint;
    TSpinButton* spinEndPoint;
    QSlider* trackBarSeg;
    QPushButton* btnSegPlay;
    TEffectGroup* EffectGroup;
    TOutputGroup* gboxOut;
    QTimer* timerMain;
    TWaveformView* waveSource;
    QSize m_smallestSize;
    std::vector<std::pair<QWidget*, QRect>> m_smallestPlaces;
    QTimer* timerSeg;
};
