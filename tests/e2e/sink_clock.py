#!/usr/bin/env python3
"""Times what is heard at a sound server's sink.

  sink_clock.py record BASE         records the null sink's monitor (16-bit stereo, 44.1 kHz)
                                    into BASE.raw until SIGTERM, and the wall-clock moment
                                    every chunk arrived into BASE.times
  sink_clock.py at BASE T KIND [SONG]
                                    prints, in ms after the wall-clock moment T (seconds since
                                    the epoch), when the recording shows KIND:
                                      sound   the first sound
                                      stop    the start of the first silence of 0.3 s or more
                                      again   the song heard from its start again: where
                                              SONG, a render of the song from its start
                                              (raw, as recorded), is heard; the first
                                              10 ms are left out of the match, since a
                                              player may fade them in
                                    and after it the silence just before that point, in ms
  sink_clock.py gaps BASE T0 T1     prints the number of runs of digital silence of 1 ms or
                                    more between T0 and T1, and the longest run in ms
  sink_clock.py both-gaps BASE OTHER T0 T1
                                    prints the number of those runs, counting only the ones
                                    that recording OTHER,
                                    made at the same time by a second recorder, shows too
                                    (within 5 ms): a recorder that falls behind records
                                    silence the sink never played
  sink_clock.py render-gaps RAW S0 S1
                                    the same for a render RAW, between its seconds S0 and S1

A sample's moment is counted from the chunk that brought it: a chunk of n bytes ending at
byte b, arriving at t, began at t - (b - n) / rate at the latest. The earliest such estimate
over the chunks that came in the half second after it is the one least delayed by the
recorder's own scheduling (see Clock). What remains is the
monitor's and the recorder's constant delay; it cancels when two programs are compared in one
recording setup.
"""
import os
import signal
import subprocess
import sys
import time

RATE = 44100
FRAME = 4
# Silence is samples that are exactly zero (dither and a fade's last steps are not); a run
# counts from 1 ms on.
MIN_RUN = RATE // 1000


def record(base):
    parec = subprocess.Popen(
        ["parec", "-d", "out.monitor", "--format=s16le", f"--rate={RATE}", "--channels=2",
         "--latency-msec=30", "--raw"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    total = 0
    with open(base + ".raw", "wb") as raw, open(base + ".times", "w") as times:
        fd = parec.stdout.fileno()
        while not stop:
            try:
                chunk = os.read(fd, 65536)
            except InterruptedError:
                continue
            now = time.time()
            if not chunk:
                break
            raw.write(chunk)
            total += len(chunk)
            times.write(f"{now:.6f} {total}\n")
            # Readable while the recording goes on.
            raw.flush()
            times.flush()
    parec.terminate()
    parec.wait()


class Clock:
    """The wall-clock moments of a recording's samples, from when its chunks arrived.

    A recorder that falls behind loses samples, and every later sample would then seem
    earlier than it was; so a sample's moment is counted from the chunks of the half second
    after it only."""

    SPAN = RATE // 2

    def __init__(self, arrivals, ends):
        import numpy
        self.ends = numpy.array(ends)
        self.began = numpy.array(arrivals) - self.ends / RATE

    def began_near(self, index):
        import numpy
        near = (self.ends >= index) & (self.ends <= index + self.SPAN)
        if not near.any():
            near = self.ends >= index
        return float(numpy.min(self.began[near] if near.any() else self.began))

    def moment(self, index):
        return self.began_near(index) + index / RATE

    def index(self, moment, count):
        index = int(round((moment - float(self.began.min())) * RATE))
        for _ in range(3):
            index = max(0, min(count, index))
            index = int(round((moment - self.began_near(index)) * RATE))
        return max(0, min(count, index))


def load(base):
    import numpy
    samples = numpy.fromfile(base + ".raw", dtype="<i2")
    frames = samples[: len(samples) // 2 * 2].reshape(-1, 2)
    arrivals, ends = [], []
    with open(base + ".times") as times:
        for line in times:
            t, end = line.split()
            arrivals.append(float(t))
            ends.append(int(end) // FRAME)
    if not ends or len(frames) == 0:
        sys.exit("nothing was recorded")
    return frames, Clock(arrivals, ends)


def silent_runs(frames, first, last):
    """Runs of exact zeros in frames[first:last], as (start, length) in frames."""
    import numpy
    zero = numpy.all(frames[first:last] == 0, axis=1).astype(numpy.int8)
    edges = numpy.diff(numpy.concatenate(([0], zero, [0])))
    starts = numpy.flatnonzero(edges == 1)
    ends = numpy.flatnonzero(edges == -1)
    return [(first + s, e - s) for s, e in zip(starts, ends)]


def index_at(clock, t, frames):
    return clock.index(t, len(frames))


def run_moments(base, t0, t1):
    frames, clock = load(base)
    first, last = index_at(clock, t0, frames), index_at(clock, t1, frames)
    return [clock.moment(start) for start, length in silent_runs(frames, first, last)
            if length >= MIN_RUN]


def both_gaps(base, other, t0, t1):
    theirs = run_moments(other, t0 - 0.1, t1 + 0.1)
    return [t for t in run_moments(base, t0, t1) if any(abs(t - u) < 0.005 for u in theirs)]


def at(base, moment, kind, song=None):
    import numpy
    frames, clock = load(base)
    # A little before the moment too: what the recorder's delay puts early is still found.
    start = index_at(clock, moment - 0.05, frames)
    if kind == "sound":
        loud = numpy.flatnonzero(numpy.any(frames[start:] != 0, axis=1))
        if len(loud) == 0:
            sys.exit("no sound after the moment")
        hit = start + loud[0]
        print(f"{1000 * (clock.moment(hit) - moment):.1f} 0")
        return
    if kind == "stop":
        for run_start, length in silent_runs(frames, start, len(frames)):
            if length >= 0.3 * RATE:
                print(f"{1000 * (clock.moment(run_start) - moment):.1f} 0")
                return
        sys.exit("the sound did not stop")
    if kind == "again":
        render = numpy.fromfile(song, dtype="<i2").reshape(-1, 2)
        skip = RATE // 100
        pattern = render[skip : skip + RATE // 20, 0].astype(numpy.float64)
        window = frames[start : start + RATE, 0].astype(numpy.float64)
        if len(window) < 2 * len(pattern):
            sys.exit("too little was recorded after the moment")
        # Where the window matches the song's start best (normalised correlation).
        n = len(pattern)
        energy = numpy.convolve(window * window, numpy.ones(n), "valid")
        score = numpy.correlate(window, pattern, "valid") / numpy.sqrt(
            numpy.maximum(energy, 1e-9) * numpy.dot(pattern, pattern))
        best = int(numpy.argmax(score))
        if score[best] < 0.9:
            sys.exit(f"the song's start was not heard again (best match {score[best]:.2f})")
        hit = max(start, start + best - skip)
        gap = 0
        while hit - gap - 1 >= 0 and not frames[hit - gap - 1].any():
            gap += 1
        print(f"{1000 * (clock.moment(hit) - moment):.1f} {1000 * gap / RATE:.1f}")
        return
    sys.exit(__doc__)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "record":
        record(sys.argv[2])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == "at":
        at(sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5] if len(sys.argv) == 6 else None)
    elif len(sys.argv) == 6 and sys.argv[1] == "both-gaps":
        print(len(both_gaps(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]))))
    elif len(sys.argv) == 5 and sys.argv[1] in ("gaps", "render-gaps"):
        if sys.argv[1] == "render-gaps":
            import numpy
            frames = numpy.fromfile(sys.argv[2], dtype="<i2").reshape(-1, 2)
            clock = Clock([len(frames) / RATE], [len(frames)])
        else:
            frames, clock = load(sys.argv[2])
        first = index_at(clock, float(sys.argv[3]), frames)
        last = index_at(clock, float(sys.argv[4]), frames)
        runs = [length for _, length in silent_runs(frames, first, last) if length >= MIN_RUN]
        print(f"{len(runs)} {1000 * max(runs, default=0) / RATE:.1f}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
