#!/usr/bin/python3
"""A small POP3 responder on 127.0.0.1 with a free port: an empty mailbox
for one account (--user/--password), USER/PASS log-in only. Each successful
log-in appends the user name to --log; every USER command appends
"USER <name>" to --commands. With --tls it offers STLS with the self-signed
certificate test_tls.crt. Prints "PORT <n>" once it listens.
"""
import argparse
import asyncio
import os
import ssl
import sys


async def session(reader, writer, args):
    def send(line):
        writer.write((line + "\r\n").encode())

    send("+OK vendarim test POP3 ready")
    user = None
    logged_in = False
    while True:
        raw = await reader.readline()
        if not raw:
            break
        parts = raw.decode("latin-1").rstrip("\r\n").split(" ", 1)
        cmd = parts[0].upper()
        arg = parts[1] if len(parts) > 1 else ""
        if cmd == "CAPA":
            send("+OK capability list follows")
            send("USER")
            if args.tls:
                send("STLS")
            send(".")
        elif cmd == "STLS" and args.tls:
            send("+OK begin TLS")
            await writer.drain()
            here = os.path.dirname(os.path.abspath(__file__))
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(os.path.join(here, "test_tls.crt"),
                                os.path.join(here, "test_tls.key"))
            try:
                await writer.start_tls(ctx)
            except (ssl.SSLError, OSError):
                break
            continue
        elif cmd == "USER":
            user = arg
            if args.commands:
                with open(args.commands, "a") as f:
                    f.write("USER " + user + "\n")
            send("+OK")
        elif cmd == "PASS":
            if user == args.user and arg == args.password:
                logged_in = True
                if args.log:
                    with open(args.log, "a") as f:
                        f.write(user + "\n")
                send("+OK mailbox open")
            else:
                send("-ERR authentication failed")
        elif cmd == "QUIT":
            send("+OK bye")
            await writer.drain()
            break
        elif not logged_in:
            send("-ERR log in first")
        elif cmd in ("NOOP", "RSET"):
            send("+OK")
        elif cmd == "STAT":
            send("+OK 0 0")
        elif cmd in ("LIST", "UIDL"):
            send("+OK 0 messages")
            send(".")
        else:
            send("-ERR unknown command")
        await writer.drain()
    writer.close()


async def serve(args):
    server = await asyncio.start_server(
        lambda r, w: session(r, w, args), "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--log", default="")
    ap.add_argument("--commands", default="")
    ap.add_argument("--tls", action="store_true")
    asyncio.run(serve(ap.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
