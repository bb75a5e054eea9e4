/*
 * Runs a cut from the cutter page. Start takes the points from validPoints and, for an .m4r, may
 * shorten them through the ringtone question. For the source-quality bitrate it checks for an
 * obstacle first, then resolves the path. It copies the effect group's settings, and a segment
 * loudness when normalising, into the cutter's DecodeEffects before executing. Afterwards the
 * cutter's RealEndMs, when set, is handed to the source, whether the job finished or threw.
 */
#include "cutter/ui/cutter_page_cut.h"

#include "base/dialogs_service.h"
#include "base/translation.h"
#include "cutter/cutter.h"
#include "cutter/ringtone_limit.h"
#include "cutter/source_quality.h"
#include "cutter/ui/cut_point_edits.h"
#include "cutter/ui/cutter_source.h"
#include "cutter/ui/cutter_undo.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/segment_loudness.h"
#include "jobs/bitrates.h"
#include "jobs/ui/output_group.h"

TCutterPageCut::TCutterPageCut(TParts parts)
    : m(std::move(parts))
{
}

void TCutterPageCut::Start(TOutputFormat format)
{
    std::optional<TCutPoints> points = m.validPoints();
    // A Cancel in the ringtone question stops here. A Yes has already shortened points in place,
    // so the cut below uses the new end.
    if (!points || (format == TOutputFormat::M4r && !KeepRingtoneWithinLimit(*points)))
        return;
    const int bitrate = m.output.SelectedBitrate();
    if (bitrate == SourceQuality) {
        if (const std::optional<std::string> obstacle = SourceQualityObstacle(format)) {
            Dialogs().message(*obstacle);
            return;
        }
    }
    const std::string path = m.output.ResolveOutputPath(format, { m.cutter.SourceFile });
    if (path.empty())
        return;
    // The manager is filled before NormaliseOn is read on the next line, so the loudness is
    // measured only when this fill turned normalisation on.
    m.effects.FillEffectManager(m.cutter.DecodeEffects);
    if (m.cutter.DecodeEffects.NormaliseOn)
        m.cutter.DecodeEffects.SegmentLufs = m.loudness.SegmentLufs(*points);
    try {
        m.cutter.Execute(*points, path, bitrate, format);
    } catch (...) {
        if (m.cutter.RealEndMs)
            m.source.FollowSourceEnd(*m.cutter.RealEndMs);
        throw;
    }
    if (m.cutter.RealEndMs)
        m.source.FollowSourceEnd(*m.cutter.RealEndMs);
}

std::optional<std::string> TCutterPageCut::SourceQualityObstacle(TOutputFormat format)
{
    m.effects.FillEffectManager(m.cutter.DecodeEffects);
    return ::SourceQualityObstacle(m.cutter.SourceFile, format, m.cutter.DecodeEffects);
}

bool TCutterPageCut::KeepRingtoneWithinLimit(TCutPoints& points)
{
    const float tempo = m.effects.CutTempoPercent();
    if (!RingtoneTooLong(points, tempo))
        return true;
    const std::string text = Tr("这段铃声剪切后长 %s 秒，而 iPhone 只播放铃声的前 40 秒。\r\r"
                                "要只保留前 40 秒吗？选“否”按原长度剪切，选“取消”不剪切。",
        CutResultSecondsText(points, tempo));
    const DialogReply reply = Dialogs().questionOrCancel(Tr("铃声太长"), text, DialogReply::Yes);
    if (reply == DialogReply::Cancel)
        return false;
    if (reply == DialogReply::Yes) {
        // The edits and the undo history get the new end too, so the page shows the points that
        // were actually cut.
        points.EndMs = RingtoneLimitEndMs(points.StartMs, tempo);
        m.points.Set(TCutPoints::TPoint::End, points.EndMs);
        m.undo.Record();
    }
    return true;
}
