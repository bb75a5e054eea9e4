/*
 * Keeps a label showing the segment's and the whole file's loudness, measured by one
 * TLoudnessMeter per source. Open replaces the meter, whose notice calls Show, and Close drops it.
 * Show reads the current points on each call and writes the text once both the file's result and
 * the points exist. SegmentLufs gives the normalisation value, scanning the segment directly when
 * the meter has no result for it.
 */
#include "cutter/ui/segment_loudness.h"

#include "base/ui/widget_text.h"
#include "cutter/loudness_meter.h"
#include "effects/loudness_scan.h"

#include <QLabel>

namespace {

QString OneDecimal(const std::optional<double>& value)
{
    // One decimal place, so -14.23 shows as "-14.2"; an absent value shows as "-inf".
    return value ? QString::number(*value, 'f', 1) : QStringLiteral("-inf");
}

} // namespace

QString LoudnessText(const TLoudness& file, const TLoudness& segment)
{
    return QTr("片段 %s LUFS，峰值 %s dBTP", OneDecimal(segment.Lufs).toStdString(),
               OneDecimal(segment.TruePeakDb).toStdString())
        + QLatin1Char('\n') + QTr("全曲 %s LUFS", OneDecimal(file.Lufs).toStdString());
}

TSegmentLoudness::TSegmentLoudness(
    QLabel& label, const PostToGui& post, std::function<std::optional<TCutPoints>()> points)
    : m_label(label)
    , m_post(post)
    , m_points(std::move(points))
{
    m_label.setToolTip(QTr("综合响度（LUFS）和真峰值（dBTP），按 EBU R128 测量"));
}

TSegmentLoudness::~TSegmentLoudness() = default;

void TSegmentLoudness::Open(const std::string& path)
{
    m_path = path;
    // Replacing the meter destroys the previous source's meter along with its callback.
    m_meter = std::make_unique<TLoudnessMeter>(path, m_post, [this] { Show(); });
    m_label.setText(QTr("正在测量响度……"));
}

void TSegmentLoudness::Close()
{
    m_meter.reset();
    m_path.clear();
    m_label.clear();
}

void TSegmentLoudness::Show()
{
    // Show may be called before Open or after Close; with no meter, nothing changes.
    if (!m_meter)
        return;
    if (m_meter->Failed()) {
        m_label.clear();
        return;
    }
    const std::optional<TLoudness> file = m_meter->File();
    const std::optional<TCutPoints> points = m_points();
    // Until both are known, the label keeps what it shows, such as the measuring text.
    if (!file || !points)
        return;
    const std::optional<TLoudness> segment = m_meter->Segment(points->StartMs, points->EndMs);
    // A segment the meter cannot give is shown from a default TLoudness.
    m_label.setText(LoudnessText(*file, segment.value_or(TLoudness {})));
}

std::optional<double> TSegmentLoudness::SegmentLufs(const TCutPoints& points) const
{
    if (m_meter) {
        if (const std::optional<TLoudness> segment = m_meter->Segment(points.StartMs, points.EndMs))
            return segment->Lufs;
    }
    // Without a source there is nothing to scan.
    if (m_path.empty())
        return std::nullopt;
    const std::optional<TLoudnessScan> scan
        = ScanLoudness(m_path, points.StartMs, points.EndMs, nullptr, TScanPeaks::Skipped);
    return scan ? scan->Blocks.Whole().Lufs : std::nullopt;
}
