// The cutter page's source: opening it with its players and waveform,
// letting them go, and the length shown, which follows a real end found
// before the stated one.
#include "cutter/ui/cutter_frame.h"

#include "base/app_error.h"
#include "base/audio_formats.h"
#include "base/error_report.h"
#include "base/time_text.h"
#include "base/ui/dropped_files.h"
#include "controls/enable_controls.h"
#include "controls/multi_slider_trackbar.h"
#include "cutter/cutter.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/output_group.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/waveform_view.h"
#include "cutter/waveform_peaks.h"
#include "cutter/waveform_span_peaks.h"
#include "effects/effect_player.h"
#include "engine/engine.h"
#include "jobs/player.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

void TCutterFrame::LoadDroppedFiles(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    const auto audio = std::find_if(files.begin(), files.end(), IsOpenableAudioFile);
    const std::string& file = audio != files.end() ? *audio : files.front();
    ReportErrors([&] {
        LoadSourceFile(file);
        return true;
    });
}

void TCutterFrame::dragEnterEvent(QDragEnterEvent* event)
{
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

void TCutterFrame::FreePlayers()
{
    waveSource->SetPeaks(nullptr, nullptr, 0, 0);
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

void TCutterFrame::LoadSourceFile(const std::string& path)
{
    // A file that cannot be opened throws here and leaves the current source
    // playing and cuttable. The peaks are computed while the players open,
    // and let go with them if they fail.
    auto peaks = std::make_unique<TWaveformPeaks>(path, m_post, [this] {
        waveSource->update();
        if (const TWaveformPeaks* peaks = waveSource->Peaks(); peaks && peaks->Complete())
            FollowSourceEnd(peaks->DecodedLengthMs());
    });
    auto spanPeaks = std::make_unique<TWaveformSpanPeaks>(path, m_post,
        [view = waveSource](const TWaveformSpanPeaks::TPeaks& span) { view->TakeSpanPeaks(span); });
    auto sourcePlayer = std::make_unique<TPlayer>(path, m_post);
    auto segmentPlayer = std::make_unique<TPlayer>(path, m_post);
    FreePlayers();
    m_cutter->SourceFile.clear();
    EnableControls(gboxSetPos, false);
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
    zv::engine::ChannelInfo info;
    zv::engine::channelGetInfo(SourcePlayer->Stream(), info);
    waveSource->SetPeaks(std::move(peaks), std::move(spanPeaks), SourcePlayer->LengthMs(), info.rate);
    ShowCutPointsOnWave();
    edtSourceFile->setText(QString::fromStdString(path));

    EnableControls(gboxSetPos, true);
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
    m_points->FitMask(std::max(length, SliderValueToMs(trackBarSource->Max())));
    m_points->Set({ 0, length });
}

void TCutterFrame::FollowSourceEnd(std::uint32_t ms)
{
    if (!SourcePlayer || ms + TCutter::EarlyEndToleranceMs >= SourcePlayer->LengthMs())
        return;
    // Points still being typed read as the whole new length.
    TCutPoints points { 0, ms };
    try {
        points = m_points->Points();
    } catch (const AppError&) {
    }
    SourcePlayer->EndsAt(ms);
    SegmentPlayer->EndsAt(ms);
    trackBarSource->SetMax(MsToSliderValue(ms));
    lbTotalTime->setText(QString::fromStdString(MsToTimeText(ms)));
    m_points->Set(points.EndingAt(ms));
}

void TCutterFrame::SourcePlaybackEnded()
{
    m_sourcePlayback->Ended();
    FollowSourceEnd(SourcePlayer->EngineLengthMs());
}

void TCutterFrame::SegmentPlaybackEnded()
{
    StopSegmentPreview();
    FollowSourceEnd(SegmentPlayer->EngineLengthMs());
}

void TCutterFrame::ShowCutPointsOnWave()
{
    // A point being typed: the handles stay where they were.
    if (const std::optional<TCutPoints> points = m_points->Pictured())
        waveSource->SetCutPoints(points->StartMs, points->EndMs);
}
