#!/usr/bin/env python3
"""Times how long the cutter page takes to have a source's waveform complete
(waveform_bench: open, index, peaks) against the ffmpeg program decoding the
same file (ffmpeg -i FILE -f null -), on a 3-minute MP3, a 60-minute MP3 and
a 60-minute FLAC, and prints the ratios of wall and CPU time and the peaks'
memory.

Run by hand, never in CI:
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_BENCH=ON -DZV_BUILD_TESTS=OFF
    cmake --build build/bench --target waveform_bench
    python3 bench/waveform_vs_ffmpeg.py build/bench/bin [--media DIR] [--runs N]

The sources are made once into DIR (a temporary folder by default): a
music-like mix whose loudness swells and fades over minutes, with a tremolo.
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

FFMPEG = ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"]


def make_source(path, seconds, codec):
    if os.path.exists(path):
        return
    subprocess.run(FFMPEG + [
        "-f", "lavfi", "-i", f"sine=frequency=220:duration={seconds}",
        "-f", "lavfi", "-i", f"sine=frequency=331:duration={seconds}",
        "-f", "lavfi", "-i", f"anoisesrc=color=pink:amplitude=0.05:duration={seconds}",
        "-filter_complex",
        "[0][1][2]amix=inputs=3,tremolo=f=1.7:d=0.5,"
        "volume='0.15+0.85*abs(sin(2*PI*t/97))':eval=frame,aformat=channel_layouts=stereo",
        "-ar", "44100"] + codec + [path], check=True)


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_timed(argv):
    """Wall and CPU seconds of one run, and its standard output."""
    cpu, start = cpu_seconds(), time.monotonic()
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    return time.monotonic() - start, cpu_seconds() - cpu, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?", default="build/bench/bin")
    parser.add_argument("--media", default=None)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.join(args.bin_dir, "waveform_bench")
    media = args.media or tempfile.mkdtemp(prefix="zv-waveform-")
    os.makedirs(media, exist_ok=True)
    sources = [
        ("3-minute MP3", os.path.join(media, "song3.mp3"), 180, ["-c:a", "libmp3lame", "-b:a", "128k"]),
        ("60-minute MP3", os.path.join(media, "song60.mp3"), 3600, ["-c:a", "libmp3lame", "-b:a", "128k"]),
        ("60-minute FLAC", os.path.join(media, "song60.flac"), 3600, ["-c:a", "flac"]),
    ]
    print(f"{'source':16} {'peaks s':>8} {'ffmpeg s':>9} {'ratio':>6}"
          f" {'peaks cpu':>10} {'ffmpeg cpu':>11} {'ratio':>6} {'peaks bytes':>12}")
    for name, path, seconds, codec in sources:
        make_source(path, seconds, codec)
        ours, ours_cpu, theirs, theirs_cpu = [], [], [], []
        for _ in range(args.runs):
            _, cpu, out = run_timed([bench, path])
            # Our wall time is taken inside the program, from the open on.
            ours.append(float(out.split("\t")[0]))
            ours_cpu.append(cpu)
            peak_bytes = int(out.split("\t")[1])
            wall, cpu, _ = run_timed(FFMPEG + ["-i", path, "-f", "null", "-"])
            theirs.append(wall)
            theirs_cpu.append(cpu)
        a, b, c, d = min(ours), min(theirs), min(ours_cpu), min(theirs_cpu)
        print(f"{name:16} {a:8.3f} {b:9.3f} {a / b:6.2f} {c:10.3f} {d:11.3f} {c / d:6.2f} {peak_bytes:12d}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
