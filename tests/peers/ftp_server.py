#!/usr/bin/python3
"""FTP test server (pyftpdlib) on 127.0.0.1 with a free port.

Serves --root to one account (--user/--password, all rights). Prints
"PORT <n>" on its first line once it listens, then serves until killed.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="secret")
    args = ap.parse_args()

    logging.basicConfig(level=logging.CRITICAL)
    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = auth
    handler.banner = "vendarim test FTP ready"
    # pyftpdlib delays a refused login by 3 s against password guessing;
    # the clients' connection time-out is about that long, so keep it short.
    handler.auth_failed_timeout = 0.2
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    sys.exit(main())
