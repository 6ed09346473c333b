#!/usr/bin/python3
"""Reads a message written by smtp_server.py with Python's own MIME parser
(so tests check the mail with a decoder that is not ours) and writes into
--out: headers.txt (one "Name: decoded value" a line, in the message's
order), body.txt (the text part decoded to UTF-8), and attachments/<name>
(each attachment's decoded bytes). Exit status 0 on success.
"""
import argparse
import email
import email.header
import email.policy
import os
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("message")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(args.message, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    os.makedirs(os.path.join(args.out, "attachments"), exist_ok=True)
    with open(os.path.join(args.out, "headers.txt"), "w", encoding="utf-8") as f:
        for name, value in msg.items():
            f.write("%s: %s\n" % (name, str(value)))
    body = msg.get_body(preferencelist=("plain",))
    with open(os.path.join(args.out, "body.txt"), "w", encoding="utf-8") as f:
        f.write(body.get_content() if body is not None else "")
    with open(os.path.join(args.out, "charset.txt"), "w") as f:
        f.write(body.get_content_charset() if body is not None else "")
    for part in msg.iter_attachments():
        name = part.get_filename()
        with open(os.path.join(args.out, "attachments", name), "wb") as f:
            f.write(part.get_payload(decode=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
