#!/usr/bin/python3
"""HTTP test server (http.server) on 127.0.0.1 with a free port.

GET /files/<name> serves <name> from --root; GET /echo answers 200 with the
request headers as a JSON object; GET /status/<code> answers that status
with the body "status <code>"; GET /redirect/<path> answers 302 to /<path>; GET /loop answers 302 to itself;
GET /location?<address> answers 302 to that whole address.
Large bodies, made while sent (see bodies.py): GET /big/<n> sends n bytes
with their Content-Length, /stream/<n> the same without a length (the end
of the connection ends the body), /gzip/<n> a gzip stream that expands to n
zero bytes and /gzip-empty/<n> one of n bytes that expands to nothing (both
with "Content-Encoding: gzip" and no length).
With --tls it speaks HTTPS with the self-signed certificate test_tls.crt
beside this script, which no client trusts (for verification tests).
Prints "PORT <n>" once it listens, then serves until killed.
"""
import argparse
import json
import os
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import bodies

LARGE = {
    "/big/": (bodies.filler, None, True),
    "/stream/": (bodies.filler, None, False),
    "/gzip/": (bodies.gzip_zeros, "gzip", False),
    "/gzip-empty/": (bodies.gzip_empty, "gzip", False),
}


def make_handler(root):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, code, body, ctype="application/octet-stream", extra=()):
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            for k, v in extra:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def large(self, make, encoding, with_length, n):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if with_length:
                self.send_header("Content-Length", str(n))
            self.end_headers()
            bodies.send(self.wfile, make(n))

        def do_GET(self):
            path, _, query = self.path.partition("?")
            prefix = path[:path.find("/", 1) + 1]
            if prefix in LARGE:
                make, encoding, with_length = LARGE[prefix]
                self.large(make, encoding, with_length, int(path[len(prefix):]))
            elif path == "/loop":
                self.reply(302, b"", extra=[("Location", "/loop")])
            elif path == "/location":
                self.reply(302, b"", extra=[("Location", query)])
            elif path == "/echo":
                body = json.dumps(dict(self.headers.items())).encode()
                self.reply(200, body, "application/json")
            elif path.startswith("/status/"):
                code = int(path[len("/status/"):])
                self.reply(code, ("status %d" % code).encode(), "text/plain")
            elif path.startswith("/redirect/"):
                self.reply(302, b"", extra=[("Location", "/" + path[len("/redirect/"):])])
            elif path.startswith("/files/") and root:
                name = os.path.basename(path[len("/files/"):])
                try:
                    with open(os.path.join(root, name), "rb") as f:
                        self.reply(200, f.read())
                except OSError:
                    self.reply(404, b"no such file", "text/plain")
            else:
                self.reply(404, b"not found", "text/plain")

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default="")
    ap.add_argument("--tls", action="store_true")
    args = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.root))
    if args.tls:
        here = os.path.dirname(os.path.abspath(__file__))
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(os.path.join(here, "test_tls.crt"),
                            os.path.join(here, "test_tls.key"))
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
