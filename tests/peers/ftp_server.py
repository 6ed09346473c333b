#!/usr/bin/python3
"""FTP test server (pyftpdlib) on 127.0.0.1 with a free port.

Serves --root to one account (--user/--password, all rights). With --tls
it offers AUTH TLS with the self-signed certificate test_tls.crt. Each
USER command is appended as "USER <name>" to --commands. With --rate N
the data connections send and receive at most about N bytes a second (a
slow or hostile line); with --listed-size N every file is listed with N
bytes whatever it holds (a listing that lies); with --announce N the size
of every file is announced as N bytes (the SIZE reply); with --no-size
SIZE is refused, so a download learns no size before it ends; with
--port N it listens on that port instead of a free one; with
--refusal-delay S a refused log-in is answered (530) after S seconds
(default 0.2; pyftpdlib's own default is 3). Prints
"PORT <n>" on its first line once it listens, then serves until killed.
"""
import argparse
import logging
import os
import re
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--tls", action="store_true")
    ap.add_argument("--commands", default="")
    ap.add_argument("--rate", type=int, default=0)
    ap.add_argument("--listed-size", type=int, default=-1)
    ap.add_argument("--announce", type=int, default=-1)
    ap.add_argument("--no-size", action="store_true")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--refusal-delay", type=float, default=0.2)
    args = ap.parse_args()

    logging.basicConfig(level=logging.CRITICAL)
    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    if args.tls:
        here = os.path.dirname(os.path.abspath(__file__))
        handler = TLS_FTPHandler
        handler.certfile = os.path.join(here, "test_tls.crt")
        handler.keyfile = os.path.join(here, "test_tls.key")
    if args.commands:
        base = handler

        class Recording(base):
            def ftp_USER(self, line):
                with open(args.commands, "a") as f:
                    f.write("USER " + line + "\n")
                return base.ftp_USER(self, line)

        handler = Recording
    if args.rate > 0:
        class Slow(ThrottledDTPHandler):
            read_limit = args.rate
            write_limit = args.rate

        handler.dtp_handler = Slow
    if args.listed_size >= 0:
        size_field = re.compile(rb"^(-\S*\s+\S+\s+\S+\s+\S+\s+)\d+")

        class Lying(AbstractedFS):
            def format_list(self, basedir, listing, ignore_err=True):
                for line in AbstractedFS.format_list(self, basedir, listing,
                                                     ignore_err):
                    yield size_field.sub(
                        lambda m: m.group(1) + str(args.listed_size).encode(),
                        line)

        handler.abstracted_fs = Lying
    if args.announce >= 0:
        plain = handler

        class Announcing(plain):
            def ftp_SIZE(self, path):
                self.respond("213 %d" % args.announce)

        handler = Announcing
    if args.no_size:
        sizeless = handler

        class Sizeless(sizeless):
            def ftp_SIZE(self, path):
                self.respond("502 SIZE not implemented.")

        handler = Sizeless
    handler.authorizer = auth
    handler.banner = "vendarim test FTP ready"
    # pyftpdlib delays a refused login by 3 s against password guessing;
    # the tests keep it short unless they test that delay.
    handler.auth_failed_timeout = args.refusal_delay
    server = FTPServer(("127.0.0.1", args.port), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    sys.exit(main())
