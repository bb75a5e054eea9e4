// Time until the zoomed-in waveform of a span is complete, as the cutter
// page asks for it (a request to the peaks thread, the result on the owner's
// thread), and the memory the process holds. Run by hand (see
// waveform_span_vs_ffmpeg.py):
//     waveform_span_bench FILE SPAN_SECONDS...
// For each span length, spans at several places through the file, 1000
// buckets each (a wide strip); prints per span length
// "span seconds<TAB>median seconds<TAB>slowest seconds<TAB>CPU seconds a span",
// then "peak RSS kB<TAB>value".

#include "base/engine_session.h"
#include "base/task_queue.h"
#include "cutter/waveform_span_peaks.h"
#include "engine/engine.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int Places = 7;
constexpr std::size_t Buckets = 1000;

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: waveform_span_bench FILE SPAN_SECONDS...\n");
        return 2;
    }
    zv::engine::loadDecodersInBackground();
    const TEngineSession engine(zv::engine::NoSoundDevice);
    std::int64_t frames = 0;
    int rate = 0;
    {
        const zv::engine::Handle probe
            = zv::engine::streamCreateFile(argv[1], zv::engine::StreamDecode | zv::engine::StreamPrescan);
        zv::engine::ChannelInfo info;
        if (!probe || !zv::engine::channelGetInfo(probe, info)) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
            return 1;
        }
        rate = info.rate;
        frames = static_cast<std::int64_t>(zv::engine::channelGetLength(probe)) / (2 * info.channels);
        zv::engine::streamFree(probe);
    }
    TTaskQueue gui;
    std::optional<TWaveformSpanPeaks::TPeaks> got;
    TWaveformSpanPeaks peaks(argv[1], gui.Poster(), [&](const TWaveformSpanPeaks::TPeaks& p) { got = p; });
    const auto get = [&](TWaveformSpanPeaks::TSpan span) {
        got.reset();
        peaks.Request(TWaveformSpanPeaks::TKind::Picture, span);
        gui.RunUntil([&] { return got.has_value(); });
    };
    // The file opens (and is indexed) on the peaks thread before the first
    // request is served: not part of a span's time.
    get({ 0, 1, 1 });
    for (int i = 2; i < argc; ++i) {
        const auto spanFrames = static_cast<std::int64_t>(std::atof(argv[i]) * rate);
        std::vector<double> took;
        const double cpu = CpuSeconds();
        for (int place = 0; place < Places; ++place) {
            const std::int64_t first = (frames - spanFrames) * (place + 1) / (Places + 1);
            const auto start = std::chrono::steady_clock::now();
            get({ first, spanFrames, Buckets });
            took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(took.begin(), took.end());
        std::printf("%s\t%.4f\t%.4f\t%.4f\n", argv[i], took[took.size() / 2], took.back(),
            (CpuSeconds() - cpu) / Places);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS kB\t%ld\n", usage.ru_maxrss);
    return 0;
}
