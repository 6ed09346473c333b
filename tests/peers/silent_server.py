#!/usr/bin/python3
"""A TCP server on 127.0.0.1 with a free port that accepts connections and
never says anything: clients must give up through their own time-outs.
Prints "PORT <n>" once it listens.
"""
import socket
import sys
import time


def main():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    print("PORT %d" % s.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = s.accept()
        held.append(conn)  # keep it open and silent


if __name__ == "__main__":
    sys.exit(main())
