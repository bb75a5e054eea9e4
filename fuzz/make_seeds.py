#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into OUT/<target>/: small valid
inputs of each kind (audio made by ffmpeg and lame, presets, preferences,
time texts, command lines, zelvora-cli argument lists) and truncated and
bit-flipped variants of them. Deterministic: the same seeds on every run.

Usage: make_seeds.py OUT
"""

import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Half a second keeps every file below the fuzzers' 64 KiB input limit.
TONE = ["-f", "lavfi", "-i", "sine=frequency=440:duration=0.5:sample_rate={rate}"]

# name, sample rate, channels, ffmpeg output options
AUDIO = [
    ("pcm16.wav", 8000, 1, ["-c:a", "pcm_s16le"]),
    ("pcm8_stereo.wav", 8000, 2, ["-c:a", "pcm_u8"]),
    ("float.wav", 8000, 1, ["-c:a", "pcm_f32le"]),
    ("six_channels.wav", 4000, 6, ["-c:a", "pcm_s16le"]),
    ("wmav2.wma", 22050, 2, ["-c:a", "wmav2", "-b:a", "32k"]),
    ("wmav1.wma", 22050, 1, ["-c:a", "wmav1", "-b:a", "32k"]),
    ("flac.flac", 22050, 1, ["-c:a", "flac"]),
    ("vorbis.ogg", 22050, 1, ["-c:a", "libvorbis", "-q:a", "0"]),
    ("opus.opus", 48000, 1, ["-c:a", "libopus", "-b:a", "24k"]),
    ("aac.m4a", 22050, 1, ["-c:a", "aac", "-b:a", "32k"]),
    ("aac.m4r", 44100, 2, ["-c:a", "aac", "-b:a", "64k", "-f", "ipod"]),
    ("mp2.mp2", 22050, 1, ["-c:a", "mp2", "-b:a", "64k"]),
    ("ffmpeg_mp3.mp3", 22050, 1, ["-c:a", "libmp3lame", "-b:a", "32k"]),
    ("id3_mp3.mp3", 16000, 1, ["-c:a", "libmp3lame", "-b:a", "24k", "-metadata", "title=seed",
                               "-id3v2_version", "3", "-write_id3v1", "1"]),
    ("mp3_in.mka", 22050, 1, ["-c:a", "libmp3lame", "-b:a", "32k"]),
]

PRESETS = {
    "shipped.zveq": None,  # the first preset the program ships
    "bands_only.zveq": "[eq]\nf70=3\nf180=-3\nf16000=15\n",
    "out_of_range.zveq": "[EQ]\nF70=16\nf180=-16\nf320=+4\nf600=x\nf1000= 2\n",
    "quoted.zveq": '[desc]\nname="  Loud vocal "\nindex=-7\n[eq]\nf70="5"\n',
    "bom_comments.zveq": "\ufeff; comment\n[desc]\nname=Bom\n\n[eq]\r\nf3000=1\r\n",
    "multiline.zveq": "[desc]\nname=<<<END\nline one\nline two\nEND\n[eq]\nf70=1\n",
}

PREFERENCES = {
    "defaults.ini": "[EqDefault]\nf70=3\nf180=-2\nf16000=15\n",
    "mixed.ini": "[preference]\nLastTab=2\n\n[eqdefault]\nF70=+1\nf320=\nf600=abc\n",
    "quoted.ini": '[EqDefault]\nf70="4"\nf1000 = 7 \n; note\n',
}

TIME_TEXTS = ["00:00.000", "01:30.500", "99:59.999", "123:04.500", "71582:47.295", "00:75.000",
              "0:00.000", "__:__.___", "1.5", "0.001", " 2.25 ", "+60", "4294967.295", "1e3"]

COMMAND_LINES = [
    'lame --alt-preset cbr 128 - "/tmp/a b.mp3"',
    '"/usr/bin/ffmpeg" "-hide_banner" "-i" "-" "file:/tmp/10:30.m4r"',
    "'single quoted' \"a\\\"b\" \\$HOME `x` $(y)",
    "trailing\\",
    "\"unclosed",
    "a\0b c\0\0\"d\\",
]

CLI_ARGS = [
    ["info", "song.mp3"],
    ["cut", "song.mp3", "-o", "out.mp3", "--start", "00:01.000", "--end", "00:02.500"],
    ["cut", "song.wma", "--output=out.m4r", "--start=00:00.000", "--end=100:00.000", "--format", "m4r",
     "--bitrate", "256", "--gain", "-3.5", "--tempo", "20", "--fade-in", "1.5", "--fade-out", "0.25",
     "--eq", "1,2,3,4,5,-5,-4,-3,-2,-1", "--force"],
    ["cut", "a.mp3", "-o", "b.mp3", "--start", "00:00.000", "--end", "00:01.000", "--eq-preset", "x.zveq"],
    ["play", "song.mp3", "--start", "00:10.000"],
    ["join", "a.mp3", "b.wav", "-o", "mix.mp3", "--fade", "0", "--gap", "-60", "--bitrate", "320"],
    ["sources"],
    ["record", "-o", "r.mp3", "--seconds", "36000", "--source", "2", "--volume", "10",
     "--backing", "b.mp3", "--backing-volume", "100"],
    ["cut", "--", "-o", "x"],
    ["--help"],
]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def variants(folder, rng):
    """Adds a truncated and a bit-flipped copy of every seed in folder."""
    for seed in sorted(p for p in folder.iterdir() if p.is_file()):
        data = seed.read_bytes()
        if len(data) > 1:
            write(folder, "cut_" + seed.name, data[: len(data) // 2])
        if data:
            flipped = bytearray(data)
            for _ in range(max(1, len(data) // 512)):
                flipped[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
            write(folder, "flip_" + seed.name, bytes(flipped))


def audio(folder, work):
    for name, rate, channels, options in AUDIO:
        out = work / name
        layout = ["-ac", str(channels)]
        run("ffmpeg", "-nostdin", "-y", "-hide_banner", *[a.format(rate=rate) for a in TONE],
            *layout, "-ar", str(rate), *options, str(out))
        write(folder, name, out.read_bytes())
    with_object, flagged = protected_wma((folder / "wmav2.wma").read_bytes())
    write(folder, "drm_object.wma", with_object)
    write(folder, "drm_stream_flag.wma", flagged)
    # lame's own tag (Xing/Info with encoder delay and padding), CBR and VBR.
    wav = work / "tone.wav"
    run("ffmpeg", "-nostdin", "-y", "-hide_banner", *[a.format(rate=22050) for a in TONE], "-ac", "1",
        "-c:a", "pcm_s16le", str(wav))
    for name, options in [("lame_cbr.mp3", ["-b", "32"]), ("lame_vbr.mp3", ["-V", "9"])]:
        out = work / name
        run("lame", "--quiet", *options, str(wav), str(out))
        write(folder, name, out.read_bytes())


ASF_HEADER = bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c")
ASF_STREAM_PROPERTIES = bytes.fromhex("9107dcb7b7a9cf118ee600c00c205365")
ASF_CONTENT_ENCRYPTION = bytes.fromhex("fbb3112223bdd211b4b700a0c955fc6e")


def protected_wma(plain):
    """Two rights-protected variants of an ASF file: with a content
    encryption object, and with its stream marked encrypted."""
    size = int.from_bytes(plain[16:24], "little")
    count = int.from_bytes(plain[24:28], "little")
    # Empty secret data, protection type, key id and licence URL.
    encryption = ASF_CONTENT_ENCRYPTION + (24 + 16).to_bytes(8, "little") + bytes(16)
    with_object = (plain[:16] + (size + len(encryption)).to_bytes(8, "little")
                   + (count + 1).to_bytes(4, "little") + plain[28:30] + encryption + plain[30:])
    flagged = bytearray(plain)
    at = flagged.find(ASF_STREAM_PROPERTIES, 30, size)
    flagged[at + 73] |= 0x80
    return with_object, bytes(flagged)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as work:
        audio(out / "audio_file", Path(work))
    for name, text in PRESETS.items():
        if text is None:
            text = sorted((ROOT / "data" / "eq").glob("*.zveq"))[0].read_text()
        write(out / "eq_preset", name, text)
    for name, text in PREFERENCES.items():
        write(out / "preferences", name, text)
    for i, text in enumerate(TIME_TEXTS):
        write(out / "time_text", f"text{i:02}", text)
    for i, line in enumerate(COMMAND_LINES):
        write(out / "command_line", f"line{i:02}", line)
    for i, args in enumerate(CLI_ARGS):
        write(out / "cli_options", f"args{i:02}", "\0".join(args))
    for target in sorted(out.iterdir()):
        variants(target, rng)


if __name__ == "__main__":
    main()
