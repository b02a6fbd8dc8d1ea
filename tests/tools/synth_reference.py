#!/usr/bin/env python3
"""Independent, deliberately plain renderer of Tallbell's synthesized sounds.

Renders a parameter text (Base64 of the 98-byte block) the slow and obvious
way, emulating single-precision arithmetic with struct, and compares the
result with a WAV file written by the program.

  synth_reference.py render TEXT OUT.wav       write the reference rendering
  synth_reference.py compare TEXT FILE.wav     compare FILE.wav with it
  synth_reference.py tool TOOL TABLE [NAME ...]
        render every noise-free built-in sound (or the named ones) with
        `TOOL sound render` and compare; TABLE is src/sound/soundtable.cpp,
        where the parameter texts are read from

Arithmetic model (the same one the program uses): values derived from the
parameters at a reset are computed in double and rounded to the width of the
state field; float state changes with float arithmetic; sin is evaluated in
double and rounded to float. A compare allows a difference of 1 in a 16-bit
sample and fails on anything else (header, length, larger differences).
Noise sounds cannot be compared: their noise differs from run to run.
"""
import base64
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

_F = struct.Struct("<f")


def f32(x):
    """Rounds a Python float (double) to the nearest single-precision value."""
    return _F.unpack(_F.pack(x))[0]


FIELDS = ["waveShape", "baseFrequency", "frequencyLimit", "frequencySlide",
          "frequencySlideChange", "squareDuty", "dutySweep", "vibratoDepth",
          "vibratoSpeed", "vibratoDelay", "attackTime", "sustainTime",
          "decayTime", "sustainPunch", "lowPassResonance", "lowPassCutoff",
          "lowPassSweep", "highPassCutoff", "highPassSweep", "phaserOffset",
          "phaserSweep", "repeatSpeed", "arpeggioSpeed", "arpeggioStep",
          "subSampleCount", "sampleRateIndex"]

RATES = [44100, 8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000]


def decode(text):
    block = base64.b64decode(text)[:98].ljust(98, b"\0")
    return dict(zip(FIELDS, struct.unpack("<i23fbb", block)))


class State:
    pass


def reset(s, p, restart):
    if not restart:
        s.phase = 0
    s.periodExact = 100.0 / (p["baseFrequency"] ** 2 + 0.001)
    s.period = int(s.periodExact)
    s.periodLimit = 100.0 / (p["frequencyLimit"] ** 2 + 0.001)
    s.slide = 1.0 - p["frequencySlide"] ** 3 * 0.01
    s.slideChange = -(p["frequencySlideChange"] ** 3) * 0.000001
    s.duty = f32(0.5 - p["squareDuty"] * 0.5)
    s.dutyStep = f32(-p["dutySweep"] * 0.00005)
    if p["arpeggioStep"] >= 0:
        s.arpeggioFactor = 1.0 - p["arpeggioStep"] ** 2 * 0.9
    else:
        s.arpeggioFactor = 1.0 + p["arpeggioStep"] ** 2 * 10.0
    s.arpeggioTime = 0
    s.arpeggioLimit = int((1.0 - p["arpeggioSpeed"]) ** 2 * 20000 + 32)
    if p["arpeggioSpeed"] == 1.0:
        s.arpeggioLimit = 0
    if restart:
        return
    s.lowPassValue = 0.0
    s.lowPassVelocity = 0.0
    s.lowPassCoefficient = f32(p["lowPassCutoff"] ** 3 * 0.1)
    s.lowPassFactor = f32(1.0 + p["lowPassSweep"] * 0.0001)
    s.lowPassDamping = f32(min(0.8, 5.0 / (1.0 + p["lowPassResonance"] ** 2 * 20.0)
                               * (0.01 + s.lowPassCoefficient)))
    s.highPassValue = 0.0
    s.highPassCoefficient = f32(p["highPassCutoff"] ** 2 * 0.1)
    s.highPassFactor = f32(1.0 + p["highPassSweep"] * 0.0003)
    s.vibratoPhase = 0.0
    s.vibratoStep = f32(p["vibratoSpeed"] ** 2 * 0.01)
    s.vibratoAmount = f32(p["vibratoDepth"] * 0.5)
    s.envelopeLevel = 0.0
    s.envelopeStage = 0
    s.envelopeTime = 0
    s.stageLength = [int(p[k] ** 2 * 100000) for k in ("attackTime", "sustainTime", "decayTime")]
    pos = p["phaserOffset"] ** 2 * 1020.0
    s.phaserPosition = f32(-pos if p["phaserOffset"] < 0 else pos)
    step = p["phaserSweep"] ** 2
    s.phaserStep = f32(-step if p["phaserSweep"] < 0 else step)
    s.phaserDelay = abs(int(s.phaserPosition))
    s.phaserWrite = 0
    s.phaserBuffer = [0.0] * 1024
    s.noiseBuffer = [0.0] * 32  # noise sounds are not compared
    s.repeatTime = 0
    s.repeatLimit = int((1.0 - p["repeatSpeed"]) ** 2 * 20000 + 32)
    if p["repeatSpeed"] == 0.0:
        s.repeatLimit = 0


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def render(p):
    """All samples of the sound before trailing quiet samples are dropped."""
    if p["waveShape"] == 3:
        raise ValueError("noise sounds differ from run to run")
    s = State()
    reset(s, p, False)
    pi = f32(3.1415927)
    hp_low, hp_high, lp_high = f32(0.00001), f32(0.1), f32(0.1)
    subs = p["subSampleCount"] + 1
    samples = []
    while True:
        s.repeatTime += 1
        if s.repeatLimit != 0 and s.repeatTime >= s.repeatLimit:
            s.repeatTime = 0
            reset(s, p, True)
        s.arpeggioTime += 1
        if s.arpeggioLimit != 0 and s.arpeggioTime >= s.arpeggioLimit:
            s.arpeggioLimit = 0
            s.periodExact *= s.arpeggioFactor
        s.slide += s.slideChange
        s.periodExact *= s.slide
        if s.periodExact > s.periodLimit:
            s.periodExact = s.periodLimit
            if p["frequencyLimit"] > 0:
                break
        wp = f32(s.periodExact)
        if s.vibratoAmount > 0:
            s.vibratoPhase = f32(s.vibratoPhase + s.vibratoStep)
            wp = f32(s.periodExact * (1.0 + math.sin(s.vibratoPhase) * s.vibratoAmount))
        s.period = max(8, int(wp))
        s.duty = clamp(f32(s.duty + s.dutyStep), 0.0, 0.5)
        s.envelopeTime += 1
        if s.envelopeTime > s.stageLength[s.envelopeStage]:
            s.envelopeTime = 0
            s.envelopeStage += 1
            if s.envelopeStage == 3:
                break
        length = s.stageLength[s.envelopeStage]
        frac = f32(s.envelopeTime / length) if length > 0 else 0.0
        if s.envelopeStage == 0:
            s.envelopeLevel = frac
        elif s.envelopeStage == 1:
            s.envelopeLevel = f32(1.0 + f32(f32(f32(1.0 - frac) * 2.0) * p["sustainPunch"]))
        else:
            s.envelopeLevel = f32(1.0 - frac)
        s.phaserPosition = f32(s.phaserPosition + s.phaserStep)
        s.phaserDelay = min(1023, abs(int(s.phaserPosition)))
        if s.highPassFactor != 0:
            s.highPassCoefficient = clamp(f32(s.highPassCoefficient * s.highPassFactor), hp_low, hp_high)
        total = 0.0
        for _ in range(subs):
            s.phase += 1
            if s.phase >= s.period:
                s.phase %= s.period
            fp = f32(s.phase / s.period)
            shape = p["waveShape"]
            if shape == 0:
                value = 0.5 if fp < s.duty else -0.5
            elif shape == 1:
                value = f32(1.0 - 2.0 * fp)
            elif shape == 2:
                value = f32(math.sin(f32(f32(fp * 2.0) * pi)))
            else:
                value = 0.0
            previous = s.lowPassValue
            s.lowPassCoefficient = clamp(f32(s.lowPassCoefficient * s.lowPassFactor), 0.0, lp_high)
            if p["lowPassCutoff"] != 1.0:
                s.lowPassVelocity = f32(s.lowPassVelocity
                                        + f32(f32(value - s.lowPassValue) * s.lowPassCoefficient))
                s.lowPassVelocity = f32(s.lowPassVelocity - f32(s.lowPassVelocity * s.lowPassDamping))
            else:
                s.lowPassValue = value
                s.lowPassVelocity = 0.0
            s.lowPassValue = f32(s.lowPassValue + s.lowPassVelocity)
            s.highPassValue = f32(s.highPassValue + f32(s.lowPassValue - previous))
            s.highPassValue = f32(s.highPassValue - f32(s.highPassValue * s.highPassCoefficient))
            value = s.highPassValue
            s.phaserBuffer[s.phaserWrite % 1024] = value
            value = f32(value + s.phaserBuffer[(s.phaserWrite - s.phaserDelay + 1024) % 1024])
            s.phaserWrite = (s.phaserWrite + 1) % 1024
            total = f32(total + f32(value * s.envelopeLevel))
        samples.append(f32(total / (subs + 0.0)))
    return samples


def wav_image(samples, rate):
    peak = max([abs(v) for v in samples] + [0.0])
    n = len(samples)
    while n > 1024 and abs(samples[n - 1]) <= 0.001:
        n -= 1
    data = b"".join(struct.pack("<h", 0 if peak == 0 else round(v / peak * 32000.0))
                    for v in samples[:n])
    header = (b"RIFF" + struct.pack("<I", len(data) + 38) + b"WAVE" + b"fmt "
              + struct.pack("<IHHIIHHH", 18, 1, 1, rate, rate * 2, 2, 16, 0)
              + b"data" + struct.pack("<I", len(data)))
    return header + data


def reference(text):
    p = decode(text)
    rate = RATES[p["sampleRateIndex"]] if 0 <= p["sampleRateIndex"] <= 8 else 44100
    return wav_image(render(p), rate)


def compare_images(expected, actual):
    """Returns None when the images agree (samples within 1), else a message."""
    if expected[:46] != actual[:46]:
        return "headers differ: %r / %r" % (expected[:46], actual[:46])
    if len(expected) != len(actual):
        return "lengths differ: %d / %d" % (len(expected), len(actual))
    count = (len(expected) - 46) // 2
    a = struct.unpack("<%dh" % count, expected[46:])
    b = struct.unpack("<%dh" % count, actual[46:])
    worst = max([abs(x - y) for x, y in zip(a, b)] + [0])
    off = sum(1 for x, y in zip(a, b) if x != y)
    if worst > 1:
        first = next(i for i in range(count) if abs(a[i] - b[i]) > 1)
        return "sample %d: %d / %d (largest difference %d)" % (first, a[first], b[first], worst)
    print("%d samples, %d differ by 1" % (count, off))
    return None


def main(argv):
    if len(argv) == 4 and argv[1] == "render":
        with open(argv[3], "wb") as f:
            f.write(reference(argv[2]))
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        with open(argv[3], "rb") as f:
            problem = compare_images(reference(argv[2]), f.read())
        if problem:
            print(problem, file=sys.stderr)
            return 1
        return 0
    if len(argv) >= 4 and argv[1] == "tool":
        tool, wanted = argv[2], argv[4:]
        with open(argv[3], encoding="utf-8") as f:
            texts = dict(re.findall(r'\{"([^"]+)", "([A-Za-z0-9+/=]+)"\}', f.read()))
        from_tool = subprocess.run([tool, "sound", "list"], capture_output=True, text=True, check=True)
        failures = 0
        with tempfile.TemporaryDirectory() as folder:
            for line in from_tool.stdout.splitlines():
                index, name, _rate = line.split("\t")
                if wanted and name not in wanted:
                    continue
                text = texts[name]
                if decode(text)["waveShape"] == 3:
                    print("%s: noise, skipped" % name)
                    continue
                out = os.path.join(folder, "sound.wav")
                subprocess.run([tool, "sound", "render", index, out], check=True)
                with open(out, "rb") as f:
                    problem = compare_images(reference(text), f.read())
                print("%s: %s" % (name, problem or "same"), flush=True)
                failures += problem is not None
        return 1 if failures else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
