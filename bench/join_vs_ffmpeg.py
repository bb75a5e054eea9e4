#!/usr/bin/env python3
"""Joins five 3-minute MP3s with 0.5 s cross-fades into a 128 kbit/s MP3 with
zelvora-cli, with the ffmpeg program (a chain of acrossfade filters) and with
lame alone encoding the already-mixed PCM (the floor: what the encoder costs
by itself), and prints the ratios of their wall times and peak memory.

Run by hand, never in CI:  python3 bench/join_vs_ffmpeg.py [BIN_DIR] [--runs N]

Memory is the peak of the summed resident set of the whole process tree
(zelvora-cli feeds a separate encoder process; ffmpeg encodes in-process),
sampled every 2 ms. A nine-hour join is measured by long_join_bench.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

from cut_vs_ffmpeg import peak_memory_kb, wall_time

QUIET = ["-hide_banner", "-nostdin", "-loglevel", "error", "-y"]


def make_song(path, seconds, hz):
    # Music-like material: a tone with vibrato plus pink noise, stereo.
    subprocess.run([
        "ffmpeg", *QUIET,
        "-f", "lavfi", "-i", f"sine=frequency={hz}:duration={seconds}",
        "-f", "lavfi", "-i", f"anoisesrc=color=pink:amplitude=0.1:duration={seconds}",
        "-filter_complex", "[0]vibrato=f=5[a];[a][1]amix=inputs=2,aformat=channel_layouts=stereo",
        "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "192k", path], check=True)


def crossfade_chain(count, seconds):
    steps, last = [], "0"
    for i in range(1, count):
        label = f"x{i}"
        steps.append(f"[{last}][{i}]acrossfade=d={seconds}:c1=tri:c2=tri[{label}]")
        last = label
    return ";".join(steps), f"[{last}]"


def ffmpeg_join(files, out, codec):
    graph, last = crossfade_chain(len(files), 0.5)
    inputs = [arg for f in files for arg in ("-i", f)]
    return ["ffmpeg", *QUIET, *inputs, "-filter_complex", graph, "-map", last, *codec, out]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?", default="build/release/bin")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    cli = os.path.join(args.bin_dir, "zelvora-cli")

    with tempfile.TemporaryDirectory(prefix="zvbench-") as tmp:
        songs = [os.path.join(tmp, f"song{i}.mp3") for i in range(5)]
        for i, song in enumerate(songs):
            make_song(song, 180, 330 + 110 * i)
        out = os.path.join(tmp, "out.mp3")
        mixed = os.path.join(tmp, "mixed.wav")
        subprocess.run(ffmpeg_join(songs, mixed, ["-c:a", "pcm_s16le"]), check=True)

        def ours(files):
            return [cli, "join", *files, "-o", out, "--fade", "0.5", "--gap", "-0.5", "--bitrate", "128",
                    "--force"]

        peer = ffmpeg_join(songs, out, ["-c:a", "libmp3lame", "-b:a", "128k"])
        # lame reads the mix on its standard input, as it does from zelvora-cli.
        floor = ["sh", "-c", f'exec lame --quiet --alt-preset cbr 128 - "{out}" < "{mixed}"']

        # Interleaved, so a slow spell of the machine hits all alike.
        times = {"ours": [], "ffmpeg": [], "lame": []}
        for _ in range(args.runs):
            times["ours"].append(wall_time(ours(songs)))
            times["ffmpeg"].append(wall_time(peer))
            times["lame"].append(wall_time(floor))
        t = {name: statistics.median(runs) for name, runs in times.items()}
        print("five 3-minute MP3s, 0.5 s cross-fades, MP3 128k")
        print(f"  zelvora-cli join {t['ours']:7.3f} s")
        print(f"  ffmpeg           {t['ffmpeg']:7.3f} s   ratio {t['ours'] / t['ffmpeg']:.2f}  goal <= 0.95  "
              f"{'ok' if t['ours'] <= 0.95 * t['ffmpeg'] else 'MISSED'}")
        print(f"  lame alone       {t['lame']:7.3f} s   ratio {t['ours'] / t['lame']:.2f}  goal <= 1.10  "
              f"{'ok' if t['ours'] <= 1.10 * t['lame'] else 'MISSED'}")

        m5 = peak_memory_kb(ours(songs))
        m20 = peak_memory_kb(ours(songs * 4))
        m_peer = peak_memory_kb(peer)
        print(f"peak memory: 5 files {m5 / 1024:.1f} MB, 20 files {m20 / 1024:.1f} MB "
              f"(growth {(m20 - m5) / 1024:.1f} MB, goal <= 5 "
              f"{'ok' if m20 - m5 <= 5 * 1024 else 'MISSED'}), ffmpeg 5 files {m_peer / 1024:.1f} MB")


if __name__ == "__main__":
    main()
