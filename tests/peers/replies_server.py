#!/usr/bin/python3
"""HTTP test server on 127.0.0.1 that answers with prepared replies and
records every request it receives.

--replies FILE: a JSON object read anew for every request, mapping a request
target (path with its query, or the path alone) to a reply:
  {"status": 200, "body": "text sent as UTF-8", "body_hex": "bytes in hex",
   "body_file": "path of a file sent as is", "type": "application/json",
   "delay": seconds to wait before answering,
   "location": the Location header's value (for redirects),
   "stream": "filler", "gzip_zeros" or "gzip_empty" with "size": n: a large
   body made while sent (see bodies.py), the gzip ones with
   "Content-Encoding: gzip"; sent without a length, the end of the
   connection ends it}
A target without an entry gets 404 with an empty body.
--log FILE: one JSON line per request: {"line": the request line,
"headers": [[name, value], ...]} in the order received.
Prints "PORT <n>" once it listens, then serves until killed.
"""
import argparse
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import bodies


def make_handler(replies_path, log_path):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def stream(self, entry):
            make = getattr(bodies, entry["stream"])
            self.close_connection = True
            try:
                self.send_response(entry.get("status", 200))
                self.send_header("Content-Type", entry.get("type", "application/json"))
                if entry["stream"].startswith("gzip"):
                    self.send_header("Content-Encoding", "gzip")
                self.send_header("Connection", "close")
                self.end_headers()
            except OSError:
                return
            bodies.send(self.wfile, make(entry["size"]))

        def do_GET(self):
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"line": self.requestline,
                                      "headers": list(self.headers.items())}) + "\n")
            try:
                with open(replies_path, encoding="utf-8") as f:
                    replies = json.load(f)
            except (OSError, ValueError):
                replies = {}
            entry = replies.get(self.path) or replies.get(self.path.split("?", 1)[0])
            if entry is None:
                entry = {"status": 404, "body": ""}
            if "stream" in entry:
                self.stream(entry)
                return
            if "body_file" in entry:
                with open(entry["body_file"], "rb") as f:
                    body = f.read()
            elif "body_hex" in entry:
                body = bytes.fromhex(entry["body_hex"])
            else:
                body = entry.get("body", "").encode("utf-8")
            time.sleep(entry.get("delay", 0))
            try:
                self.send_response(entry.get("status", 200))
                self.send_header("Content-Type", entry.get("type", "application/json"))
                self.send_header("Content-Length", str(len(body)))
                if "location" in entry:
                    self.send_header("Location", entry["location"])
                self.end_headers()
                self.wfile.write(body)
            except OSError:
                pass  # the client gave up (time-out tests)

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--replies", required=True)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.replies, args.log))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
