// How fast the cutter page's loudness follows the points: the meter's one
// decode of a source, then the segment's loudness for many point positions,
// as a drag asks for it. Run by hand (see loudness_vs_gain.py):
//     loudness_meter_bench FILE
// prints "scan seconds<TAB>slowest segment ms<TAB>median segment ms".

#include "base/engine_session.h"
#include "base/task_queue.h"
#include "cutter/loudness_meter.h"
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loudness_meter_bench FILE\n");
        return 2;
    }
    zv::engine::loadDecodersInBackground();
    const TEngineSession engine(zv::engine::NoSoundDevice);
    TTaskQueue gui;
    const auto start = std::chrono::steady_clock::now();
    TLoudnessMeter meter(argv[1], gui.Poster(), {});
    gui.RunUntil([&] { return meter.Complete() || meter.Failed(); });
    const std::chrono::duration<double> scan = std::chrono::steady_clock::now() - start;
    const std::optional<TLoudness> file = meter.File();
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    // Segments anywhere in the file, up to its whole length.
    std::mt19937 random(1);
    std::vector<double> ms;
    const zv::engine::Handle stream = zv::engine::streamCreateFile(argv[1], zv::engine::StreamDecode);
    const double seconds = zv::engine::channelBytes2Seconds(stream, zv::engine::channelGetLength(stream));
    zv::engine::streamFree(stream);
    const auto length = static_cast<std::uint32_t>(std::max(0.0, seconds) * 1000);
    std::uniform_int_distribution<std::uint32_t> point(0, length);
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t a = point(random);
        std::uint32_t b = point(random);
        if (a > b)
            std::swap(a, b);
        const auto t0 = std::chrono::steady_clock::now();
        meter.Segment(a, b);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.3f\t%.3f\t%.3f\n", scan.count(), ms.back(), ms[ms.size() / 2]);
    return 0;
}
