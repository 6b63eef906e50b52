#!/usr/bin/env python3
"""Packs the browser build into the folder that is served (build/web/page, or ./run --web --dist).

Every file but the page (index.html) and the service worker (sw.js, which browsers look up by its
address to find a new version) is named after its content (munch.3f9c0a1b2d.wasm), so a host can
let browsers keep it forever; the page names this build's files and carries the build's version,
and the service worker lists them. The page's own script (page.js) is written into the page. Each
file gets .gz and .br siblings (gzip -9, brotli -q 11) where they are smaller, for servers that send
precompressed files.

usage: pack.py --source web --built build/web/raw --out build/web/page
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# The game's own files, as emscripten and web/icons.py write them into --built.
BUILT = ["munch.js", "munch.wasm", "munch.data", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
# Files of the page from --source.
SOURCE = ["warm.js"]
# The page's script, written into the page in place of its tag: run as the parser reaches it, not
# once a file of it has come, the game's script and the warm-up worker start a few tens of
# milliseconds sooner on a slow phone (the parser waited for the file, then yielded to the first
# layout).
PAGE_SCRIPT_TAG = '<script src="page.js"></script>'
HASH_LENGTH = 10
# Matches a content-named file; web/serve.py and the README's server configuration use the same.
HASHED = re.compile(r"\.[0-9a-f]{%d}\.[A-Za-z0-9]+$" % HASH_LENGTH)

MANIFEST = {
    "name": "Munch",
    "short_name": "Munch",
    "description": "Feed him, sell the weight, buy upgrades.",
    "start_url": "./",
    "scope": "./",
    "id": "./",
    "display": "standalone",
    "orientation": "portrait",
    "background_color": "#20232b",
    "theme_color": "#20232b",
}


def hashed_name(name, data):
    stem, dot, ext = name.rpartition(".")
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:HASH_LENGTH]}.{ext}"


def compress(path):
    """Writes path.gz and path.br beside path, each only where it is smaller than the file."""
    data = path.read_bytes()
    gz = path.with_name(path.name + ".gz")
    # mtime 0: the same file packs to the same bytes.
    gz.write_bytes(gzip.compress(data, compresslevel=9, mtime=0))
    br = path.with_name(path.name + ".br")
    subprocess.run(["brotli", "--quality=11", "--force", "--output=" + str(br), str(path)], check=True)
    for sibling in (gz, br):
        if sibling.stat().st_size >= len(data):
            sibling.unlink()


def pack(source, built, out):
    names = {}  # file as the sources call it -> its content name
    contents = {}
    for name in BUILT:
        contents[name] = (built / name).read_bytes()
    for name in SOURCE:
        contents[name] = (source / name).read_bytes()
    for name, data in contents.items():
        names[name] = hashed_name(name, data)

    manifest = dict(MANIFEST)
    manifest["icons"] = [
        {"src": names["icon-192.png"], "sizes": "192x192", "type": "image/png", "purpose": "any"},
        {"src": names["icon-512.png"], "sizes": "512x512", "type": "image/png", "purpose": "any"},
        {"src": names["icon-maskable-512.png"], "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
    ]
    data = (json.dumps(manifest, indent=2) + "\n").encode()
    contents["manifest.webmanifest"] = data
    names["manifest.webmanifest"] = hashed_name("manifest.webmanifest", data)

    # The build's version: every file it is made of, by content, the page and the worker included
    # (a later start plays the kept page as long as the network names the same version).
    page = (source / "index.html").read_text()
    script = (source / "page.js").read_text()
    if "</script" in script.lower() or "<!--" in script:
        sys.exit("pack.py: page.js holds text that would end or confuse the page's script tag")
    if page.count(PAGE_SCRIPT_TAG) != 1:
        sys.exit(f"pack.py: index.html has no single {PAGE_SCRIPT_TAG}")
    page = page.replace(PAGE_SCRIPT_TAG, "<script>\n" + script + "</script>")
    worker = (source / "sw.js").read_text()
    version = hashlib.sha256("\n".join(sorted(names.values()) + [page, worker]).encode()).hexdigest()[:HASH_LENGTH]

    for name, target in names.items():
        page = page.replace(f'"{name}"', f'"{target}"')
    # The files the game's loader asks for by their build names (Module.locateFile in page.js), and
    # those the warm-up worker loads (web/warm.js).
    files = {n: names[n] for n in ("munch.wasm", "munch.data", "munch.js", "warm.js")}
    page = page.replace("<!-- build: files -->",
                        f'<meta name="munch-version" content="{version}">\n'
                        f"  <script>var munchFiles = {json.dumps(files)};</script>")
    if version not in page:
        sys.exit("pack.py: index.html has no <!-- build: files --> marker")

    worker = worker.replace("'@VERSION@'", json.dumps(version))
    worker = worker.replace("['@FILES@']", json.dumps(sorted(names.values())))
    if version not in worker:
        sys.exit("pack.py: sw.js has no '@VERSION@' to fill in")

    # Written beside the folder and swapped in whole, so a server never sees half of a build.
    out.parent.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix=out.name + ".", dir=out.parent))
    try:
        for name, data in contents.items():
            (work / names[name]).write_bytes(data)
        (work / "index.html").write_text(page)
        (work / "sw.js").write_text(worker)
        for f in sorted(work.iterdir()):
            compress(f)
        os.chmod(work, 0o755)
        old = out.with_name(out.name + ".old")
        shutil.rmtree(old, ignore_errors=True)
        if out.exists():
            out.rename(old)
        work.rename(out)
        shutil.rmtree(old, ignore_errors=True)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    return version


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, type=Path, help="web/: index.html, page.js, warm.js, sw.js")
    parser.add_argument("--built", required=True, type=Path, help="emscripten's output and the icons")
    parser.add_argument("--out", required=True, type=Path, help="the folder to write (replaced whole)")
    args = parser.parse_args()
    for folder, wanted in ((args.source, SOURCE + ["index.html", "page.js", "sw.js"]), (args.built, BUILT)):
        missing = [n for n in wanted if not (folder / n).is_file()]
        if missing:
            sys.exit(f"pack.py: {', '.join(missing)} missing in {folder}")
    if shutil.which("brotli") is None:
        sys.exit("pack.py: brotli is not installed (scripts/deps.sh web installs it)")
    print(f"pack.py: build {pack(args.source, args.built, args.out)} in {args.out}")


if __name__ == "__main__":
    main()
