#pragma once
// The loudness beside the cut points: the whole source's integrated loudness
// and the segment's, with the segment's true peak, from a loudness meter of
// the source, following the points as they move. The cut and the effect
// preview normalise with the segment's value it gives.
//
// GUI thread only; the meter's notice arrives through the page's PostToGui.

#include "base/gui_post.h"
#include "cutter/cut_points.h"
#include "effects/loudness_blocks.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class TLoudnessMeter;

// The label's two lines: the segment's loudness and true peak, the file's
// loudness.
QString LoudnessText(const TLoudness& file, const TLoudness& segment);

class TSegmentLoudness {
public:
    // points: the page's points, none while one is being typed.
    TSegmentLoudness(QLabel& label, const PostToGui& post, std::function<std::optional<TCutPoints>()> points);
    ~TSegmentLoudness();

    // A new source: measured from now on, "measuring" shown meanwhile.
    void Open(const std::string& path);
    // No source: nothing shown.
    void Close();
    // The points moved.
    void Show();
    // The segment's integrated loudness: from the meter's blocks once it has
    // them, else measured now from the segment alone. None for a segment
    // too short or too quiet to measure, or a source that cannot be read.
    std::optional<double> SegmentLufs(const TCutPoints& points) const;

private:
    QLabel& m_label;
    const PostToGui& m_post;
    std::function<std::optional<TCutPoints>()> m_points;
    std::string m_path;
    std::unique_ptr<TLoudnessMeter> m_meter;
};
