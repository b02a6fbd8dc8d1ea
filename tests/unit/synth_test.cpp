// Synthesizer: generator steps, sample counts, finishing and the WAV image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/soundtable.h"
#include "sound/synth.h"

namespace {

// A clean square tone: no filters to speak of, no effects, 1000 samples of
// sustain and decay.
SynthParams plainTone() {
  // Tests change single fields of this block, so their sample counts depend on its values. A time
  // t lasts about t * t * 100000 samples: 0.1 gives 1000.
  SynthParams p;
  // Zero means no attack, slide, vibrato, punch, repeat or frequency limit, so a test turns on
  // just the effect it is about.
  std::memset(&p, 0, sizeof p);
  p.waveShape = WaveSquare;
  // Gives a period of 100 / (0.5 * 0.5 + 0.001), about 398.4, the base that the pitch tests
  // calculate with.
  p.baseFrequency = 0.5f;
  p.sustainTime = 0.1f;
  p.decayTime = 0.1f;
  // Exactly 1 takes the low-pass filter out of the path; 0.99 already filters.
  p.lowPassCutoff = 1.0f;
  // At 1 the arpeggio limit becomes 0, which means that no pitch jump is pending.
  p.arpeggioSpeed = 1.0f;
  p.subSampleCount = 3;
  p.sampleRateIndex = 5;
  return p;
}

// Returns a value, so it can't use ASSERT. An unknown name is recorded as a failure and the first
// sound stands in, which keeps the index valid while the test runs on.
SynthParams builtin(const char* name) {
  const int index = findBuiltinSound(name);
  EXPECT_GE(index, 0) << name;
  return decodeSynthParams(builtinSounds()[index < 0 ? 0 : index].paramsText);
}

// Prepares a state for stepping with generateSample by hand. The block passed here has to be
// passed to every later step too, since the state holds the lengths and limits derived from it.
SynthState freshState(const SynthParams& p) {
  SynthState s;
  std::memset(&s, 0, sizeof s);
  // Set by hand because generateSample reports the end of a sound by clearing it; tests read it
  // back after the last step.
  s.playing = 1;
  resetGenerator(s, p, 0);
  return s;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is cast before the shift: as an int, a byte of 0x80 or more shifted by 24 would
  // run into the sign bit. Nothing checks the range, so at + 3 must lie inside the image.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t u16At(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Reads the samples after the header as little-endian pairs. The image must hold at least
// WavHeaderBytes bytes, as the unsigned subtraction would wrap on a shorter one.
std::vector<int16_t> dataOf(const std::vector<uint8_t>& image) {
  std::vector<int16_t> data((image.size() - WavHeaderBytes) / 2);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(u16At(image, WavHeaderBytes + 2 * i));
  return data;
}

}  // namespace

TEST(Synth, StageLengthsGiveTheSampleCount) {
  struct Case {
    const char* name;
    // Expected stageLength values. The total is not their plain sum, because sustain and decay
    // each run one sample longer than their length.
    int32_t attack, sustain, decay;
    size_t samples;
  };
  // Alarm 1 has sustain 0.62 and decay 0.70: 38440 + 1 + 48999 + 1 = 87441. The decay is 48999 and
  // not 49000 because the float product falls just below and is truncated. Beep 1 likewise gives 9
  // + 4840 + 40 = 4889.
  const Case cases[] = {{"Alarm 1", 0, 38440, 48999, 87441}, {"Beep 1", 9, 4839, 39, 4889}};
  for (const Case& c : cases) {
    const SynthParams p = builtin(c.name);
    const SynthState s = freshState(p);
    EXPECT_EQ(s.stageLength[0], c.attack) << c.name;
    EXPECT_EQ(s.stageLength[1], c.sustain) << c.name;
    EXPECT_EQ(s.stageLength[2], c.decay) << c.name;
    std::vector<double> samples;
    renderSynthSamples(p, samples);
    EXPECT_EQ(samples.size(), c.samples) << c.name;
  }
}

TEST(Synth, EveryBuiltinSoundRunsItsWholeEnvelope) {
  // No stored sound has a positive frequencyLimit, so each runs
  // attack + (sustain + 1) + (decay + 1) samples, and reaches +-32000.
  for (const SoundPreset& sound : builtinSounds()) {
    const SynthParams p = decodeSynthParams(sound.paramsText);
    const SynthState s = freshState(p);
    std::vector<double> samples;
    renderSynthSamples(p, samples);
    EXPECT_EQ(samples.size(), static_cast<size_t>(s.stageLength[0] + s.stageLength[1] + 1 + s.stageLength[2] + 1))
        << sound.name;
    const std::vector<int16_t> data = dataOf(finishSynthWave(samples, 44100));
    int loudest = 0;
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    for (int16_t v : data) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    // Holds for quiet and loud sounds alike, because the samples are scaled by their own peak.
    EXPECT_EQ(loudest, 32000) << sound.name;
  }
}

TEST(Synth, AttackZeroStartsInSustainAtFullLevelPlusPunch) {
  SynthParams p = plainTone();
  p.sustainPunch = 0.5f;
  SynthState s = freshState(p);
  float first = 0.0f;
  ASSERT_EQ(generateSample(s, p, first), 1);
  // With an attack length of 0 the stage advances within the first step, so no sample is spent at
  // level 0.
  EXPECT_EQ(s.envelopeStage, 1);
  EXPECT_EQ(s.envelopeTime, 0);
  EXPECT_FLOAT_EQ(s.envelopeLevel, 2.0f);  // 1 + 2 * punch

  p.sustainPunch = 0.0f;
  SynthState flat = freshState(p);
  float flatFirst = 0.0f;
  ASSERT_EQ(generateSample(flat, p, flatFirst), 1);
  EXPECT_FLOAT_EQ(flat.envelopeLevel, 1.0f);
  EXPECT_GT(flatFirst, 0.0f);
  // Both states start at the same point of the same square wave, so the envelope level is the sole
  // difference and the ratio is exactly the 2 to 1 of the levels.
  EXPECT_FLOAT_EQ(first, 2.0f * flatFirst);

  // 0.01 squared times 100000 would be 10, but the float lies just under it and truncation leaves
  // 9.
  p.attackTime = 0.01f;  // 9 samples of attack: the first at 1/9
  SynthState rising = freshState(p);
  float risingFirst = 0.0f;
  ASSERT_EQ(generateSample(rising, p, risingFirst), 1);
  EXPECT_EQ(rising.envelopeStage, 0);
  EXPECT_FLOAT_EQ(rising.envelopeLevel, 1.0f / 9.0f);
}

TEST(Synth, LowPassCutoffOneBypassesTheFilter) {
  struct Case {
    float cutoff;
    int bypassed;
  };
  for (const Case c : {Case{1.0f, 1}, Case{0.99f, 0}}) {
    SynthParams p = plainTone();
    p.lowPassCutoff = c.cutoff;
    SynthState s = freshState(p);
    float sample = 0.0f;
    ASSERT_EQ(generateSample(s, p, sample), 1);
    // The oscillator gives +0.5 at the start of a square period.
    if (c.bypassed) {
      EXPECT_EQ(s.lowPassValue, 0.5f);
      // The velocity stays 0 because the bypass copies the oscillator value without running the
      // filter step.
      EXPECT_EQ(s.lowPassVelocity, 0.0f);
    } else {
      // With the filter active, the value has moved towards 0.5 from its start at 0 but can't have
      // reached it after one sample.
      EXPECT_GT(s.lowPassValue, 0.0f);
      EXPECT_LT(s.lowPassValue, 0.5f);
    }
  }
}

TEST(Synth, RepeatRestartsAndArpeggioJumpsOnlyWhenAsked) {
  // The starting period, about 398.406. It is computed in double because the checks compare
  // periodExact almost to the last bit.
  const double base = 100.0 / (0.25 + 0.001);
  {
    SynthParams p = plainTone();
    p.sustainTime = 0.5f;  // 25000 samples
    SynthState s = freshState(p);
    EXPECT_EQ(s.repeatLimit, 0);
    EXPECT_EQ(s.arpeggioLimit, 0);
    float v;
    // Stays within the 25001 samples of sustain, so every call must succeed, and goes well past
    // the 5032 samples after which a jump would come in the next block.
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(generateSample(s, p, v), 1);
    EXPECT_DOUBLE_EQ(s.periodExact, base);
  }
  {
    SynthParams p = plainTone();
    p.sustainTime = 0.5f;
    p.arpeggioSpeed = 0.5f;  // jump after trunc(0.25 * 20000 + 32) = 5032 samples
    p.arpeggioStep = 0.5f;   // period * (1 - 0.25 * 0.9)
    p.repeatSpeed = 0.25f;   // restart after trunc(0.5625 * 20000 + 32) = 11282 samples
    SynthState s = freshState(p);
    EXPECT_EQ(s.arpeggioLimit, 5032);
    EXPECT_EQ(s.repeatLimit, 11282);
    float v;
    int n = 0;
    // Steps up to a total sample number, not by a number of samples, so the targets must rise. An
    // ASSERT in a lambda leaves only the lambda.
    auto runTo = [&](int sample) {
      while (n < sample) {
        ASSERT_EQ(generateSample(s, p, v), 1);
        ++n;
      }
    };
    // One sample before the limit the pitch is unchanged; the next step makes the jump. The pair
    // pins down the exact sample.
    runTo(5031);
    EXPECT_DOUBLE_EQ(s.periodExact, base);
    runTo(5032);
    // 1 - 0.25 * 0.9 = 0.775, so the period falls to about 308.8 and the pitch rises.
    EXPECT_DOUBLE_EQ(s.periodExact, base * 0.775);
    runTo(11281);
    EXPECT_DOUBLE_EQ(s.periodExact, base * 0.775);
    runTo(11282);  // restart: pitch back, a new jump pending
    EXPECT_DOUBLE_EQ(s.periodExact, base);
    EXPECT_EQ(s.arpeggioLimit, 5032);
    // The jump counter starts again with the repeat, so the second jump comes 5032 samples after
    // the restart, at sample 16314, still inside the sustain.
    runTo(11282 + 5032);
    EXPECT_DOUBLE_EQ(s.periodExact, base * 0.775);
    EXPECT_EQ(s.envelopeStage, 1);  // the envelope was not restarted
  }
}

TEST(Synth, VibratoOnlyWithPositiveDepth) {
  for (float depth : {-0.5f, 0.5f}) {
    SynthParams p = plainTone();
    p.vibratoDepth = depth;
    p.vibratoSpeed = 1.0f;  // a full vibrato cycle in 628 samples
    SynthState s = freshState(p);
    float v;
    // Starting values beyond any period expected here, so the first sample replaces both.
    int lowest = 1 << 30, highest = 0;
    // 1000 samples cover more than one full cycle, so both the shortest and the longest period
    // occur.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(generateSample(s, p, v), 1);
      lowest = std::min(lowest, s.period);
      highest = std::max(highest, s.period);
    }
    if (depth < 0) {
      // 398.406 truncated to an integer. A negative depth must act like none: the period never
      // moves and the phase does not advance.
      EXPECT_EQ(lowest, 398);
      EXPECT_EQ(highest, 398);
      EXPECT_EQ(s.vibratoPhase, 0.0f);
    } else {
      // The swing has to pass 20 % on both sides, below about 318 and above about 478.
      EXPECT_LT(lowest, 398 * 0.8);
      EXPECT_GT(highest, 398 * 1.2);
    }
  }
}

TEST(Synth, FrequencyLimitEndsTheSoundOnlyWhenPositive) {
  // A falling pitch: the period grows by 0.125 % a sample from 398.
  struct Case {
    float limit;
    int endsEarly;
  };
  for (const Case c : {Case{0.0f, 0}, Case{-0.3f, 0}, Case{0.3f, 1}}) {
    SynthParams p = plainTone();
    p.frequencySlide = -0.5f;
    p.sustainTime = 0.3f;  // 9000 samples, enough for the period to reach 100000
    p.frequencyLimit = c.limit;
    const SynthState start = freshState(p);
    // 0 + 9001 + 1001 = 10002 samples, the count when nothing ends the sound early.
    const size_t envelope = start.stageLength[0] + start.stageLength[1] + 1 + start.stageLength[2] + 1;
    SynthState s = start;
    float v;
    size_t n = 0;
    while (generateSample(s, p, v)) ++n;
    // Holds on both paths: the envelope running out and the limit being passed each clear the
    // flag.
    EXPECT_EQ(s.playing, 0);
    if (c.endsEarly) {
      // The limit 1098.9 is reached after about 812 samples.
      EXPECT_GT(n, 700u) << c.limit;
      // The limit is 100 / (0.3 * 0.3 + 0.001), about 1098.9. Growing from 398.4 by 0.125 % a
      // sample takes ln(2.758) / ln(1.00125), about 812 steps; the bounds leave room around that.
      EXPECT_LT(n, 900u) << c.limit;
    } else {
      EXPECT_EQ(n, envelope) << c.limit;
      // Without a positive frequencyLimit the period is held at periodLimit and the sound goes on.
      // From 398.4 it gets there after roughly 4400 samples, well before the envelope ends.
      EXPECT_DOUBLE_EQ(s.periodExact, s.periodLimit) << c.limit;
    }
    std::vector<double> samples;
    renderSynthSamples(p, samples);
    // The full render must stop at the same sample as stepping by hand, for the early end too.
    EXPECT_EQ(samples.size(), n);
  }
}

TEST(Synth, TrailingQuietSamplesDroppedOnlyPast1024) {
  // Every sound ends on a silent sample (the decay reaches level 0).
  struct Case {
    float sustain, decay;
    size_t generated;
  };
  // Times of 0.05 give 250 + 1 + 250 + 1 = 502 samples, below the floor of 1024; times of 0.1 give
  // 2002, above it.
  for (const Case c : {Case{0.05f, 0.05f, 502}, Case{0.1f, 0.1f, 2002}}) {
    SynthParams p = plainTone();
    p.sustainTime = c.sustain;
    p.decayTime = c.decay;
    std::vector<double> samples;
    renderSynthSamples(p, samples);
    ASSERT_EQ(samples.size(), c.generated);
    EXPECT_EQ(samples.back(), 0.0);
    // Repeats the trimming rule on the raw samples, so the expected size follows the waveform and
    // is not a fixed number.
    size_t kept = samples.size();
    while (kept > 1024 && std::fabs(samples[kept - 1]) <= 0.001) --kept;
    const std::vector<uint8_t> image = buildSynthWave(p);
    // Offset 42 holds the byte size of the sample data, two bytes for each sample kept.
    EXPECT_EQ(u32At(image, 42), 2 * kept);
    if (c.generated < 1024) {
      EXPECT_EQ(kept, c.generated);
      // The silent last sample is still there, which shows that a short sound is not trimmed at
      // all.
      EXPECT_EQ(dataOf(image).back(), 0);
    } else {
      EXPECT_LT(kept, c.generated);
      EXPECT_GE(kept, 1024u);
    }
  }
  // Quiet samples are dropped down to, and not below, the 1024th.
  std::vector<double> quietTail(1024, 0.5);
  quietTail.resize(3000, 0.0005);
  EXPECT_EQ(finishSynthWave(quietTail, 44100).size(), WavHeaderBytes + 2 * 1024u);
  // Every sample is quiet, so only the floor stops the trimming. The magnitude is exactly 0.001,
  // which still counts as quiet.
  std::vector<double> allQuiet(1500, -0.001);
  EXPECT_EQ(finishSynthWave(allQuiet, 44100).size(), WavHeaderBytes + 2 * 1024u);
}

TEST(Synth, ScalingPeaksAtExactly32000WithTiesToEven) {
  // The peak of 1.0 makes the scale exactly 32000, so the values added below land on halves.
  std::vector<double> samples = {1.0, -1.0, 0.25};
  for (int k = 0; k < 4; ++k) {
    const double half = (k + 0.5) / 32000.0;
    // Guards the test's own input: if the division and the product did not return exactly k + 0.5,
    // the value would round like any other and prove nothing about ties.
    ASSERT_EQ(half * 32000.0, k + 0.5);  // a true tie
    samples.push_back(half);
    samples.push_back(-half);
  }
  const std::vector<int16_t> data = dataOf(finishSynthWave(samples, 44100));
  // 0.25 gives 8000. The halves 0.5, 1.5, 2.5 and 3.5 go to the even neighbours 0, 2, 2 and 4, the
  // same for negative values; rounding away from zero would give 1, 2, 3 and 4.
  const std::vector<int16_t> expected = {32000, -32000, 8000, 0, 0, 2, -2, 2, -2, 4, -4};
  EXPECT_EQ(data, expected);

  // The peak counts every generated sample, also the dropped ones.
  std::vector<double> loudTail(1100, 0.0005);
  loudTail[0] = 0.0002;
  loudTail[1099] = -0.001;  // dropped, yet the peak
  const std::vector<int16_t> tail = dataOf(finishSynthWave(loudTail, 44100));
  ASSERT_EQ(tail.size(), 1024u);
  // 0.0002 / 0.001 * 32000 = 6400, and 0.0005 gives 16000. Had the peak been taken after trimming,
  // the 0.0005 samples would have come out at 32000.
  EXPECT_EQ(tail[0], 6400);
  EXPECT_EQ(tail[1], 16000);

  // A silent sound has a peak of 0: every sample is 0.
  const std::vector<int16_t> silent = dataOf(finishSynthWave(std::vector<double>(10, 0.0), 44100));
  // The scale can't be found by dividing by the peak here; the result must be zeros and the length
  // stays 10.
  EXPECT_EQ(silent, std::vector<int16_t>(10, 0));
}

TEST(Synth, WaveImageLayout) {
  const std::vector<uint8_t> image = buildSynthWave(builtin("Beep 1"));
  ASSERT_GE(image.size(), static_cast<size_t>(WavHeaderBytes));
  const uint32_t dataSize = static_cast<uint32_t>(image.size() - WavHeaderBytes);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 46 - 8 = 38 header bytes plus the
  // data.
  EXPECT_EQ(u32At(image, 4), dataSize + 38);
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
  // The format chunk has 18 bytes, not 16, because it ends with a 2-byte extension size, which is
  // 0 at offset 36. This moves the data chunk to offset 38.
  EXPECT_EQ(u32At(image, 16), 18u);
  EXPECT_EQ(u16At(image, 20), 1);
  EXPECT_EQ(u16At(image, 22), 1);
  EXPECT_EQ(u32At(image, 24), 44100u);
  EXPECT_EQ(u32At(image, 28), 88200u);
  EXPECT_EQ(u16At(image, 32), 2);
  EXPECT_EQ(u16At(image, 34), 16);
  EXPECT_EQ(u16At(image, 36), 0);
  EXPECT_EQ(std::string(image.begin() + 38, image.begin() + 42), "data");
  EXPECT_EQ(u32At(image, 42), dataSize);
  // An even size means that the chunk needs no padding byte, so the image ends with the last
  // sample.
  EXPECT_EQ(dataSize % 2, 0u);
}

TEST(Synth, RateIndexChangesOnlyTheHeader) {
  // A square wave uses no random values, so two renders can be compared byte by byte.
  SynthParams p = builtin("Beep 1");
  p.sampleRateIndex = 3;
  std::vector<uint8_t> slow = buildSynthWave(p);
  p.sampleRateIndex = 5;
  std::vector<uint8_t> fast = buildSynthWave(p);
  ASSERT_EQ(slow.size(), fast.size());
  EXPECT_EQ(u32At(slow, 24), 22050u);
  EXPECT_EQ(u32At(slow, 28), 44100u);
  EXPECT_EQ(u32At(fast, 24), 44100u);
  EXPECT_EQ(u32At(fast, 28), 88200u);
  // Blanks the sample rate and the byte rate, the two fields that may differ; whatever is left
  // must be identical.
  for (size_t at : {24, 28}) {
    std::memset(&slow[at], 0, 4);
    std::memset(&fast[at], 0, 4);
  }
  EXPECT_EQ(slow, fast);
}

TEST(Synth, SampleRateTable) {
  // Index 0 and index 5 both give 44100, which is also the answer for an index outside the table.
  const int rates[] = {44100, 8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(sampleRateForIndex(i), rates[i]) << i;
  EXPECT_EQ(sampleRateForIndex(-1), 44100);
  EXPECT_EQ(sampleRateForIndex(9), 44100);
}

TEST(Synth, CachedSineMatchesDirectSine) {
  // renderSynthSamples keeps sine values per period; stepping with
  // generateSample computes each one.
  for (const char* name : {"Beep 2", "Effect 2", "Deep bass 4"}) {
    const SynthParams p = builtin(name);
    // Only sine sounds reach the cached path, so a changed shape would leave this test without a
    // subject.
    ASSERT_EQ(p.waveShape, WaveSine) << name;
    std::vector<double> rendered;
    renderSynthSamples(p, rendered);
    SynthState s = freshState(p);
    std::vector<double> stepped;
    float v;
    while (generateSample(s, p, v)) stepped.push_back(v);
    // Compared without tolerance: the kept sine values must give the very same numbers as
    // computing each one.
    EXPECT_EQ(rendered, stepped) << name;
  }
}

TEST(Synth, NoiseDiffersFromRunToRun) {
  const SynthParams p = builtin("Thunderstorm");
  ASSERT_EQ(p.waveShape, WaveNoise);
  const std::vector<uint8_t> first = buildSynthWave(p);
  const std::vector<uint8_t> second = buildSynthWave(p);
  // The noise does not come from the parameters alone, so a test must not expect fixed bytes from
  // a noise sound.
  EXPECT_NE(first, second);
  const SynthState s = freshState(p);
  for (float v : s.noiseBuffer) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(Synth, OutOfRangeBlocksStayBounded) {
  // Blocks that no stored sound comes near: huge stages, negative sub-sample
  // counts, NaN. The render is capped and never produces an invalid sample.
  SynthParams p = plainTone();
  // The square of this time exceeds the float range, so the stage length can't be converted to an
  // integer without a limit.
  p.sustainTime = 1e30f;
  p.subSampleCount = -1;
  std::vector<double> samples;
  renderSynthSamples(p, samples);
  EXPECT_EQ(samples.size(), static_cast<size_t>(SynthMaxSamples));
  // The capped tone is still sounding at its end, so nothing is trimmed and the image has its
  // greatest size.
  EXPECT_EQ(buildSynthWave(p).size(), static_cast<size_t>(SynthMaxImageBytes));

  SynthParams bad = plainTone();
  // Comparisons with NaN are false, so a limit written as a plain less-than test would let it
  // through to the integer period.
  bad.baseFrequency = std::nanf("");
  bad.lowPassCutoff = std::nanf("");
  bad.phaserOffset = -1e20f;
  const std::vector<uint8_t> image = buildSynthWave(bad);
  // No fixed length is expected for this block, only a data size in the header that agrees with
  // the bytes present.
  EXPECT_EQ(u32At(image, 42) + WavHeaderBytes, image.size());
}

#ifndef _WIN32
namespace {

// The same name gives the same path, so each test uses its own name and removes the file when
// done.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "tallbell_synth_" + name;
}

// A failed ASSERT leaves only this function; the calling test runs on and reports its own
// failures.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// Runs a shell command, returning its standard output and exit status.
std::string runCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // This is the wait status, not the bare exit code: 0 means success, and a command the shell
  // can't find gives something else.
  status = pclose(pipe);
  return output;
}

// 1 when the environment variable CI is set (other than to "", "0" or
// "false"). CI installs every tool these tests call (scripts/install-deps.sh),
// so there a missing tool fails the test instead of skipping it.
int runningInCi() {
  const char* ci = std::getenv("CI");
  if (!ci) return 0;
  const std::string value = ci;
  return value != "" && value != "0" && value != "false";
}

}  // namespace

// Skips the test when the tool is missing, or fails it in CI.
#define REQUIRE_TOOL(found, tool)                                                    \
  do {                                                                               \
    if (!(found)) {                                                                  \
      if (runningInCi()) FAIL() << tool " is not installed (CI is set, so no skip)"; \
      GTEST_SKIP() << tool " is not installed";                                      \
    }                                                                                \
  } while (0)

TEST(Synth, SoxReadsTheWaveImage) {
  // A real reader: sox must accept the 18-byte format chunk and decode the
  // same samples.
  int status = 0;
  // Serves only to find out whether the tool runs, so its output is ignored.
  runCommand("sox --version 2>&1", status);
  REQUIRE_TOOL(status == 0, "sox");
  // A sine sound at rate index 3, so the rate read back differs from the usual 44100.
  const std::vector<uint8_t> image = buildSynthWave(builtin("Deep bass 3"));  // 22050 Hz
  const std::string path = tempPath("sox.wav");
  writeBytes(path, image);
  const std::string quoted = "'" + path + "'";
  const std::string info = runCommand("soxi -t " + quoted + " && soxi -r " + quoted + " && soxi -c " + quoted +
                                          " && soxi -b " + quoted + " && soxi -s " + quoted + " 2>&1",
                                      status);
  ASSERT_EQ(status, 0) << info;
  // soxi prints one line per query in the order asked: type, rate, channels, bits and sample
  // count.
  EXPECT_EQ(info, "wav\n22050\n1\n16\n" + std::to_string((image.size() - WavHeaderBytes) / 2) + "\n");
  // Asks for headerless signed 16-bit little-endian output, the form the image stores, so the
  // bytes compare directly. Messages are discarded because they must not mix with the samples.
  const std::string raw = runCommand("sox -V1 '" + path + "' -t raw -e signed -b 16 -L - 2>/dev/null", status);
  ASSERT_EQ(status, 0) << raw;
  // Compared inside EXPECT_TRUE, so a mismatch does not print the binary data.
  EXPECT_TRUE(raw == std::string(image.begin() + WavHeaderBytes, image.end()));
  std::remove(path.c_str());
}

TEST(Synth, IndependentReferenceRendering) {
  // tests/tools/synth_reference.py renders the same parameters the plain way
  // (single precision emulated) and compares sample for sample.
  int status = 0;
  runCommand("python3 --version 2>&1", status);
  REQUIRE_TOOL(status == 0, "python3");
  const std::string script = std::string(TALLBELL_SOURCE_DIR) + "/tests/tools/synth_reference.py";
  // square, sine, sine with a pitch jump, sawtooth
  for (const char* name : {"Beep 1", "Beep 2", "Beep soft 1", "Bird 1"}) {
    const std::string& text = builtinSounds()[findBuiltinSound(name)].paramsText;
    const std::string path = tempPath("reference.wav");
    // The image comes from the same text that the script receives, so both sides start from
    // identical parameters. The path is reused for each sound and the file removed after each
    // comparison.
    writeBytes(path, buildSynthWave(decodeSynthParams(text)));
    const std::string output =
        runCommand("python3 '" + script + "' compare '" + text + "' '" + path + "' 2>&1", status);
    // The script's exit status is the verdict; its output is shown only on a failure.
    EXPECT_EQ(status, 0) << name << ": " << output;
    std::remove(path.c_str());
  }
}
#endif
