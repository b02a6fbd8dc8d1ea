#!/usr/bin/env python3
"""Finds the sounds in a recording of raw 16-bit little-endian stereo samples
(RATE frames per second, 48000 when not given) or in a 16-bit WAV file.

    soundlevels.py RECORDING.raw [RATE]
    soundlevels.py SOUND.wav

The recording is cut into 10 ms windows; a window sounds when the RMS level
of either channel is above 0.005 (-46 dBFS). Each run of sounding windows is
one sound, printed as a line

    sound start=S end=E length=L peak=P left=RL right=RR hz=F

(seconds from the start of the recording, peak |sample| and RMS per channel
in 0..1, and the frequency from the zero crossings of the louder channel),
followed by a last line

    total length=T sounds=N

A gap of a single window inside a sound splits it in two, so a dropout in
the output shows as one sound more. A mono WAV file counts as both channels.
"""
import math
import struct
import sys
import wave

WINDOW_S = 0.01
THRESHOLD = 0.005


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    rate = int(sys.argv[2]) if len(sys.argv) == 3 else 48000
    channels = 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data[:4] == b"RIFF":
        with wave.open(sys.argv[1], "rb") as w:
            if w.getsampwidth() != 2 or w.getnchannels() not in (1, 2):
                print("soundlevels: only 16-bit mono or stereo WAV files", file=sys.stderr)
                return 2
            rate, channels = w.getframerate(), w.getnchannels()
            data = w.readframes(w.getnframes())
    frames = len(data) // (2 * channels)
    samples = struct.unpack("<%dh" % (frames * channels), data[: frames * 2 * channels])
    left = [s / 32768.0 for s in samples[0::channels]]
    right = [s / 32768.0 for s in samples[channels - 1 :: channels]]
    window = int(rate * WINDOW_S)
    sounding = []
    for start in range(0, frames - window + 1, window):
        l = left[start : start + window]
        r = right[start : start + window]
        level = max(math.sqrt(sum(v * v for v in l) / window), math.sqrt(sum(v * v for v in r) / window))
        sounding.append(level > THRESHOLD)
    sounds = []
    i = 0
    while i < len(sounding):
        if not sounding[i]:
            i += 1
            continue
        j = i
        while j < len(sounding) and sounding[j]:
            j += 1
        sounds.append((i * window, j * window))
        i = j
    for a, b in sounds:
        l, r = left[a:b], right[a:b]
        n = b - a
        rms_l = math.sqrt(sum(v * v for v in l) / n)
        rms_r = math.sqrt(sum(v * v for v in r) / n)
        louder = l if rms_l >= rms_r else r
        crossings = sum(1 for k in range(1, n) if (louder[k - 1] < 0) != (louder[k] < 0))
        peak = max(max(abs(v) for v in l), max(abs(v) for v in r))
        print(
            "sound start=%.3f end=%.3f length=%.3f peak=%.3f left=%.3f right=%.3f hz=%.0f"
            % (a / rate, b / rate, n / rate, peak, rms_l, rms_r, crossings / 2 / (n / rate))
        )
    print("total length=%.3f sounds=%d" % (frames / rate, len(sounds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
