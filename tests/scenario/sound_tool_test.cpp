// tallbell-tool sound: listing, exporting and playing the built-in sounds and
// sound files; what is played is captured as the speakers would get it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/sinewav.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary mode, so the WAV bytes come back unchanged. A file that cannot be opened gives
// an empty string rather than an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Single quotes keep spaces, as in 'Beep 1', within one shell argument. The text must not hold a
// single quote of its own, since that would end the quoting early.
std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs tallbell-tool with the given (already quoted) arguments.
ToolRun runTool(const std::string& arguments) {
  // Named after this process, so that runs side by side do not share the files.
  const std::string base = ::testing::TempDir() + "tallbell_soundtool" + std::to_string(getpid());
  const std::string command = quote(TALLBELL_TOOL) + " " + arguments + " >" + quote(base + ".out") + " 2>" +
                              quote(base + ".err");
  // std::system returns a wait status, not the exit code, so it is unpacked below. A shell that
  // did not exit normally gives -1, which matches none of the statuses the tests expect.
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(base + ".out"), readAll(base + ".err")};
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return run;
}

int fileExists(const std::string& path) { return std::ifstream(path).good() ? 1 : 0; }

// Reads four bytes, lowest first, as WAV headers store them: 44 AC 00 00 gives 0xAC44, or 44100.
// The casts to unsigned char stop bytes from 0x80 up being sign-extended, and the top byte is
// widened to uint32_t because shifting it by 24 could overflow an int. The caller makes sure that
// at + 3 is inside the string.
uint32_t u32At(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

TEST(SoundTool, ListsTheBuiltinSounds) {
  const ToolRun run = runTool("sound list");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // This must stop the test on failure, since the lines below index up to 38. The same count makes
  // 39 the first index out of range, which BadInputFailsWithAMessage relies on.
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[0], "0\tAlarm 1\t44100");
  EXPECT_EQ(lines[24], "24\tDeep bass 3\t22050");
  EXPECT_EQ(lines[30], "30\tNotification 1\t44100");
  EXPECT_EQ(lines[38], "38\tZapp\t44100");
}

TEST(SoundTool, RendersByIndexOrName) {
  const std::string byIndex = ::testing::TempDir() + "tallbell_beep_index" + std::to_string(getpid()) + ".wav";
  const std::string byName = ::testing::TempDir() + "tallbell_beep_name" + std::to_string(getpid()) + ".wav";
  ASSERT_EQ(runTool("sound render 14 " + quote(byIndex)).status, 0);
  {
    // The inner block closes the stream, so the old contents are on disk before the tool is asked
    // to replace them.
    std::ofstream old(byName, std::ios::binary);
    old << "an older file that is replaced";
  }
  const ToolRun named = runTool("sound render " + quote("Beep 1") + " " + quote(byName));
  ASSERT_EQ(named.status, 0) << named.err;
  const std::string image = readAll(byIndex);
  // Guards the fixed header offsets below and keeps image.size() - 46 from wrapping around.
  ASSERT_GT(image.size(), 46u);
  EXPECT_EQ(image, readAll(byName));  // no noise in this sound: the same bytes
  EXPECT_EQ(image.substr(0, 4), "RIFF");
  EXPECT_EQ(image.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32At(image, 24), 44100u);
  // A rendered file has a 46-byte header with the data size in its last four bytes, at 42. The
  // captures read by readCapture have a 44-byte header with that size at 40, so the offsets of the
  // two are not interchangeable.
  EXPECT_EQ(u32At(image, 42), image.size() - 46);
  EXPECT_EQ(fileExists(byName + ".tmp"), 0);
  std::remove(byIndex.c_str());
  std::remove(byName.c_str());
}

TEST(SoundTool, BadInputFailsWithAMessage) {
  // Status 2 is for command lines that are incomplete or carry a bad option value. Status 1 is for
  // well-formed requests that cannot be carried out, such as an unknown sound or a folder that
  // does not exist.
  struct Case {
    std::string arguments;
    int status;
  };
  const std::string out = ::testing::TempDir() + "tallbell_bad" + std::to_string(getpid()) + ".wav";
  const std::string missingFolder = ::testing::TempDir() + "tallbell_no_such_folder/x.wav";
  const Case cases[] = {
      {"sound render 39 " + quote(out), 1},
      {"sound render " + quote("No such sound") + " " + quote(out), 1},
      {"sound render -1 " + quote(out), 1},
      {"sound render 3 " + quote(missingFolder), 1},
      {"sound render 3", 2},
      {"sound", 2},
      {"sound play", 2},
      {"sound play 3 --volume", 2},
      {"sound play 3 --volume 0", 2},
      {"sound play 3 --pan 101", 2},
      {"sound play 3 --limit x", 2},
      {"sound play 39", 1},
      {"sound play " + quote("No such sound"), 1},
  };
  // The cases share one output path, so a file left by one failing case would also make the later
  // ones fail. That is why the existence check runs after each command and not once at the end.
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_FALSE(run.err.empty()) << c.arguments;
    EXPECT_EQ(fileExists(out), 0) << c.arguments;
    EXPECT_EQ(fileExists(missingFolder + ".tmp"), 0) << c.arguments;
  }
}

namespace {

// Samples of a 16-bit stereo capture, and the RMS level of one channel
// over a span of seconds.
struct Capture {
  // A rate of 0 marks a capture that could not be read. seconds() then returns 0 instead of
  // dividing by zero.
  int rate = 0;
  std::vector<int16_t> samples;  // interleaved left, right
  double seconds() const { return rate ? samples.size() / 2.0 / rate : 0; }
  double rms(int channel, double from, double to) const {
    // Turns seconds into frame numbers, one frame being a left and a right sample: at 48000, 0.1
    // to 0.9 covers frames 4800 up to 43200. The end is cut to the capture's length, and an empty
    // span returns 0, which looks the same as silence, so a test for silence must first check that
    // the capture is long enough.
    const size_t a = static_cast<size_t>(from * rate), b = std::min(samples.size() / 2, static_cast<size_t>(to * rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(samples[2 * i + channel]) * samples[2 * i + channel];
    return b > a ? std::sqrt(sum / (b - a)) / 32768.0 : 0;
  }
  // Seconds from the start to the first sample above level on either channel.
  double firstSound(double level = 0.001) const {
    // Walks the interleaved samples, so the index is halved to get a frame. The default level
    // comes to 32.768, so a sample of 33 or more either side of zero counts as sound. Returns -1
    // if there is none.
    for (size_t i = 0; i < samples.size(); ++i)
      if (std::abs(samples[i]) > level * 32768) return i / 2.0 / rate;
    return -1;
  }
};

Capture readCapture(const std::string& path) {
  const std::string b = readAll(path);
  Capture c;
  // Anything too short or not a WAV returns with rate 0, which the callers catch by asserting
  // 48000. The minimum of 44 bytes also keeps the header reads below in range.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return c;
  EXPECT_EQ(b[22], 2) << "stereo";
  EXPECT_EQ(b[34], 16) << "16-bit";
  c.rate = static_cast<int>(u32At(b, 24));
  const uint32_t data = u32At(b, 40);
  EXPECT_EQ(data, b.size() - 44) << "the data size is written";
  c.samples.resize(data / 2);
  // Joins two bytes, low one first, and the cast to int16_t restores the sign: 00 C0 gives 0xC000,
  // which is -16384.
  for (size_t i = 0; i < c.samples.size(); ++i)
    c.samples[i] = static_cast<int16_t>(static_cast<unsigned char>(b[44 + 2 * i]) | static_cast<unsigned char>(b[45 + 2 * i]) << 8);
  return c;
}

void writeSine(const std::string& path, double seconds) { writeSineWav(path, seconds); }

std::string tempName(const std::string& name) {
  return ::testing::TempDir() + "tallbell_play" + std::to_string(getpid()) + "_" + name;
}

}  // namespace

TEST(SoundTool, PlaysABuiltinSoundPannedToOneSide) {
  const std::string capture = tempName("builtin.wav");
  // This run checks what the tool prints. The run below sets the capture variable for its own
  // command and drops the printed output, so there the sound itself is judged.
  const ToolRun run = runTool("sound play " + quote("Alarm 1") + " --volume 100 --pan -100");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("sound play builtin \"Alarm 1\" volume=100 pan=-100\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sound end\n"), std::string::npos) << run.out;

  std::string command = "TALLBELL_SOUND_CAPTURE=" + quote(capture) + " " + quote(TALLBELL_TOOL) +
                        " sound play 'Alarm 1' --volume 100 --pan -100 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Capture c = readCapture(capture);
  // The capture has the rate of the output, not of the sound, which the list gives as 44100.
  ASSERT_EQ(c.rate, 48000);
  ASSERT_GT(c.seconds(), 0.5);
  const double start = c.firstSound();
  ASSERT_GE(start, 0) << "something was heard";
  // The capture starts with the output, before the sound is rendered; the
  // render takes a few tens of milliseconds (much longer in sanitizer builds).
  EXPECT_LT(start, 0.5) << "the sound starts at once";
  EXPECT_GT(c.rms(0, start, c.seconds()), 0.05) << "the left speaker plays";
  // Measured from 0 and not from start, so that a click on the right before the sound begins would
  // be noticed too.
  EXPECT_LT(c.rms(1, 0, c.seconds()), 1e-4) << "the right speaker is silent";
  std::remove(capture.c_str());
}

TEST(SoundTool, ALimitFadesTheFileAndSilenceFollows) {
  const std::string file = tempName("sine.wav"), capture = tempName("fade.wav");
  // Four seconds outlast the limit of 1 s and the fade of 13 × 0.125 s, 2.625 s together, so the
  // silence checked at the end cannot come from the file running out.
  writeSine(file, 4);
  const std::string command = "TALLBELL_SOUND_CAPTURE=" + quote(capture) + " " + quote(TALLBELL_TOOL) +
                              " sound play " + quote(file) + " --volume 100 --limit 1 >" + quote(capture + ".out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string out = readAll(capture + ".out");
  EXPECT_NE(out.find("sound play wave \"" + file + "\" volume=100 pan=0\n"), std::string::npos) << out;
  // The volume falls by 8 a step from 100: 92, 84 and so on to 4, which is 100 - 8 × 12. Another
  // step would go below zero, and there the stop follows.
  EXPECT_NE(out.find("sound volume 100\nsound volume 92\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sound volume 4\nsound stop\n"), std::string::npos) << out;
  const Capture c = readCapture(capture);
  ASSERT_EQ(c.rate, 48000);
  const double start = c.firstSound();
  ASSERT_GE(start, 0);
  // Full level (a sine of half amplitude: RMS 0.354) on both speakers for the first second.
  EXPECT_NEAR(c.rms(0, start + 0.1, start + 0.9), 0.354, 0.02);
  EXPECT_NEAR(c.rms(1, start + 0.1, start + 0.9), 0.354, 0.02);
  // The fade: each 125 ms step is quieter than the one before, by the square of the level.
  double before = 1;
  // Step 0 still plays at 100, so the comparison starts with step 1. Its volume of 92 should give
  // 0.354 × 0.92², about 0.300. The windows leave out 20 ms at both ends, so a change of level
  // does not blur into the measurement.
  for (int step = 1; step < 12; ++step) {
    const double level = c.rms(0, start + 1 + step * 0.125 + 0.02, start + 1 + (step + 1) * 0.125 - 0.02);
    EXPECT_LT(level, before) << "step " << step;
    const double v = (100 - 8 * step) / 100.0;
    EXPECT_NEAR(level, 0.354 * v * v, 0.03) << "step " << step;
    before = level;
  }
  // After the stop (1 s + 13 steps): silence, well before the file's own end.
  const double stopped = start + 1 + 13 * 0.125 + 0.1;
  // Without this, a capture that ended early would give rms an empty span, and its 0 would pass as
  // silence.
  ASSERT_GT(c.seconds(), stopped + 0.1);
  EXPECT_LT(c.rms(0, stopped, c.seconds()), 1e-4);
  std::remove(file.c_str());
  std::remove(capture.c_str());
  std::remove((capture + ".out").c_str());
}

TEST(SoundTool, DamagedFilesPlayNothingOrWhatCanBeDecoded) {
  const std::string good = tempName("good.wav");
  writeSine(good, 1);
  const std::string whole = readAll(good);
  // The cases cover a missing body, a cut inside the samples, a cut before the data size, plain
  // garbage, bare format markers, and a sample rate field overwritten with 0x7fffffff. Each must
  // still end with status 0.
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"empty.wav", ""},
      {"truncated.wav", whole.substr(0, whole.size() / 2)},
      {"header.wav", whole.substr(0, 40)},
      {"garbage.ogg", std::string(3000, '\x5a')},
      {"oggs.ogg", "OggS" + std::string(2000, '\x01')},
      {"flac.flac", "fLaC" + std::string(2000, '\xff')},
      {"huge header.wav", whole.substr(0, 24) + std::string("\xff\xff\xff\x7f", 4) + whole.substr(28)},
  };
  for (const Case& c : cases) {
    const std::string path = tempName(c.name);
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the tool opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    const ToolRun run = runTool("sound play " + quote(path) + " --limit 2");
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    // "sound stop" is what the tool prints when a limit cuts the sound off. No case holds more
    // than one second of sine, so the limit of 2 s must not be reached.
    EXPECT_EQ(run.out.find("sound stop"), std::string::npos) << c.name << " ends by itself: " << run.out;
    std::remove(path.c_str());
  }
  std::remove(good.c_str());
}
