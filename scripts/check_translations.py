#!/usr/bin/env python3
"""Fails when a text marked for translation has no English translation in
po/en.po (or a translation there has no text left), and when a Chinese text in
src/ is not marked; Verbatim() marks a Chinese text that is data, not shown.

Usage: check_translations.py WORK_FOLDER
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
KEYWORDS = ["--keyword=", "--keyword=Tr:1", "--keyword=TrPlural:1,1", "--keyword=QTr:1", "--keyword=N_"]
CHINESE = re.compile("[\u3400-\u4dbf\u4e00-\u9fff]")  # ideographs: "＋10" is no text


def run(*args):
    result = subprocess.run(args, cwd=ROOT, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{args[0]} failed:\n{result.stderr}")
    return result


def extract(files, out, keywords):
    run("xgettext", "--from-code=UTF-8", "--language=C++", "--package-name=zelvora", "--force-po",
        *keywords, "-o", str(out), *files)


def entries(pot):
    """The texts of a catalogue (adjacent string pieces joined), each with the
    places it is written at."""
    found, places, current = {}, set(), None
    for line in pot.read_text(encoding="utf-8").splitlines() + [""]:
        if line.startswith("#:"):
            places.update(line[2:].split())
        elif line.startswith("msgid "):
            current = line[len("msgid "):]
        elif current is not None and line.startswith('"'):
            current += line
        elif current is not None:
            text = re.sub(r'"\s*"', "", current)[1:-1]
            if text:
                found.setdefault(text, set()).update(places)
            places, current = set(), None
    return found


def msgids(pot):
    return set(entries(pot))


def main():
    work = pathlib.Path(sys.argv[1])
    work.mkdir(parents=True, exist_ok=True)
    failed = False

    files = sorted(str(p.relative_to(ROOT)) for p in (ROOT / "src").rglob("*") if p.suffix in (".cpp", ".h"))
    pot = work / "zelvora.pot"
    extract(files, pot, KEYWORDS)
    merged = work / "en-merged.po"
    run("msgmerge", "--quiet", "--force-po", "--no-fuzzy-matching", "-o", str(merged), "po/en.po", str(pot))
    statistics = run("msgfmt", "--check", "--statistics", "-o", "/dev/null", str(merged)).stderr.strip()
    print("po/en.po:", statistics)
    for what, options in (("without an English translation", ["--untranslated", "--no-obsolete"]),
                          ("marked fuzzy", ["--only-fuzzy", "--no-obsolete"]),
                          ("no longer in the code (remove them)", ["--only-obsolete"])):
        listed = msgids_of(run("msgattrib", *options, str(merged)).stdout, work / "listed.po")
        if listed:
            failed = True
            print(f"Texts {what}:")
            for text in sorted(listed):
                print("  " + text)

    everything = work / "all.pot"
    extract(files, everything, ["--extract-all"])
    marked = work / "marked.pot"
    extract(files, marked, KEYWORDS + ["--keyword=Verbatim"])
    # A text marked in one place and not in another is unmarked there.
    marked_places = entries(marked)
    unmarked = sorted(f"{place}: {text}" for text, places in entries(everything).items() if CHINESE.search(text)
                      for place in places - marked_places.get(text, set()))
    if unmarked:
        failed = True
        print("Chinese texts not marked with Tr(), N_() or Verbatim():")
        for text in unmarked:
            print("  " + text)
    return 1 if failed else 0


def msgids_of(text, file):
    file.write_text(text, encoding="utf-8")
    return msgids(file)


if __name__ == "__main__":
    sys.exit(main())
