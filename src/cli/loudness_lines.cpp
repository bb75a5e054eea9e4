/*
 * Scans a segment's loudness and prints its integrated loudness and true peak with one decimal.
 */
#include "loudness_lines.h"

#include "base/app_error.h"
#include "base/translation.h"
#include "effects/loudness_scan.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::string OneDecimal(const std::optional<double>& value)
{
    // An absent measurement prints "-inf".
    if (!value)
        return "-inf";
    char text[32];
    // %.1f rounds to one decimal: -14.04 gives "-14.0" and -0.96 gives "-1.0".
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

} // namespace

void PrintLoudness(const TInfoOptions& options, std::ostream& out)
{
    const std::optional<TLoudnessScan> scan = ScanLoudness(options.Source, options.StartMs, options.EndMs);
    if (!scan)
        throw AppError(Tr("无法测量源文件的响度：%s", options.Source));
    const TLoudness loudness = scan->Blocks.Whole();
    out << "loudness_lufs: " << OneDecimal(loudness.Lufs) << '\n'
        << "true_peak_dbtp: " << OneDecimal(loudness.TruePeakDb) << '\n';
}
