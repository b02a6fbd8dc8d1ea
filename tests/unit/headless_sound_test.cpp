// The headless backend's sound output and media device: the lines a script's
// reader gets of what a user would hear, the capture file that follows the
// program clock, and the fake media device with its scripted answers.
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/internal.h"
#include "platform/media.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "sinewav.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

// A 440 Hz sine at about half amplitude, 16-bit mono.
std::string wavImage(double seconds, int rate = 48000) { return sineWav16(seconds, rate, 440, 16000); }

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

int16_t sampleAt(const std::string& b, size_t index) {
  const size_t at = 44 + 2 * index;
  return static_cast<int16_t>(static_cast<unsigned char>(b[at]) |
                              static_cast<unsigned char>(b[at + 1]) << 8);
}

// Output lines of the sound and the media device, in order; a clock that
// runs at the given speed; every slot and the media device reset afterwards.
class HeadlessSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::initSound(), 1);
    headless::resetMedia();
    headless::observeOutput([this](const std::string& line) {
      if (line.rfind("sound ", 0) != 0 && line.rfind("media ", 0) != 0 &&
          line.rfind("error ", 0) != 0)
        return;
      std::lock_guard<std::mutex> g(mutex);
      lines.push_back(line);
    });
  }
  void TearDown() override {
    for (int slot = 1; slot <= 8; ++slot) plat::freeSound(slot);
    headless::captureSound("");
    headless::setClockSpeed(1);
    // The next test starts with the output asleep, nothing left to render.
    waitUntil([] { return headless::soundOutputAsleep() == 1; });
    headless::observeOutput(nullptr);
    headless::resetMedia();
  }

  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  int seen(const std::string& line) {
    std::lock_guard<std::mutex> g(mutex);
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
  // Waits (real time, generously) for what the output thread does by itself.
  template <class F>
  static bool waitUntil(F done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  std::string media(const std::string& command, int expectedStatus) {
    std::string reply = "untouched";
    EXPECT_EQ(plat::mediaCommand(command, &reply), expectedStatus) << command;
    return reply;
  }

  std::mutex mutex;
  std::vector<std::string> lines;
  TempFolder temp;
};

TEST_F(HeadlessSound, PlayVolumeStopAndEndLines) {
  headless::setClockSpeed(0);
  // Unnamed: the kind is the decoded format, whatever the file is called.
  const std::string fixtures = std::string(TALLBELL_BINARY_DIR) + "/tests/audio-fixtures/";
  const std::string wav = temp.folder() + "looks like.ogg";
  std::ofstream(wav, std::ios::binary) << wavImage(0.5);
  struct Case {
    std::string path, kind;
  } cases[] = {
      {wav, "wave"}, {fixtures + "sine440.ogg", "ogg"}, {fixtures + "sine1000.flac", "flac"}};
  for (const Case& c : cases) {
    ASSERT_EQ(plat::loadSoundFile(2, c.path, c.kind == "flac"), 1) << c.path;
    plat::playSound(2);
    plat::freeSound(2);
    EXPECT_EQ(taken(), (std::vector<std::string>{
                           "sound play " + c.kind + " \"\" volume=100 pan=0", "sound stop"}));
  }

  // Named, with levels set before the start: those show in the play line only.
  ASSERT_EQ(plat::loadSoundImage(1, wavImage(0.5)), 1);
  plat::nameSound(1, "builtin", "Alarm \"1\"");
  plat::setSoundVolume(1, 40);
  plat::setSoundPan(1, -30);
  plat::playSound(1);
  plat::setSoundVolume(1, 30);
  plat::setSoundVolume(1, 30);
  EXPECT_EQ(taken(),
            (std::vector<std::string>{"sound play builtin \"Alarm \\\"1\\\"\" volume=40 pan=-30",
                                      "sound volume 30", "sound volume 30"}));

  // A skip is not heard: the frozen clock jumps, the sound stays where it was.
  headless::skipClock(60000);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(plat::soundPlaying(1), 1);
  EXPECT_TRUE(taken().empty());

  // Played to its end by itself: one end line, no earlier than its length of
  // program time, and nothing when the slot is freed afterwards.
  const uint64_t started = plat::tickCount();
  headless::setClockSpeed(10);
  ASSERT_TRUE(waitUntil([&] { return seen("sound end") == 1; }));
  EXPECT_GE(plat::tickCount() - started, 480u);
  EXPECT_EQ(plat::soundPlaying(1), 0);
  plat::setSoundVolume(1, 80);
  plat::freeSound(1);
  EXPECT_EQ(taken(), std::vector<std::string>{"sound end"});
  // Nothing left to play: the output sleeps until the next sound.
  EXPECT_TRUE(waitUntil([] { return headless::soundOutputAsleep() == 1; }));

  // Slots outside 1..8 hold nothing.
  EXPECT_EQ(plat::loadSoundImage(9, wavImage(0.1)), 0);
  EXPECT_EQ(plat::loadSoundImage(0, wavImage(0.1)), 0);
  plat::playSound(9);
  EXPECT_TRUE(taken().empty());
}

TEST_F(HeadlessSound, CaptureFollowsTheProgramClockWithoutSkips) {
  const std::string path = temp.folder() + "out.wav";
  headless::setClockSpeed(0);
  const uint64_t t0 = plat::tickCount();
  ASSERT_EQ(headless::captureSound(path), 1);
  // Frames of program time since the capture began, skips left out.
  int64_t skipped = 0;
  auto expectedFrames = [&] {
    return (static_cast<int64_t>(plat::tickCount() - t0) - skipped) * 48;
  };
  auto dataFrames = [&] { return (static_cast<int64_t>(readFile(path).size()) - 44) / 4; };
  // Runs the clock for a while, then freezes it and waits until the output
  // has written every frame of that time.
  auto run = [&](std::chrono::milliseconds real) {
    headless::setClockSpeed(10);
    std::this_thread::sleep_for(real);
    headless::setClockSpeed(0);
    return waitUntil([&] { return dataFrames() >= expectedFrames(); });
  };

  ASSERT_TRUE(run(20ms));
  const int64_t playFrame = expectedFrames();
  ASSERT_EQ(plat::loadSoundImage(1, wavImage(30)), 1);
  plat::playSound(1);
  headless::skipClock(5000);
  skipped += 5000;
  ASSERT_TRUE(run(80ms));
  const int64_t stopFrame = expectedFrames();
  plat::freeSound(1);
  ASSERT_TRUE(run(40ms));
  std::this_thread::sleep_for(30ms);  // nothing more comes while the clock stands
  ASSERT_EQ(headless::captureSound(""), 1);

  const std::string b = readFile(path);
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le32(b, 20), 1u | 2u << 16);   // PCM, stereo
  EXPECT_EQ(le32(b, 24), 48000u);
  EXPECT_EQ(le32(b, 28), 192000u);
  EXPECT_EQ(le32(b, 32), 4u | 16u << 16);  // 4 bytes a frame, 16 bits
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(le32(b, 40), b.size() - 44);
  const int64_t frames = static_cast<int64_t>(b.size() - 44) / 4;
  EXPECT_EQ(frames, expectedFrames());
  ASSERT_GT(playFrame, 0);
  ASSERT_GT(stopFrame - playFrame, 4800);

  // Silence before the play and after the stop (past its short fade); the
  // sound in every 10 ms in between.
  auto peak = [&](int64_t from, int64_t to) {
    int p = 0;
    for (int64_t f = from; f < to; ++f)
      for (int ch = 0; ch < 2; ++ch)
        p = std::max(p, std::abs(static_cast<int>(sampleAt(b, 2 * f + ch))));
    return p;
  };
  EXPECT_EQ(peak(0, playFrame), 0);
  for (int64_t f = playFrame + 480; f + 480 <= stopFrame - 480; f += 480)
    ASSERT_GT(peak(f, f + 480), 4000) << "frame " << f;
  EXPECT_EQ(peak(stopFrame + 2400, frames), 0);
  ASSERT_GT(frames - (stopFrame + 2400), 4800);
}

TEST_F(HeadlessSound, MediaDeviceAnswersAndReports) {
  const std::string file = temp.file("my tune.mp3", 100);
  const std::string empty = temp.file("empty.mp3", 0);
  const std::string open = "open \"" + file + "\" type MPEGVideo alias a1";
  headless::setClockSpeed(0);
  struct Case {
    std::string command;
    int status;
  } cases[] = {
      {"open \"" + temp.folder() + "missing.mp3\" type MPEGVideo alias a1", 275},
      {"open \"" + empty + "\" type MPEGVideo alias a1", 275},
      {"open \"" + temp.folder() + "\" type MPEGVideo alias a1", 275},
      {"open \"" + file + "\" alias a1", 261},
      {open, 0},
      {"open \"" + file + "\" type MPEGVideo alias A1", 289},
      {"set a1 time format ms", 0},
      {"set a1 time format frames", 261},
      {"setaudio a1 volume to 1001", 261},
      {"setaudio a1 volume to 400", 0},
      {"play b2", 263},
      {"close b2", 263},
      {"pause a1", 261},
  };
  for (const Case& c : cases) EXPECT_EQ(media(c.command, c.status), "") << c.command;
  std::vector<std::string> expected;
  for (const Case& c : cases)
    expected.push_back("media " + headless::quote(c.command) + " " + std::to_string(c.status));
  EXPECT_EQ(taken(), expected);

  // Status queries are answered without a line; before the play: stopped.
  EXPECT_EQ(media("status a1 mode", 0), "stopped");
  EXPECT_EQ(media("status b2 mode", 263), "");
  EXPECT_EQ(media("status a1 length", 261), "");
  EXPECT_TRUE(taken().empty());

  // Playing for the scripted length of program time, skips left out.
  headless::runDriverLine("media length 300ms");
  media("play a1", 0);
  media("setaudio a1 volume to 400", 0);
  headless::skipClock(10000);
  EXPECT_EQ(media("status a1 mode", 0), "playing");
  EXPECT_EQ(taken(), (std::vector<std::string>{
                         "media \"play a1\" 0",
                         "sound play media " + headless::quote(file) + " volume=400 pan=0",
                         "media \"setaudio a1 volume to 400\" 0", "sound volume 400"}));
  headless::setClockSpeed(10);
  ASSERT_TRUE(waitUntil([&] { return media("status a1 mode", 0) == "stopped"; }));
  EXPECT_EQ(media("status a1 mode", 0), "stopped");
  media("close a1", 0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"sound end", "media \"close a1\" 0"}));

  // Closed while it still plays; the alias is free again.
  headless::runDriverLine("media length 1h");
  media(open, 0);
  media("play a1", 0);
  media("close a1", 0);
  const std::vector<std::string> closed = taken();
  ASSERT_EQ(closed.size(), 5u);
  EXPECT_EQ(closed[3], "media \"close a1\" 0");
  EXPECT_EQ(closed[4], "sound stop");
  media("status a1 mode", 263);
}

TEST_F(HeadlessSound, MediaScriptedRepliesAndFailures) {
  const std::string file = temp.file("tune.wma", 100);
  headless::setClockSpeed(0);
  headless::runDriverLine("media length 1h");
  media("open \"" + file + "\" type MPEGVideo alias s", 0);
  taken();

  // Failing commands answer the scripted status and do nothing.
  headless::runDriverLine("media fail PLAY 277");
  media("play s", 277);
  EXPECT_EQ(media("status s mode", 0), "stopped");
  headless::runDriverLine("media fail play 0");
  media("play s", 0);
  EXPECT_EQ(taken(), (std::vector<std::string>{
                         "media \"play s\" 277", "media \"play s\" 0",
                         "sound play media " + headless::quote(file) + " volume=1000 pan=0"}));

  // Replies as scripted, blanks kept; a device that says it does not play has
  // ended for the listener, once.
  struct Reply {
    const char* script;
    const char* reply;
  } replies[] = {{"media reply \" playing \"", " playing "},
                 {"media reply \"a \\\"b\\\"\"", "a \"b\""}};
  for (const Reply& r : replies) {
    headless::runDriverLine(r.script);
    EXPECT_EQ(media("status s mode", 0), r.reply) << r.script;
  }
  headless::runDriverLine("media reply \"\"");
  EXPECT_EQ(media("status s mode", 0), "");
  headless::runDriverLine("media reply auto");
  EXPECT_EQ(media("status s mode", 0), "stopped");
  EXPECT_EQ(taken(), std::vector<std::string>{"sound end"});

  // The vanishing device: its status queries fail with an empty reply.
  media("play s", 0);
  headless::runDriverLine("media fail status 263");
  EXPECT_EQ(media("status s mode", 263), "");
  headless::runDriverLine("media fail status 0");
  media("close s", 0);
  const std::vector<std::string> vanished = taken();
  ASSERT_EQ(vanished.size(), 4u);
  EXPECT_EQ(vanished[2], "sound end");
  EXPECT_EQ(vanished[3], "media \"close s\" 0");

  // Script lines the driver does not take.
  for (const char* bad : {"media reply \"open", "media length soon", "media fail play x",
                          "media extensions =x", "sound output loud"})
    headless::runDriverLine(bad);
  EXPECT_EQ(taken().size(), 5u);
}

TEST_F(HeadlessSound, MediaExtensionsList) {
  using List = std::vector<std::pair<std::string, std::string>>;
  int found = -1;
  EXPECT_EQ(plat::mediaExtensions(found),
            (List{{"wav", "waveaudio"}, {"mid", "sequencer"}, {"rmi", "sequencer"},
                  {"mp3", "MPEGVideo"}, {"wma", "MPEGVideo"}, {"asf", "MPEGVideo"},
                  {"aif", "MPEGVideo"}, {"au", "MPEGVideo"}}));
  EXPECT_EQ(found, 1);
  headless::runDriverLine("media extensions ogg=MPEGVideo MP3= wav=waveaudio");
  EXPECT_EQ(plat::mediaExtensions(found),
            (List{{"ogg", "MPEGVideo"}, {"MP3", ""}, {"wav", "waveaudio"}}));
  EXPECT_EQ(found, 1);
  headless::runDriverLine("media extensions");
  EXPECT_TRUE(plat::mediaExtensions(found).empty());
  EXPECT_EQ(found, 1);
  headless::runDriverLine("media extensions missing");
  EXPECT_TRUE(plat::mediaExtensions(found).empty());
  EXPECT_EQ(found, 0);
}

}  // namespace
#endif
