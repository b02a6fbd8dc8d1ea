// The sound mixer, driven as an output thread drives it: WAV images written
// here (float samples, so levels are exact), real Ogg Vorbis and FLAC files
// made by sox at build time.
#include "platform/common/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tempfolder.h"

namespace {

const double Pi = 3.14159265358979323846;

std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A 32-bit float WAV image of frames frames; sample(f, c) gives the values.
std::string floatWav(int rate, int channels, int frames, const std::function<float(int, int)>& sample) {
  std::string data;
  data.reserve(static_cast<size_t>(frames) * channels * 4);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const float v = sample(f, c);
      uint32_t u;
      std::memcpy(&u, &v, 4);
      data += le(u, 4);
    }
  const std::string fmt = le(3, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * 4, 4) +
                          le(channels * 4, 2) + le(32, 2);
  const std::string chunks = "fmt " + le(16, 4) + fmt + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string constantWav(int rate, int frames, float value) {
  return floatWav(rate, 1, frames, [value](int, int) { return value; });
}

std::string sineWav(int rate, int frames, double hz, float amplitude) {
  return floatWav(rate, 1, frames, [=](int f, int) {
    return static_cast<float>(amplitude * std::sin(2 * Pi * hz * f / rate));
  });
}

std::string fixturePath(const std::string& name) {
  return std::string(TALLBELL_BINARY_DIR) + "/tests/audio-fixtures/" + name;
}

std::atomic<int> endCount{0};
std::atomic<int> lastEnded{0};
std::atomic<int> seenInHook{-1};
std::atomic<int> startCount{0};

void onEnd(int slot) {
  ++endCount;
  lastEnded = slot;
  // Takes the mixer's lock: the hook must be called without it.
  seenInHook = mixerLoaded(slot);
}

void onStart() {
  ++startCount;
  seenInHook = mixerBusy();  // as in onEnd: no lock may be held
}

// Every test starts from an idle mixer at 48000 Hz with empty slots.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    mixerSetEndHook(nullptr);
    mixerSetStartHook(nullptr);
    for (int slot = 1; slot <= MixerSlots; ++slot) mixerFree(slot);
    std::vector<float> scratch(2 * 4800);
    for (int i = 0; i < 100 && mixerRender(scratch.data(), 4800); ++i) {
    }
    mixerSetOutputRate(48000);
    endCount = 0;
    lastEnded = 0;
    seenInHook = -1;
    startCount = 0;
  }
};

// Renders frames stereo frames in blocks of block frames.
std::vector<float> render(int frames, int block = 480) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (int done = 0; done < frames; done += block) {
    const int n = std::min(block, frames - done);
    mixerRender(out.data() + static_cast<size_t>(done) * 2, n);
  }
  return out;
}

// Renders in blocks until the slot stops playing; returns the frames rendered
// up to and including the block in which it stopped.
int64_t playToEnd(int slot, int block, std::vector<float>* keep = nullptr, int64_t limit = 100000000) {
  std::vector<float> out(static_cast<size_t>(block) * 2);
  int64_t frames = 0;
  while (mixerPlaying(slot) && frames < limit) {
    mixerRender(out.data(), block);
    frames += block;
    if (keep) keep->insert(keep->end(), out.begin(), out.end());
  }
  return frames;
}

// Level of one channel at frequency hz (Goertzel), as the amplitude of a sine.
double amplitudeAt(const std::vector<float>& stereo, int channel, size_t from, size_t frames, double hz, int rate) {
  const double w = 2 * Pi * hz / rate;
  double re = 0, im = 0;
  for (size_t f = 0; f < frames; ++f) {
    const double x = stereo[(from + f) * 2 + channel];
    re += x * std::cos(w * f);
    im -= x * std::sin(w * f);
  }
  return 2 * std::hypot(re, im) / frames;
}

double maxStep(const std::vector<float>& stereo, int channel, size_t from, size_t to) {
  double step = 0;
  for (size_t f = from + 1; f < to; ++f)
    step = std::fmax(step, std::fabs(stereo[f * 2 + channel] - stereo[(f - 1) * 2 + channel]));
  return step;
}

// Sines keep their pitch and level through a change of rate. Rising, the
// images a plain interpolation would leave above the source's band are gone;
// falling, what the output cannot carry is removed instead of aliased.
TEST_F(Mixer, ResamplingKeepsPitchAndLevelWithoutImages) {
  struct Case {
    int in, out;
    double hz;        // the source's sine
    int heard;        // 1: it passes, 0: it is above the output's band
    double unwanted;  // where an image or alias would be heard
  } cases[] = {
      {22050, 48000, 1000, 1, 21050},
      {22050, 48000, 8000, 1, 14050},
      {48000, 22050, 1000, 1, 0},
      {48000, 22050, 15000, 0, 7050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.in << " -> " << c.out);
    mixerSetOutputRate(c.out);
    ASSERT_TRUE(mixerLoadImage(1, sineWav(c.in, c.in, c.hz, 0.5f)));
    ASSERT_TRUE(mixerPlay(1));
    const std::vector<float> out = render(c.out);
    // 0.8 s away from the start ramp and the end: whole cycles of every frequency.
    const size_t from = c.out / 10, frames = c.out * 8 / 10;
    if (c.heard) {
      int rises = 0;
      for (size_t f = from + 1; f < from + frames; ++f)
        if (out[(f - 1) * 2] < 0 && out[f * 2] >= 0) ++rises;
      EXPECT_NEAR(rises / (frames / static_cast<double>(c.out)), c.hz, 30);
    }
    for (int ch = 0; ch < 2; ++ch) {
      if (c.heard) EXPECT_NEAR(amplitudeAt(out, ch, from, frames, c.hz, c.out), 0.5, 0.5 * 0.012);  // 0.1 dB
      if (c.unwanted > 0) EXPECT_LT(amplitudeAt(out, ch, from, frames, c.unwanted, c.out), 0.5 * 0.003);  // -50 dB
    }
    mixerFree(1);
    render(4800);
  }
}

// The volume and balance curves on mono and stereo sounds: mono goes to both
// speakers, a stereo sound keeps its sides and is balanced, not panned.
TEST_F(Mixer, LevelsFollowVolumeAndBalance) {
  struct Case {
    int channels;
    int volume;
    int pan;
    float left, right;
  } cases[] = {
      {1, 100, 0, 0.5f, 0.5f},
      {1, 50, 0, 0.125f, 0.125f},  // -12 dB
      {1, 10, 0, 0.005f, 0.005f},  // -40 dB
      {1, 0, 0, 0.0f, 0.0f},
      {1, 100, -100, 0.5f, 0.0f},
      {1, 100, 100, 0.0f, 0.5f},
      {1, 100, 50, 0.125f, 0.5f},
      {1, 50, -50, 0.125f, 0.03125f},
      {2, 100, 0, 0.5f, -0.25f},
      {2, 100, -100, 0.5f, 0.0f},
      {2, 100, 50, 0.125f, -0.25f},
      {2, 150, -150, 0.5f, 0.0f},  // out of range: clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, volume " << c.volume << ", pan " << c.pan);
    const std::string wav = floatWav(48000, c.channels, 9600, [](int, int ch) { return ch ? -0.25f : 0.5f; });
    ASSERT_TRUE(mixerLoadImage(3, wav));
    mixerSetVolume(3, c.volume);
    mixerSetPan(3, c.pan);
    ASSERT_TRUE(mixerPlay(3));
    const std::vector<float> out = render(4800);
    for (size_t f = 480; f < 4800; f += 97) {
      ASSERT_FLOAT_EQ(out[f * 2], c.left) << f;
      ASSERT_FLOAT_EQ(out[f * 2 + 1], c.right) << f;
    }
    mixerFree(3);
    render(4800);
  }
}

// A start rises from silence over about 2 ms; a change of volume or balance
// glides over about 10 ms, with no step beyond that ramp.
TEST_F(Mixer, RampsInsteadOfSteps) {
  ASSERT_TRUE(mixerLoadImage(2, constantWav(48000, 48000, 0.5f)));
  ASSERT_TRUE(mixerPlay(2));
  std::vector<float> out = render(480, 7);
  EXPECT_GT(out[0], 0.0f);
  EXPECT_LT(out[0], 0.5f / 40);
  EXPECT_FLOAT_EQ(out[2 * 96], 0.5f);  // 2 ms
  EXPECT_LE(maxStep(out, 0, 0, 480), 0.5 / 96 * 1.01);

  struct Change {
    int volume, pan;
    float left, right;
  } changes[] = {{0, 0, 0.0f, 0.0f}, {100, 0, 0.5f, 0.5f}, {100, -100, 0.5f, 0.0f}, {50, 100, 0.0f, 0.125f}};
  float left = 0.5f, right = 0.5f;
  for (const Change& c : changes) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", pan " << c.pan);
    mixerSetVolume(2, c.volume);
    mixerSetPan(2, c.pan);
    out = render(960, 31);
    const double allowedLeft = std::fabs(c.left - left) / 480 * 1.01 + 1e-7;
    const double allowedRight = std::fabs(c.right - right) / 480 * 1.01 + 1e-7;
    EXPECT_LE(maxStep(out, 0, 0, 960), allowedLeft);
    EXPECT_LE(maxStep(out, 1, 0, 960), allowedRight);
    EXPECT_GT(maxStep(out, 0, 0, 960) + maxStep(out, 1, 0, 960), 0.0);  // it does move
    EXPECT_FLOAT_EQ(out[2 * 480], c.left);  // 10 ms
    EXPECT_FLOAT_EQ(out[2 * 959 + 1], c.right);
    left = c.left;
    right = c.right;
  }
}

// Freeing a playing sound empties the slot at once and fades the sound out
// over about 5 ms; then the output is exactly silent and the mixer idle.
TEST_F(Mixer, FreeWhilePlayingFadesToSilence) {
  mixerSetEndHook(onEnd);
  ASSERT_TRUE(mixerLoadImage(4, constantWav(48000, 48000, 0.5f)));
  ASSERT_TRUE(mixerPlay(4));
  render(480);
  mixerFree(4);
  EXPECT_EQ(mixerLoaded(4), 0);
  EXPECT_EQ(mixerPlaying(4), 0);
  EXPECT_EQ(mixerBusy(), 1);
  std::vector<float> out(2 * 480);
  EXPECT_EQ(mixerRender(out.data(), 480), 1);
  EXPECT_GT(out[0], 0.49f);
  EXPECT_LE(maxStep(out, 0, 0, 480), 0.5 / 240 * 1.01);
  for (size_t f = 240; f < 480; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
  EXPECT_EQ(mixerBusy(), 0);
  EXPECT_EQ(mixerRender(out.data(), 480), 0);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(endCount, 0);  // freed, not ended by itself
}

// A sound that plays to its end calls the end hook once, without the lock,
// and stays loaded; playing it again gives the same sound from its start,
// and playing a sound that still plays restarts it.
TEST_F(Mixer, EndsOnceAndPlaysAgain) {
  mixerSetEndHook(onEnd);
  mixerSetStartHook(onStart);
  ASSERT_TRUE(mixerLoadImage(5, sineWav(22050, 2205, 440, 0.5f)));
  std::vector<float> first, second;
  ASSERT_TRUE(mixerPlay(5));
  EXPECT_EQ(startCount, 1);
  EXPECT_EQ(mixerPlaying(5), 1);
  playToEnd(5, 256, &first);
  EXPECT_EQ(endCount, 1);
  EXPECT_EQ(lastEnded, 5);
  EXPECT_EQ(seenInHook, 1);
  EXPECT_EQ(mixerLoaded(5), 1);
  EXPECT_EQ(mixerBusy(), 0);
  render(4800);
  EXPECT_EQ(endCount, 1);

  ASSERT_TRUE(mixerPlay(5));
  playToEnd(5, 256, &second);
  EXPECT_EQ(endCount, 2);
  EXPECT_EQ(startCount, 2);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << i;
  // Length: 2205 frames at 22050 Hz are 4800 at 48000 Hz.
  size_t last = 0;
  for (size_t f = 0; f < first.size() / 2; ++f)
    if (first[2 * f] != 0.0f) last = f;
  EXPECT_NEAR(static_cast<double>(last), 4800, 16);

  ASSERT_TRUE(mixerPlay(5));
  render(1000);
  ASSERT_TRUE(mixerPlay(5));  // again while it plays: the old one fades away
  const int64_t rest = playToEnd(5, 16);
  EXPECT_NEAR(static_cast<double>(rest), 4800, 16);
  EXPECT_EQ(endCount, 3);  // only the sound that played to its end
}

// Voices add up; the sum is clamped to the output's range.
TEST_F(Mixer, MixesSlotsAndClips) {
  ASSERT_TRUE(mixerLoadImage(1, constantWav(48000, 9600, 0.3f)));
  ASSERT_TRUE(mixerLoadImage(2, constantWav(48000, 9600, 0.4f)));
  ASSERT_TRUE(mixerLoadImage(8, constantWav(48000, 9600, 0.6f)));
  mixerSetPan(8, 100);
  ASSERT_TRUE(mixerPlay(1));
  ASSERT_TRUE(mixerPlay(2));
  ASSERT_TRUE(mixerPlay(8));
  const std::vector<float> out = render(4800);
  EXPECT_FLOAT_EQ(out[2 * 1000], 0.7f);
  EXPECT_FLOAT_EQ(out[2 * 1000 + 1], 1.0f);
}

// The real encoded sounds play through, from memory and streamed, with the
// length their rate conversion gives.
TEST_F(Mixer, RealOggAndFlacPlayThrough) {
  struct Case {
    const char* name;
    int64_t frames;  // at 48000 Hz
    double hz;
  } cases[] = {{"sine440.ogg", 4 * 48000, 440}, {"sine1000.flac", 24000, 1000}};
  for (const Case& c : cases)
    for (int streaming = 0; streaming <= 1; ++streaming) {
      SCOPED_TRACE(testing::Message() << c.name << ", streaming " << streaming);
      ASSERT_TRUE(mixerLoadFile(6, fixturePath(c.name), streaming)) << "fixture missing under " << TALLBELL_BINARY_DIR;
      ASSERT_TRUE(mixerPlay(6));
      std::vector<float> out;
      const int64_t frames = playToEnd(6, 1, &out);
      EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.frames), 1);
      EXPECT_NEAR(amplitudeAt(out, 0, 4800, 9600, c.hz, 48000), 0.5, 0.03);
      EXPECT_NEAR(amplitudeAt(out, 1, 4800, 9600, c.hz, 48000), 0.5, 0.03);
      mixerFree(6);
    }
}

// Every rate a sound may have converts to every output rate: the length is
// the source's duration and a steady level stays unchanged.
TEST_F(Mixer, ExtremeRatesConvert) {
  struct Case {
    int in, out, frames;
  } cases[] = {
      {1, 8000, 3},          {3, 384000, 2},      {7, 44100, 40},         {8000, 384000, 800},
      {11025, 8000, 4000},   {44100, 48000, 4410}, {384000, 8000, 38400}, {768000, 8000, 76800},
      {768000, 384000, 7680}, {12345, 54321, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
    mixerSetOutputRate(c.out);
    ASSERT_EQ(mixerOutputRate(), c.out);
    ASSERT_TRUE(mixerLoadImage(7, constantWav(c.in, c.frames, 0.5f)));
    ASSERT_TRUE(mixerPlay(7));
    std::vector<float> out;
    const int64_t frames = playToEnd(7, 1000, &out);
    const double expected = std::ceil(static_cast<double>(c.frames) * c.out / c.in);
    EXPECT_GE(static_cast<double>(frames), expected);
    EXPECT_LT(static_cast<double>(frames), expected + 1000);
    for (float v : out) ASSERT_TRUE(std::fabs(v) <= 1.0f);
    const size_t middle = static_cast<size_t>(expected / 2);
    if (c.frames >= 800) EXPECT_NEAR(out[2 * middle], 0.5f, 0.002f);
    mixerFree(7);
  }
  EXPECT_EQ(mixerBusy(), 0);
  mixerSetOutputRate(1000);
  EXPECT_EQ(mixerOutputRate(), MixerMinRate);
  mixerSetOutputRate(1000000);
  EXPECT_EQ(mixerOutputRate(), MixerMaxRate);
}

// A small file loaded whole plays on when the file changes under it; a
// streamed one ends (with the end hook) when its file is cut short.
TEST_F(Mixer, WholeAndStreamedFiles) {
  mixerSetEndHook(onEnd);
  TempFolder temp;
  const std::string wav = constantWav(48000, 96000, 0.5f);  // 2 s
  for (int streaming = 0; streaming <= 1; ++streaming) {
    SCOPED_TRACE(streaming);
    const std::string path = temp.folder() + "sound " + std::to_string(streaming) + ".wav";
    std::ofstream(path, std::ios::binary) << wav;
    ASSERT_TRUE(mixerLoadFile(1, path, streaming));
    ASSERT_TRUE(mixerPlay(1));
    render(4800);
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    const int64_t rest = playToEnd(1, 480);
    if (streaming) {
      EXPECT_LT(rest, 48000);
    } else {
      EXPECT_GE(rest, 96000 - 4800);
      EXPECT_LE(rest, 96000 - 4800 + 480);
    }
    EXPECT_EQ(endCount, streaming + 1);
  }
}

// What is not a sound loads nothing and empties the slot it was loaded into.
TEST_F(Mixer, NotASoundLoadsNothing) {
  TempFolder temp;
  const std::string empty = temp.file("empty.wav", 0);
  const std::string garbage = temp.file("garbage.ogg", 5000);
  std::ofstream(temp.folder() + "cut.wav", std::ios::binary) << constantWav(8000, 100, 0.5f).substr(0, 30);
  const std::string folder = temp.folder() + "folder.wav";
  std::filesystem::create_directories(folder);
  const std::string paths[] = {temp.folder() + "missing.wav", empty, garbage, temp.folder() + "cut.wav", folder};
  for (const std::string& path : paths)
    for (int streaming = 0; streaming <= 1; ++streaming) {
      SCOPED_TRACE(testing::Message() << path << ", streaming " << streaming);
      ASSERT_TRUE(mixerLoadImage(2, constantWav(8000, 100, 0.5f)));
      EXPECT_EQ(mixerLoadFile(2, path, streaming), 0);
      EXPECT_EQ(mixerLoaded(2), 0);
      EXPECT_EQ(mixerPlay(2), 0);
    }
  EXPECT_EQ(mixerLoadImage(2, ""), 0);
  EXPECT_EQ(mixerLoadImage(2, std::string(300, 'R')), 0);
  EXPECT_EQ(mixerLoaded(2), 0);
  EXPECT_EQ(mixerBusy(), 0);
}

// Calls naming a slot outside 1..8 do nothing and answer 0.
TEST_F(Mixer, BadSlotsAreIgnored) {
  const std::string wav = constantWav(48000, 4800, 0.5f);
  ASSERT_TRUE(mixerLoadImage(1, wav));
  ASSERT_TRUE(mixerLoadImage(MixerSlots, wav));
  for (int slot : {0, -1, MixerSlots + 1, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(mixerLoadImage(slot, wav), 0);
    EXPECT_EQ(mixerLoadFile(slot, fixturePath("sine440.ogg"), 0), 0);
    EXPECT_EQ(mixerLoaded(slot), 0);
    EXPECT_EQ(mixerPlay(slot), 0);
    EXPECT_EQ(mixerPlaying(slot), 0);
    mixerSetVolume(slot, 0);
    mixerSetPan(slot, 100);
    mixerFree(slot);
  }
  EXPECT_EQ(mixerBusy(), 0);
  EXPECT_EQ(mixerLoaded(1), 1);
  EXPECT_EQ(mixerLoaded(MixerSlots), 1);
  ASSERT_TRUE(mixerPlay(1));
  const std::vector<float> out = render(480);
  EXPECT_FLOAT_EQ(out[2 * 200], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 200 + 1], 0.5f);
}

// An output thread renders while another thread loads, plays, changes and
// frees sounds and the hooks call back into the mixer (for ThreadSanitizer).
TEST_F(Mixer, SlotCallsWhileRendering) {
  mixerSetEndHook(onEnd);
  mixerSetStartHook(onStart);
  std::atomic<int> stop{0};
  std::thread output([&stop] {
    std::vector<float> block(2 * 256);
    while (!stop) {
      mixerRender(block.data(), 256);
      for (float v : block) ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
    }
  });
  const std::string shortSound = sineWav(22050, 300, 500, 0.5f);
  for (int i = 0; i < 300; ++i) {
    const int slot = 1 + i % 3;
    if (i % 5 == 0) {
      mixerLoadFile(slot, fixturePath("sine1000.flac"), i % 2);
    } else {
      mixerLoadImage(slot, shortSound);
    }
    mixerSetVolume(slot, i % 101);
    mixerPlay(slot);
    mixerSetPan(slot, i % 201 - 100);
    mixerPlaying(slot);
    if (i % 7 == 0) mixerFree(slot);
    if (i % 50 == 0) mixerSetOutputRate(i % 100 ? 44100 : 48000);
    std::this_thread::yield();
  }
  stop = 1;
  output.join();
  EXPECT_EQ(startCount, 300);
  EXPECT_GT(endCount, 0);
}

}  // namespace
