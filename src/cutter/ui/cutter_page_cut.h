#pragma once
// The cutter page's cut: the points checked, the ringtone-limit question
// before an .m4r, the output path resolved, the job run with the effect
// group's settings, and the source's real end followed when the job found it.
//
// GUI thread only.

#include "cutter/cut_points.h"
#include "jobs/output_format.h"

#include <functional>
#include <optional>
#include <string>

class TCutPointEdits;
class TCutter;
class TCutterSource;
class TCutterUndo;
class TEffectGroup;
class TOutputGroup;
class TSegmentLoudness;

class TCutterPageCut {
public:
    // The page's parts the cut uses; all outlive it. validPoints: the
    // points, or nothing after the page has said what is wrong with them.
    struct TParts {
        TCutter& cutter;
        TOutputGroup& output;
        TEffectGroup& effects;
        TCutPointEdits& points;
        TCutterSource& source;
        TCutterUndo& undo;
        TSegmentLoudness& loudness; // what a normalised cut reaches its target from
        std::function<std::optional<TCutPoints>()> validPoints;
    };

    explicit TCutterPageCut(TParts parts);

    // Checks the points, resolves the output path, then cuts with the
    // effect group's settings.
    void Start(TOutputFormat format);
    // Why a cut to format in the source quality cannot be had with the
    // source and the effect group's settings now; nothing when it can.
    std::optional<std::string> SourceQualityObstacle(TOutputFormat format);

private:
    // Before an .m4r cut of points that lasts longer than the phone plays:
    // asks whether to keep only what it plays (the end moves there), cut as
    // it is, or cancel; false when cancelled.
    bool KeepRingtoneWithinLimit(TCutPoints& points);

    TParts m;
};
