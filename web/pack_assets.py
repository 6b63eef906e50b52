#!/usr/bin/env python3
"""Copies the assets folder for the page: each .json file without the whitespace between its tokens
(strings and numbers stay exactly as written, so the game reads the same values), everything else
as it is. Half of a scene file is indentation, and the page's start reads every character of it.

usage: pack_assets.py SOURCE OUT
"""
import json
import pathlib
import shutil
import sys

WHITESPACE = " \t\r\n"


def without_whitespace(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c in WHITESPACE:
            i += 1
        else:
            j = i
            while j < n and text[j] not in WHITESPACE and text[j] != '"':
                j += 1
            out.append(text[i:j])
            i = j
    return "".join(out)


def same_document(a, b):
    # Pairs in order, repeated keys kept: the loader's own checks see what they saw before.
    keep = lambda pairs: pairs
    try:
        return json.loads(a, object_pairs_hook=keep) == json.loads(b, object_pairs_hook=keep)
    except ValueError:
        return False


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    wanted = set()
    for file in sorted(source.rglob("*")):
        if not file.is_file():
            continue
        relative = file.relative_to(source)
        wanted.add(relative)
        target = out / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if file.suffix == ".json":
            text = file.read_text(encoding="utf-8")
            packed = without_whitespace(text)
            # A file that is not plain JSON (or that this would change) goes as written, and the
            # game reports it as it would.
            target.write_text(packed if same_document(text, packed) else text, encoding="utf-8")
        else:
            shutil.copyfile(file, target)
    # Files of an earlier copy whose source is gone.
    for file in sorted(out.rglob("*"), reverse=True):
        relative = file.relative_to(out)
        if file.is_file() and relative not in wanted:
            file.unlink()
        elif file.is_dir() and not any(file.iterdir()):
            file.rmdir()


if __name__ == "__main__":
    main()
