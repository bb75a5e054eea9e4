/*
 * Opens, closes and follows the cutter page's source file. Each way in (the dialog, the recorder,
 * a drop) ends in Open. Open builds the peaks and both players for the new path before Close
 * releases the old ones, then hands the players to the page, wires their OnStop and shows the
 * length and points. FollowSourceEnd is reached from complete peaks, from either player's stop and
 * from a cut. It shrinks the players, the track bar, the total time and the points to an end found
 * well before the stated length.
 */
#include "cutter/ui/cutter_source.h"

#include "base/app_error.h"
#include "base/audio_formats.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/time_text.h"
#include "base/translation.h"
#include "controls/multi_slider_trackbar.h"
#include "cutter/cutter.h"
#include "cutter/ui/cut_point_edits.h"
#include "cutter/ui/effect_preview.h"
#include "cutter/ui/segment_preview.h"
#include "cutter/ui/source_playback.h"
#include "cutter/ui/source_time_scale.h"
#include "cutter/ui/waveform_view.h"
#include "cutter/waveform_peaks.h"
#include "cutter/waveform_span_peaks.h"
#include "engine/engine.h"
#include "jobs/player.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <utility>

TCutterSource::TCutterSource(TParts parts, const PostToGui& post, TPageSteps steps)
    : m_parts(parts)
    , m_post(post)
    , m_steps(std::move(steps))
{
}

void TCutterSource::OpenChosen()
{
    const std::string path = Dialogs().openFile(Tr("选择待剪切的音乐文件"), OpenDialogFilter());
    if (!path.empty())
        Open(path);
}

void TCutterSource::OpenRecording()
{
    if (!m_record)
        return;
    if (const std::optional<std::string> recording = m_record())
        Open(*recording);
}

void TCutterSource::OpenDropped(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    // Example: for {notes.txt, a.mp3, b.wav} a.mp3 opens; for {notes.txt} alone, notes.txt is
    // tried and its open error is reported.
    const auto audio = std::find_if(files.begin(), files.end(), IsOpenableAudioFile);
    const std::string& file = audio != files.end() ? *audio : files.front();
    // Wrapping Open in ReportErrors turns a throw into a report instead of letting it leave the
    // drop handler.
    ReportErrors([&] {
        Open(file);
        return true;
    });
}

void TCutterSource::Open(const std::string& path)
{
    // A file that cannot be opened throws here and leaves the current source
    // playing and cuttable. The peaks are computed while the players open,
    // and let go with them if they fail.
    TWaveformView& wave = m_parts.waveSource;
    // The callback captures wave by reference and redraws it on each notification. Once the peaks
    // are complete, their decoded length goes to FollowSourceEnd, which ignores it unless it falls
    // well short.
    auto peaks = std::make_unique<TWaveformPeaks>(path, m_post, [this, &wave] {
        wave.update();
        if (const TWaveformPeaks* peaks = wave.Peaks(); peaks && peaks->Complete())
            FollowSourceEnd(peaks->DecodedLengthMs());
    });
    auto spanPeaks = std::make_unique<TWaveformSpanPeaks>(
        path, m_post, [&wave](const TWaveformSpanPeaks::TPeaks& span) { wave.TakeSpanPeaks(span); });
    auto sourcePlayer = std::make_unique<TPlayer>(path, m_post);
    auto segmentPlayer = std::make_unique<TPlayer>(path, m_post);
    // This is reached only after every constructor above has succeeded, so a file that fails to
    // open leaves the old source in place.
    Close();
    m_steps.closed();

    std::unique_ptr<TPlayer>& source = m_parts.SourcePlayer;
    source = std::move(sourcePlayer);
    m_parts.SegmentPlayer = std::move(segmentPlayer);
    source->OnStop = [this] { SourcePlaybackEnded(); };
    m_parts.SegmentPlayer->OnStop = [this] { SegmentPlaybackEnded(); };
    ShowSourceInfo(*source);
    zv::engine::ChannelInfo info;
    // The stream's sample rate goes to the waveform together with the length.
    zv::engine::channelGetInfo(source->Stream(), info);
    wave.SetPeaks(std::move(peaks), std::move(spanPeaks), source->LengthMs(), info.rate);
    m_parts.edtSourceFile.setText(QString::fromStdString(path));
    m_steps.shown(path);
}

void TCutterSource::Close()
{
    // The waveform lets go of its peaks before either player is freed.
    m_parts.waveSource.SetPeaks(nullptr, nullptr, 0, 0);
    // An error while stopping a player leaves it in place; the next player is
    // still handled.
    try {
        if (m_parts.SourcePlayer) {
            // The playback is rewound while the player still exists, and only then is the player
            // freed.
            m_parts.sourcePlayback.Rewind();
            m_parts.SourcePlayer.reset();
        }
    } catch (...) {
    }
    try {
        if (m_parts.SegmentPlayer) {
            m_parts.segmentPreview.Stop();
            m_parts.SegmentPlayer.reset();
        }
    } catch (...) {
    }
    m_parts.effectPreview.FreePlayer();
}

void TCutterSource::ShowSourceInfo(const TPlayer& player)
{
    const std::uint32_t length = player.LengthMs();
    TMultiSliderTrackbar& bar = m_parts.trackBarSource;
    bar.SetMax(MsToSliderValue(length));
    m_parts.lbCurrentTime.setText(QString::fromStdString(MsToTimeText(0)));
    m_parts.lbTotalTime.setText(QString::fromStdString(MsToTimeText(length)));
    m_parts.points.FitMinuteDigits(length);
    // The points start as the whole file, from 0 to its length.
    m_parts.points.Set({ 0, length });
}

void TCutterSource::FollowSourceEnd(std::uint32_t ms)
{
    // Nothing happens without a source, or when ms plus EarlyEndToleranceMs reaches the stated
    // length: an end that close counts as the full length.
    if (!m_parts.SourcePlayer || ms + TCutter::EarlyEndToleranceMs >= m_parts.SourcePlayer->LengthMs())
        return;
    // Points still being typed read as the whole new length.
    TCutPoints points { 0, ms };
    try {
        // Points throws AppError while a point's text does not read, and the default {0, ms} is
        // then kept.
        points = m_parts.points.Points();
    } catch (const AppError&) {
    }
    // Both players, the track bar's maximum and the total shown all move to the new end together.
    m_parts.SourcePlayer->EndsAt(ms);
    m_parts.SegmentPlayer->EndsAt(ms);
    m_parts.trackBarSource.SetMax(MsToSliderValue(ms));
    m_parts.lbTotalTime.setText(QString::fromStdString(MsToTimeText(ms)));
    // The points go through EndingAt(ms) before being shown, the same step that undo uses to keep
    // restored points within the source.
    m_parts.points.Set(points.EndingAt(ms));
}

void TCutterSource::SourcePlaybackEnded()
{
    m_parts.sourcePlayback.Ended();
    // The length the player's engine reports at the stop is offered as the real end.
    FollowSourceEnd(m_parts.SourcePlayer->EngineLengthMs());
}

void TCutterSource::SegmentPlaybackEnded()
{
    m_parts.segmentPreview.Stop();
    FollowSourceEnd(m_parts.SegmentPlayer->EngineLengthMs());
}
