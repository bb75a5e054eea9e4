#!/usr/bin/env python3
"""The cost of loudness: a normalised, limited cut against the same cut with
gain alone, paired run by run with farm-bench; and how fast the cutter page's
loudness follows the points on a 60-minute MP3.

Run by hand, never in CI:  python3 bench/loudness_vs_gain.py [BIN_DIR] [--runs N]
(BIN_DIR from a build with ZV_BUILD_BENCH=ON, e.g. build/release/bin).
"""

import argparse
import os
import subprocess
import sys
import tempfile

from cut_vs_ffmpeg import make_song


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?", default="build/release/bin")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    cli = os.path.join(args.bin_dir, "zelvora-cli")

    with tempfile.TemporaryDirectory(prefix="zvbench-") as tmp:
        song, long_ = os.path.join(tmp, "3min.mp3"), os.path.join(tmp, "60min.mp3")
        make_song(song, 180)
        make_song(long_, 3600)

        def cut(output, *extra):
            return [cli, "cut", song, "-o", os.path.join(tmp, output), "--start", "00:30.000",
                    "--end", "01:30.000", "--force", *extra]

        normalised = cut("normalised.mp3", "--loudness", "-14")
        gain_alone = cut("gain.mp3", "--gain", "5", "--no-limit")
        print("normalised, limited cut (A) against the same cut with gain alone (B); goal A/B <= 1.3")
        sys.stdout.flush()
        subprocess.run(["farm-bench", "-n", str(args.runs), "--timeout", "600",
                        "--vs", " ".join(gain_alone), "--", *normalised], check=True)

        meter = os.path.join(args.bin_dir, "loudness_meter_bench")
        out = subprocess.run([meter, long_], check=True, capture_output=True, text=True).stdout.split()
        print(f"60-minute MP3: one decode for the meter {float(out[0]):.2f} s; "
              f"a segment's loudness after a point moves: slowest {float(out[1]):.3f} ms, "
              f"median {float(out[2]):.3f} ms (goal <= 100 ms)")


if __name__ == "__main__":
    main()
