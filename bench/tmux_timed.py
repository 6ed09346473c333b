#!/usr/bin/python3
# tmux_timed.py SOCKET SESSION NAME CHECK ARG KEY...: sends the keys to the
# session of the tmux server on SOCKET (tmux -L) and prints NAME with the
# seconds until its pane passes CHECK:
#   row FIRST-LAST   a company row (a CNPJ with its picture) on one of those
#                    screen rows (from 0)
#   box ROW=TEXT     screen row ROW holds TEXT alone between its frame
#                    characters (the quick-search box)
# The keys go and the pane is read through one tmux client in control mode
# (attached with ignore-size, so the pane keeps its size): a read is a
# command on a pipe, not a new tmux process, and the pane is read again as
# soon as the answer is in. Gives up after 60 s (exit 1).
import re
import subprocess
import sys
import time

socket, session, name, check, arg = sys.argv[1:6]
keys = sys.argv[6:]
cnpj = re.compile(r"[0-9]{2}\.[0-9]{3}\.[0-9]{3}/[0-9]{4}-[0-9]{2}")

client = subprocess.Popen(["tmux", "-L", socket, "-C", "attach-session", "-t", session,
                           "-f", "ignore-size"],
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                          encoding="utf-8", errors="replace")


def command(line):
    """Runs one tmux command; the lines of its answer."""
    client.stdin.write(line + "\n")
    client.stdin.flush()
    out, inside = [], False
    for raw in client.stdout:
        raw = raw.rstrip("\n")
        if raw.startswith("%begin"):
            inside, out = True, []
        elif raw.startswith("%end") or raw.startswith("%error"):
            if inside:
                return out
        elif inside:
            out.append(raw)
    sys.exit("tmux_timed: the control client ended")


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def passed(screen):
    if check == "row":
        first, last = map(int, arg.split("-"))
        return any(cnpj.search(r) for r in screen[first:last + 1])
    row, text = arg.split("=", 1)
    line = screen[int(row)] if int(row) < len(screen) else ""
    return re.sub(r"^[^A-Za-z0-9]*|[^A-Za-z0-9]*$", "", line) == text


# Whatever the attach itself answers comes before the marker's answer.
client.stdin.write("display-message -p tmux-timed-ready\n")
client.stdin.flush()
for line in client.stdout:
    if line.strip() == "tmux-timed-ready":
        break
for line in client.stdout:
    if line.startswith("%end") or line.startswith("%error"):
        break
start = time.monotonic()
command("send-keys -t %s %s" % (quote(session), " ".join(quote(k) for k in keys)))
capture = "capture-pane -p -t %s" % quote(session)
while not passed(command(capture)):
    if time.monotonic() - start > 60:
        sys.exit("tmux_timed: %s: never shown" % name)
print("%-44s %.3f s" % (name, time.monotonic() - start))
client.stdin.close()
client.wait()
