#!/usr/bin/env python3
"""Serves the built page (build/web/page) over HTTP and prints where to open it.

Binds 127.0.0.1 by default; --lan binds every interface so a phone on the same network can open
the page, and prints this machine's addresses for it.
"""
import argparse
import fcntl
import functools
import http.server
import os
import socket
import struct
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt page must reach the phone on the next reload, not a cached half of the old one.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if os.environ.get("MUNCH_SERVE_LOG"):
            super().log_message(format, *args)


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
    parser.add_argument("folder", help="the folder with index.html and munch.js")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--lan", action="store_true", help="bind every interface, for a phone on this network")
    parser.add_argument("--host", help="bind this address instead")
    args = parser.parse_args()

    host = args.host or ("0.0.0.0" if args.lan else "127.0.0.1")
    handler = functools.partial(PageHandler, directory=args.folder)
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
