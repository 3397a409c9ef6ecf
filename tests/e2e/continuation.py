#!/usr/bin/env python3
"""Checks that a capture goes on with a song exactly where another output of it stopped.

  continuation.py MODULE FIRST.RAW CAPTURE.RAW
        FIRST.RAW: what one output played of MODULE, played from its start (16-bit stereo at
        44.1 kHz, after any silence); CAPTURE.RAW: a capture of the output that took over.
        Renders MODULE offline as the player's engine does, finds where FIRST.RAW ends in
        that render, and requires the capture to be silent until it plays the render from
        that very frame on, sample for sample, for half a second. Prints the song's seconds
        at that frame and the seconds into the capture where it is played.
"""
import os
import sys
import tempfile

import numpy

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from seek_check import render  # noqa: E402
from soundtrack import DITHER, RATE, best_lag, differs, mono  # noqa: E402

# The piece of each recording compared, and the frames the two outputs may differ at the
# change-over by (neither output skips or repeats more).
PIECE = RATE // 2
SLACK = RATE // 100


def rendered(module, seconds):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "render.raw")
        render(module, 0, seconds, path)
        return mono(path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    first = mono(sys.argv[2])
    capture = mono(sys.argv[3])
    if len(first) < 2 * PIECE:
        sys.exit("the first output played less than a second")
    song = rendered(sys.argv[1], len(first) / RATE + 2)
    tail = first[-PIECE:]
    at = best_lag(song, tail, 0, len(song))
    if at is None or differs(song[at : at + PIECE], tail):
        sys.exit("the first output did not play the song as rendered")
    end = at + PIECE
    following = song[end : end + PIECE]
    # Where the capture plays on best, allowing a few frames either way at the change-over.
    heard = best_lag(capture, following[SLACK:], 0, len(capture))
    if heard is None:
        sys.exit("the capture is too short")
    heard -= SLACK
    bad = differs(capture[heard + SLACK : heard + PIECE], following[SLACK:])
    if bad:
        sys.exit(f"the capture does not go on with the song where it was: {bad} samples differ")
    sounding = numpy.flatnonzero(numpy.abs(capture[: max(heard - SLACK, 0)]) > DITHER)
    if len(sounding) > 0:
        sys.exit(f"the capture sounds {(heard - sounding[0]) / RATE:.3f} s before the song goes on")
    print(f"{end / RATE:.4f} {heard / RATE:.4f}")


if __name__ == "__main__":
    main()
