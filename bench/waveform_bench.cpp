// Time until a source's waveform peaks are complete, as the cutter page
// computes them on opening, and the memory they hold. Run by hand (see
// waveform_vs_ffmpeg.py):
//     waveform_bench FILE...
// prints, per file, "seconds<TAB>peak bytes<TAB>FILE".

#include "base/engine_session.h"
#include "base/task_queue.h"
#include "cutter/waveform_peaks.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: waveform_bench FILE...\n");
        return 2;
    }
    zv::engine::loadDecodersInBackground();
    const TEngineSession engine(zv::engine::NoSoundDevice);
    TTaskQueue gui;
    for (int i = 1; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TWaveformPeaks peaks(argv[i], gui.Poster(), {});
        gui.RunUntil([&] { return peaks.Complete() || peaks.Failed(); });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (peaks.Failed()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        std::printf("%.3f\t%zu\t%s\n", took.count(), peaks.Peaks().size() * sizeof(std::uint16_t), argv[i]);
    }
    return 0;
}
