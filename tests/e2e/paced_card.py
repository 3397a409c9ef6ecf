#!/usr/bin/env python3
"""A sound card for ALSA's file plugin, with a card's pace: takes 16-bit stereo at 44.1 kHz
from standard input no faster than a card would play it, appends it to FILE and ends when
the input ends, that is when the program playing closes the device. FILE.log gets a line
"opened TIME" when the device is opened and "closed TIME" when it is closed (seconds since
the epoch).

  paced_card.py FILE

ALSA's own null device takes sound as fast as it comes, which would run a song through in
moments; the file plugin writes to this through a pipe, so that the player waits for it as
for a card. In ~/.asoundrc:

  pcm.!default { type file; slave.pcm "null"; format "raw"; file "|paced_card.py FILE" }
"""
import fcntl
import os
import sys
import time

BYTES_PER_SECOND = 44100 * 4
CHUNK = BYTES_PER_SECOND // 100
# A pipe holds 64 KiB, 0.37 s of sound, at first: far more than a card holds unplayed.
PIPE_BYTES = 4096


def note(log, what):
    print(f"{what} {time.time():.3f}", file=log, flush=True)


def shrink_pipe():
    """Shrinks the pipe on standard input, which fails while it holds more than the new size."""
    try:
        fcntl.fcntl(0, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
        return True
    except OSError:
        return False


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1] + ".log", "a", encoding="utf-8") as log:
        note(log, "opened")
        start = time.monotonic()
        taken = 0
        shrunk = False
        with open(sys.argv[1], "ab", buffering=0) as out:
            while data := os.read(0, CHUNK):
                shrunk = shrunk or shrink_pipe()
                out.write(data)
                taken += len(data)
                ahead = start + taken / BYTES_PER_SECOND - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
        note(log, "closed")


if __name__ == "__main__":
    main()
