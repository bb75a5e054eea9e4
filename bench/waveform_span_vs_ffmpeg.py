#!/usr/bin/env python3
"""Times how long the cutter page takes to have a zoomed-in span of the
waveform complete (waveform_span_bench: a seek and a decode of the span on the
peaks thread) against the ffmpeg program decoding the same span
(ffmpeg -ss FROM -t SPAN -i FILE -f null -), for spans of 60 s, 10 s and 1 s of
a 60-minute MP3, and prints the ratios of wall and CPU time. The peak memory
of the benchmark on a 3-minute and on the 60-minute MP3 shows whether it
grows with the file's length.

Run by hand, never in CI:
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_BENCH=ON -DZV_BUILD_TESTS=OFF
    cmake --build build/bench --target waveform_span_bench
    python3 bench/waveform_span_vs_ffmpeg.py build/bench/bin [--media DIR] [--runs N]

The sources are those of waveform_vs_ffmpeg.py, made once into DIR.
"""

import argparse
import os
import sys
import tempfile

from waveform_vs_ffmpeg import FFMPEG, make_source, run_timed

SPANS = [60, 10, 1]
# The places waveform_span_bench takes its spans from, as fractions of the
# file (it takes seven; ffmpeg is timed at three of them).
PLACES = [2 / 8, 4 / 8, 6 / 8]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?", default="build/bench/bin")
    parser.add_argument("--media", default=None)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.join(args.bin_dir, "waveform_span_bench")
    media = args.media or tempfile.mkdtemp(prefix="zv-waveform-")
    os.makedirs(media, exist_ok=True)
    mp3 = ["-c:a", "libmp3lame", "-b:a", "128k"]
    short, long_ = os.path.join(media, "song3.mp3"), os.path.join(media, "song60.mp3")
    make_source(short, 180, mp3)
    make_source(long_, 3600, mp3)

    ours = {span: [] for span in SPANS}
    ours_cpu = {span: [] for span in SPANS}
    rss = {}
    for path in (short, long_):
        for _ in range(args.runs):
            _, _, out = run_timed([bench, path] + [str(s) for s in SPANS])
            for line in out.splitlines():
                fields = line.split("\t")
                if fields[0] == "peak RSS kB":
                    rss[path] = min(rss.get(path, 1 << 62), int(fields[1]))
                elif path == long_:
                    ours[int(fields[0])].append(float(fields[1]))
                    ours_cpu[int(fields[0])].append(float(fields[3]))

    print(f"{'60-minute MP3':14} {'span s':>6} {'peaks ms':>9} {'ffmpeg ms':>10} {'ratio':>6}"
          f" {'peaks cpu':>10} {'ffmpeg cpu':>11} {'ratio':>6}")
    for span in SPANS:
        theirs, theirs_cpu = [], []
        for _ in range(args.runs):
            for place in PLACES:
                start = (3600 - span) * place
                wall, cpu, _ = run_timed(FFMPEG + ["-ss", f"{start:.3f}", "-t", str(span), "-i", long_, "-f", "null", "-"])
                theirs.append(wall)
                theirs_cpu.append(cpu)
        a, b = sorted(ours[span])[len(ours[span]) // 2], sorted(theirs)[len(theirs) // 2]
        c, d = min(ours_cpu[span]), min(theirs_cpu)
        print(f"{'':14} {span:6d} {a * 1000:9.1f} {b * 1000:10.1f} {a / b:6.2f}"
              f" {c * 1000:10.1f} {d * 1000:11.1f} {c / d:6.2f}")
    print(f"peak RSS: {rss[short]} kB on the 3-minute MP3, {rss[long_]} kB on the 60-minute one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
