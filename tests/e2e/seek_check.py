#!/usr/bin/env python3
"""Renders a module from a place offline, and finds that render in a capture of the sink.

  seek_check.py render MODULE SECONDS LENGTH OUT.RAW
        renders LENGTH seconds of MODULE from SECONDS on with libopenmpt, as the player's
        engine does (16-bit stereo at 44.1 kHz, the song repeating), into OUT.RAW
  seek_check.py find RUN.RAW REF.RAW AFTER [similar]
        finds REF.RAW in the capture RUN.RAW after its first AFTER seconds and prints the
        seconds into the capture where REF.RAW begins; fails when the capture does not play
        it (beyond the fade at its start) sample for sample, or with "similar" (a server
        that converts what it mixes, as PipeWire does) when the two correlate less than
        SIMILAR
  seek_check.py heard BASE T REF.RAW
        the same in a recording of tests/e2e/sink_clock.py (BASE.raw, BASE.times): prints in
        ms after the wall-clock moment T (seconds since the epoch) when REF.RAW begins to be
        heard
"""
import ctypes
import ctypes.util
import sys

import numpy

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from soundtrack import DITHER, FADE, RATE, best_lag, differs, mono  # noqa: E402


# What a resampled capture of the same sound still reaches; another place of the song, or
# another song, falls far below.
SIMILAR = 0.99


def render(module_path, seconds, length, out_path):
    lib = ctypes.CDLL(ctypes.util.find_library("openmpt") or "libopenmpt.so.0")
    lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
    lib.openmpt_module_create_from_memory2.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + [
        ctypes.c_void_p] * 7
    lib.openmpt_module_set_position_seconds.restype = ctypes.c_double
    lib.openmpt_module_set_position_seconds.argtypes = [ctypes.c_void_p, ctypes.c_double]
    lib.openmpt_module_set_repeat_count.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    lib.openmpt_module_read_interleaved_stereo.restype = ctypes.c_size_t
    lib.openmpt_module_read_interleaved_stereo.argtypes = [
        ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t, ctypes.c_void_p]
    lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
    data = open(module_path, "rb").read()
    module = lib.openmpt_module_create_from_memory2(data, len(data), *([None] * 7))
    if not module:
        sys.exit(f"{module_path}: libopenmpt does not load it")
    lib.openmpt_module_set_repeat_count(module, -1)
    lib.openmpt_module_set_position_seconds(module, seconds)
    frames = int(length * RATE)
    out = numpy.zeros(2 * frames, dtype="<i2")
    lib.openmpt_module_read_interleaved_stereo(module, RATE, frames, out.ctypes.data)
    lib.openmpt_module_destroy(module)
    out.tofile(out_path)


def first_dropout(samples):
    """Where the first run of exact zeros of 1 ms or more begins, or the length."""
    zero = numpy.concatenate(([0], (samples == 0).astype(numpy.int8), [0]))
    edges = numpy.diff(zero)
    for begin, end in zip(numpy.flatnonzero(edges == 1), numpy.flatnonzero(edges == -1)):
        if end - begin >= RATE // 1000:
            return int(begin)
    return len(samples)


def find(run_path, ref_path, after, similar=False):
    run = mono(run_path)
    ref = mono(ref_path)
    n = min(len(ref), RATE // 2)
    start = int(after * RATE)
    # A server that converts what it mixes may also miss a graph cycle now and then (PipeWire
    # on a machine without a sound card's clock), which leaves a run of digital silence and
    # puts the rest a cycle late: there the capture is found by its first tenth of a second
    # and compared up to its first such run.
    probe = min(n, FADE + RATE // 10) if similar else n
    at = best_lag(run, ref[FADE:probe], start, len(run))
    if at is None:
        sys.exit("the capture is too short")
    at -= FADE
    if numpy.max(numpy.abs(ref[FADE:n])) <= DITHER:
        sys.exit("the render is silent")
    if similar:
        n = min(n, FADE + first_dropout(run[at + FADE : at + n]))
        if n < probe:
            sys.exit("the capture drops out right after the place")
        got = run[at + FADE : at + n].astype(numpy.float64)
        want = ref[FADE:n].astype(numpy.float64)
        score = numpy.corrcoef(got, want)[0, 1] if len(got) == len(want) else 0.0
        if not score >= SIMILAR:
            sys.exit(f"the capture does not sound like the render: correlation {score:.3f}")
    else:
        bad = differs(run[at + FADE : at + n], ref[FADE:n])
        if bad:
            sys.exit(f"the capture does not play the render: {bad} samples differ")
    print(f"{at / RATE:.4f}")


def heard(base, moment, ref_path):
    import sink_clock
    frames, clock = sink_clock.load(base)
    run = frames[:, 0].astype(numpy.int64) + frames[:, 1]
    ref = mono(ref_path)
    n = min(len(ref), RATE // 2)
    # From a little before the moment: what the recorder's delay puts early is still found.
    start = clock.index(moment - 0.05, len(run))
    at = best_lag(run, ref[FADE:n], start, len(run))
    if at is None:
        sys.exit("too little was recorded after the moment")
    at -= FADE
    bad = differs(run[at + FADE : at + n], ref[FADE:n])
    if bad:
        sys.exit(f"the recording does not play the render: {bad} samples differ")
    print(f"{1000 * (clock.moment(at) - moment):.1f}")


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "render":
        render(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) == 5 and sys.argv[1] == "heard":
        heard(sys.argv[2], float(sys.argv[3]), sys.argv[4])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == "find":
        find(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5:] == ["similar"])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
