#!/usr/bin/python3
"""SMTP test server (aiosmtpd) on 127.0.0.1 with a free port.

Every accepted message is written to --spool as <n>.eml (the raw message as
received) with <n>.env beside it (first line the envelope sender, then one
recipient a line). Recipients whose local part is "refused" get a 550. With --user/--password the server offers AUTH LOGIN and
PLAIN over plain connections and refuses mail before a successful login.
With --tls it offers STARTTLS with the self-signed certificate test_tls.crt
(which clients that verify certificates refuse). Each AUTH attempt is
appended as "AUTH <login>" to --commands.
Prints "PORT <n>" once it listens, then serves until killed.
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@", 1)[0] == "refused":
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%d" % self.count)
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
        os.rename(base + ".tmp", base + ".eml")
        return "250 Message accepted"


class Authenticator:
    def __init__(self, user, password, commands):
        self.user = user.encode()
        self.password = password.encode()
        self.commands = commands

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if self.commands:
            with open(self.commands, "a") as f:
                login = getattr(auth_data, "login", b"") or b""
                f.write("AUTH " + login.decode("latin-1") + "\n")
        ok = (getattr(auth_data, "login", None) == self.user and
              getattr(auth_data, "password", None) == self.password)
        return AuthResult(success=ok, handled=False)


async def serve(args):
    spool = Spool(args.spool)
    kwargs = {}
    if args.user:
        kwargs = dict(authenticator=Authenticator(args.user, args.password,
                                                  args.commands),
                      auth_required=True, auth_require_tls=False)
    if args.tls:
        here = os.path.dirname(os.path.abspath(__file__))
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(os.path.join(here, "test_tls.crt"),
                            os.path.join(here, "test_tls.key"))
        kwargs["tls_context"] = ctx
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(spool, hostname="peer.test", **kwargs), "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--spool", required=True)
    ap.add_argument("--user", default="")
    ap.add_argument("--password", default="")
    ap.add_argument("--tls", action="store_true")
    ap.add_argument("--commands", default="")
    asyncio.run(serve(ap.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
