// The cutter page's cut: the points checked, the ringtone-limit question
// before an .m4r, the output path resolved, the job run with the effect
// group's settings, and the source's real end followed when the job found it.

#include "cutter/ui/cutter_frame.h"

#include "base/dialogs_service.h"
#include "base/translation.h"
#include "cutter/cutter.h"
#include "cutter/ringtone_limit.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/segment_loudness.h"
#include "jobs/ui/output_group.h"

void TCutterFrame::StartCut(TOutputFormat format)
{
    std::optional<TCutPoints> points = ValidateCutPoints();
    // Returns before any output path is asked for when the points fail to validate or, for an
    // .m4r, when the ringtone question is cancelled; KeepRingtoneWithinLimit may also shorten
    // points in place before the cut.
    if (!points || (format == TOutputFormat::M4r && !KeepRingtoneWithinLimit(*points)))
        return;
    const std::string path = gboxOut->ResolveOutputPath(format, { m_cutter->SourceFile });
    // An empty path means no output place was chosen, so nothing is cut.
    if (path.empty())
        return;
    const int bitrate = gboxOut->SelectedBitrate();
    EffectGroup->FillEffectManager(m_cutter->DecodeEffects);
    // The segment's loudness is measured from the checked points only when normalising is on.
    if (m_cutter->DecodeEffects.NormaliseOn)
        m_cutter->DecodeEffects.SegmentLufs = m_loudness->SegmentLufs(*points);
    try {
        m_cutter->Execute(*points, path, bitrate, format);
    } catch (...) {
        // The real end is followed even when the job throws, and the exception then goes on up
        // unchanged.
        if (m_cutter->RealEndMs)
            m_source->FollowSourceEnd(*m_cutter->RealEndMs);
        throw;
    }
    if (m_cutter->RealEndMs)
        m_source->FollowSourceEnd(*m_cutter->RealEndMs);
}

bool TCutterFrame::KeepRingtoneWithinLimit(TCutPoints& points)
{
    const float tempo = EffectGroup->CutTempoPercent();
    if (!RingtoneTooLong(points, tempo))
        return true;
    const std::string text = Tr("这段铃声剪切后长 %s 秒，而 iPhone 只播放铃声的前 40 秒。\r\r"
                                "要只保留前 40 秒吗？选“否”按原长度剪切，选“取消”不剪切。",
        CutResultSecondsText(points, tempo));
    const DialogReply reply = Dialogs().questionOrCancel(Tr("铃声太长"), text, DialogReply::Yes);
    if (reply == DialogReply::Cancel)
        return false;
    if (reply == DialogReply::Yes) {
        // On Yes the end moves to the limit worked out from the start and tempo, the sliders show
        // it, and undo records the change; on No the points stay as they were.
        points.EndMs = RingtoneLimitEndMs(points.StartMs, tempo);
        m_points->Set(TPoint::End, points.EndMs);
        m_undo->Record();
    }
    return true;
}
