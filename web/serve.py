#!/usr/bin/env python3
"""Serves the built page (build/web/page) over HTTP and prints where to open it.

Binds 127.0.0.1 by default; --lan binds every interface so a phone on the same network can open
the page, and prints this machine's addresses for it.

Files are sent as web/pack.py wrote them: the .br or .gz sibling when the browser accepts that
encoding, content-named files (munch.3f9c0a1b2d.wasm) to be kept for good, everything else (the
page, the service worker) to be checked again on every load, answered "304 Not Modified" while it
is unchanged. --log prints one line per answer: method, path, status, encoding and bytes sent.
"""
import argparse
import email.utils
import fcntl
import functools
import hashlib
import http.server
import mimetypes
import os
import re
import socket
import struct
import sys
import threading
import urllib.parse

# A content-named file, as web/pack.py names them.
HASHED = re.compile(r"\.[0-9a-f]{10}\.[A-Za-z0-9]+$")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json",
         ".json": "application/json"}
LOG_LOCK = threading.Lock()
# Preferred first: brotli packs the game a quarter smaller than gzip.
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]


def accepted(header):
    """The content codings an Accept-Encoding header allows (q above 0), lower case."""
    allowed, refused = set(), set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        name = name.strip().lower()
        if not name:
            continue
        q = 1.0
        for p in params.split(";"):
            key, _, value = p.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        (allowed if q > 0 else refused).add(name)
    if "*" in allowed:
        allowed |= {e for e, _ in ENCODINGS} - refused
    return allowed - refused


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as any real host

    def version_string(self):
        return "MunchServe"

    def __init__(self, *args, directory, log, **kwargs):
        self.directory = directory
        self.log = log
        super().__init__(*args, **kwargs)

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def find(self):
        """The file the request names inside the folder, or None."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") or "\\" in p for p in parts):
            return None
        file = os.path.join(self.directory, *parts)
        return file if os.path.isfile(file) else None

    def answer(self, body):
        file = self.find()
        if file is None:
            return self.send(404, b"Not found\n", {"Content-Type": "text/plain; charset=utf-8",
                                                     "Cache-Control": "no-cache"}, body, "-")
        ext = os.path.splitext(file)[1]
        headers = {"Content-Type": TYPES.get(ext) or mimetypes.guess_type(file)[0] or "application/octet-stream",
                   "Vary": "Accept-Encoding"}
        # Content-named files never change; the page and the service worker are asked about each time.
        immutable = HASHED.search(file) is not None
        headers["Cache-Control"] = "public, max-age=31536000, immutable" if immutable else "no-cache"
        encoding = "identity"
        allowed = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in allowed and os.path.isfile(file + suffix):
                encoding, file = name, file + suffix
                headers["Content-Encoding"] = name
                break
        with open(file, "rb") as f:
            data = f.read()
        stat = os.stat(file)
        headers["ETag"] = '"%s"' % hashlib.sha256(data).hexdigest()[:20]
        headers["Last-Modified"] = email.utils.formatdate(stat.st_mtime, usegmt=True)
        match = self.headers.get("If-None-Match")
        if match and headers["ETag"] in [m.strip().removeprefix("W/") for m in match.split(",")]:
            headers.pop("Content-Type")
            return self.send(304, b"", headers, False, encoding)
        self.send(200, data, headers, body, encoding)

    def send(self, status, data, headers, body, encoding):
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        if status != 304:
            self.send_header("Content-Length", str(len(data)))
        sent = sum(len(line) for line in getattr(self, "_headers_buffer", [])) + 2
        self.end_headers()
        if body and data:
            self.wfile.write(data)
            sent += len(data)
        if self.log:
            with LOG_LOCK:  # answers come from several threads; their lines must not mix
                print(f"{self.command} {self.path} {status} {encoding} {sent}", flush=True)

    def log_message(self, format, *args):
        pass  # --log prints its own lines, one per answer


def lan_addresses():
    """This machine's IPv4 addresses as other devices would reach them, read from its interfaces."""
    found = set()
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        for _, name in socket.if_nameindex():
            request = struct.pack("256s", name.encode()[:15])
            try:
                answer = fcntl.ioctl(probe.fileno(), 0x8915, request)  # SIOCGIFADDR
            except OSError:
                continue  # no IPv4 address on this interface
            found.add(socket.inet_ntoa(answer[20:24]))
    finally:
        probe.close()
    return sorted(a for a in found if not a.startswith("127."))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder", help="the folder web/pack.py wrote (index.html, sw.js, munch.*.js, ...)")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--lan", action="store_true", help="bind every interface, for a phone on this network")
    parser.add_argument("--host", help="bind this address instead")
    parser.add_argument("--log", action="store_true", help="print a line per answer (bytes sent)")
    args = parser.parse_args()

    host = args.host or ("0.0.0.0" if args.lan else "127.0.0.1")
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        sys.exit(f"munch: {args.folder} has no index.html (web/run --build-only writes build/web/page)")
    handler = functools.partial(PageHandler, directory=os.path.abspath(args.folder),
                                log=args.log or bool(os.environ.get("MUNCH_SERVE_LOG")))
    try:
        server = http.server.ThreadingHTTPServer((host, args.port), handler)
    except OSError as e:
        sys.exit(f"munch: cannot serve on {host}:{args.port}: {e.strerror} (try --port)")
    port = server.server_address[1]
    print(f"Munch is served at http://127.0.0.1:{port}/", flush=True)
    if host == "0.0.0.0":
        for address in lan_addresses() or ["<this machine's address>"]:
            print(f"On a phone on the same network: http://{address}:{port}/", flush=True)
    print("Ctrl+C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
