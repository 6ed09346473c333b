"""Large reply bodies made while they are sent, for the bound tests of the
HTTP peers: nothing of them is held in memory or written to disk.

Each generator yields chunks of bytes:
  filler(n)        n bytes of "0"
  gzip_zeros(n)    a gzip stream that expands to n zero bytes (a "gzip bomb":
                   about a thousandth of n on the wire)
  gzip_empty(n)    a gzip stream of at least n bytes that expands to nothing
                   (empty stored blocks)
"""
import zlib

CHUNK = 1 << 20


def filler(n):
    block = b"0" * CHUNK
    while n > 0:
        piece = block[:min(n, CHUNK)]
        n -= len(piece)
        yield piece


def gzip_zeros(n):
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = bytes(CHUNK)
    while n > 0:
        piece = block[:min(n, CHUNK)]
        n -= len(piece)
        out = z.compress(piece)
        if out:
            yield out
    yield z.flush()


def gzip_empty(n):
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    first = z.compress(b"") + z.flush(zlib.Z_SYNC_FLUSH)
    yield first
    # The stream now stands on a byte boundary, where an empty stored block
    # that is not the last is these 5 bytes.
    empty = b"\x00\x00\x00\xff\xff"
    run = empty * (CHUNK // len(empty))
    sent = len(first)
    while sent < n:
        yield run
        sent += len(run)
    yield z.flush()


def send(wfile, chunks):
    """Writes the chunks; False when the client went away meanwhile."""
    try:
        for piece in chunks:
            wfile.write(piece)
        return True
    except OSError:
        return False
