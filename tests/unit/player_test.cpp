// The alarm sound player on the headless backend: which way each sound
// plays, the playing-time limit with its fade, stops, and the media layer's
// commands. The backend prints what a user would hear; the clock runs fast.
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/internal.h"
#include "platform/sound.h"
#include "sound/media.h"
#include "sound/player.h"
#include "sound/soundtable.h"
#include "sinewav.h"
#include "tempfolder.h"
#include "timer/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// A quiet 440 Hz sine, 16-bit mono.
void writeWav(const std::string& path, double seconds, int rate = 8000) {
  // At the default rate 120 seconds give 960,000 samples, about 1.9 MB on disk.
  writeSineWav(path, seconds, rate, 440, 8000);
}

// One printed line with the real moment it came.
struct Line {
  std::string text;
  // Real time, not program time. Differences go through programMsSince before they are compared
  // with settings.
  Clock::time_point at;
};

// Fixture that records the backend's printed lines and turns real time into program time. A test
// changes settings, calls play, which blocks until the sound is over, and then examines the
// recorded lines. Tests that must act during playback run the player on a thread of their own.
class Player : public ::testing::Test {
 protected:
  // Must equal the backend's clock speed, or programMsSince gives wrong figures. useSpeed changes
  // both together.
  double speed = 10;
  // Runs the program clock at s times real time from here on.
  void useSpeed(double s) {
    speed = s;
    headless::setClockSpeed(s);
  }

  void SetUp() override {
    // A failed ASSERT here leaves SetUp at once, and the test body does not run.
    ASSERT_EQ(plat::initSound(), 1);
    headless::setClockSpeed(speed);
    headless::observeOutput([this](const std::string& line) {
      // Other output is dropped, so an empty list means that neither a sound nor a media command
      // was printed.
      if (line.rfind("sound ", 0) != 0 && line.rfind("media ", 0) != 0) return;
      std::lock_guard<std::mutex> g(mutex);
      // The time is taken while the lock is held, so the order of the lines and the order of their
      // times agree.
      lines.push_back(Line{line, Clock::now()});
    });
    settings = defaultSettings();
    settings.soundVolume = 75;
    // 10 is the centre and prints as pan=0. A balance of 15 prints as pan=50.
    settings.soundBalance = 10;
    settings.limitSoundDuration = 0;
  }
  void TearDown() override {
    // The observer captures this fixture, so it has to go before the fixture is destroyed.
    headless::observeOutput(nullptr);
    headless::setClockSpeed(1);
  }

  // Plays the file (source 2) or the built-in sound (source 1) to its end
  // and returns the program milliseconds the player took.
  double play(int source, const std::string& file = std::string()) {
    settings.soundSource = static_cast<int8_t>(source);
    settings.soundFile = file;
    // The calls that follow take no arguments, so the record has to be the current one before they
    // run.
    setCurrentSettings(settings);
    resolvePaths();
    const Clock::time_point t0 = Clock::now();
    playAlarmSound();
    return programMsSince(t0);
  }
  // Real milliseconds times the speed: at speed 5, 25 ms of real time count as 125 ms.
  double programMsSince(Clock::time_point t0, Clock::time_point t1 = Clock::now()) const {
    return std::chrono::duration<double, std::milli>(t1 - t0).count() * speed;
  }
  // Returns a copy, so callers can loop over it while the player adds lines. The mutex is not
  // recursive, so a caller must not already hold it.
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<std::string> out;
    for (const Line& l : lines) out.push_back(l.text);
    return out;
  }
  std::vector<int> volumes() {
    std::vector<int> out;
    for (const std::string& t : texts())
      if (t.rfind("sound volume ", 0) == 0) out.push_back(std::stoi(t.substr(13)));
    return out;
  }
  int count(const std::string& prefix) {
    int n = 0;
    for (const std::string& t : texts()) n += t.rfind(prefix, 0) == 0;
    return n;
  }
  // With no match the result has an empty text and a zero time, so a comparison of the text fails
  // plainly.
  Line first(const std::string& prefix) {
    std::lock_guard<std::mutex> g(mutex);
    for (const Line& l : lines)
      if (l.text.rfind(prefix, 0) == 0) return l;
    return Line{};
  }

  TempFolder temp;
  TimerSettings settings{};
  // Guards lines, since the player may print from another thread. Tests clear lines without it
  // only while no player is running.
  std::mutex mutex;
  std::vector<Line> lines;
};

// The source decides first: 1 is built-in whatever the path, and 0 and 3 are silent. Only source 2
// looks at the extension, which is the part after the last dot of the last path component. So
// "/s.wav/alarm" has none and "bell.wav.mid" counts as mid.
TEST(SoundKind, ChosenByTheLowerCasedExtensionOfTheFileName) {
  struct Case {
    int source;
    const char* path;
    SoundKind kind;
  } cases[] = {
      {1, "x.mp3", SoundBuiltin},        {3, "x.wav", SoundNone},
      {0, "x.wav", SoundNone},           {2, "C:\\Sounds\\ALARM.WAV", SoundWave},
      {2, "/s/bell.Ogg", SoundOgg},      {2, "/s/bell.flac", SoundFlac},
      {2, "/s/alarm.mp3", SoundMedia},   {2, "/s.wav/alarm", SoundMedia},
      {2, "C:\\a.flac\\b", SoundMedia},  {2, "/s/bell.wav.mid", SoundMedia},
  };
  for (const Case& c : cases) EXPECT_EQ(soundKind(c.source, c.path), c.kind) << c.path;
}

TEST_F(Player, ALimitFadesALongFileInTwelfthsAndFreesTheSlot) {
  const std::string file = temp.folder() + "two minutes.wav";
  writeWav(file, 120);
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 10;
  // Slower than the others: a step of 125 ms is 25 ms of real time, and a
  // loaded machine oversleeps a few of those in every step.
  useSpeed(5);
  const double took = play(2, file);

  // The step is 75 / 12 = 6 in whole numbers, so twelve steps lead from 75 to 75 - 72 = 3. One
  // more would go below zero, and the sound is stopped instead.
  const std::vector<int> expected{75, 69, 63, 57, 51, 45, 39, 33, 27, 21, 15, 9, 3};
  EXPECT_EQ(volumes(), expected);
  EXPECT_EQ(count("sound stop"), 1);
  EXPECT_EQ(count("sound end"), 0);
  EXPECT_EQ(first("sound play").text, "sound play wave \"" + file + "\" volume=75 pan=0");
  // 10 s of sound, then 13 steps of 125 ms; the middle gap between steps
  // leaves out the steps that a busy machine stretched most.
  const double fadeStart = programMsSince(first("sound play").at, first("sound volume").at);
  EXPECT_GE(fadeStart, 9900);
  EXPECT_LE(fadeStart, 12500);
  std::vector<double> gaps;
  {
    // The moments are needed here as well as the texts, so the loop reads lines directly under the
    // lock.
    std::lock_guard<std::mutex> g(mutex);
    const Line* last = nullptr;
    for (const Line& l : lines) {
      if (l.text.rfind("sound volume ", 0) != 0) continue;
      if (last) gaps.push_back(programMsSince(last->at, l.at));
      last = &l;
    }
  }
  // Thirteen levels leave twelve gaps. After sorting, index 6 is the upper of the two middle ones.
  ASSERT_EQ(gaps.size(), 12u);
  std::sort(gaps.begin(), gaps.end());
  EXPECT_GE(gaps[6], 120) << "a fade step";
  EXPECT_LE(gaps[6], 240) << "a fade step (twice the step is 250)";
  // The fade adds 13 * 125 = 1625 ms, so at least 11525 ms must pass. The upper bound of 16625 ms
  // is far below the file's 120 s.
  EXPECT_GE(took, 10000 + 13 * 125 - 100);
  EXPECT_LE(took, 10000 + 13 * 125 + 5000) << "the player waits for no more than the fade";
  EXPECT_EQ(soundPlaying.load(), 0);
  // A slot that stayed loaded would show that the stop had not released the sound.
  EXPECT_EQ(plat::soundLoaded(1), 0);
}

TEST_F(Player, WithoutALimitOrWithAShortFileTheSoundEndsByItself) {
  const std::string file = temp.folder() + "short.wav";
  writeWav(file, 2);
  for (int limit : {0, 1}) {
    // Both rounds share one list, so the counts below would otherwise add up.
    lines.clear();
    settings.limitSoundDuration = static_cast<int8_t>(limit);
    settings.soundDurationSeconds = 10;
    const double took = play(2, file);
    EXPECT_EQ(count("sound end"), 1) << "limit " << limit;
    EXPECT_EQ(count("sound stop"), 0) << "limit " << limit;
    EXPECT_TRUE(volumes().empty()) << "limit " << limit;
    EXPECT_GE(took, 1900);
    // Well short of the 10 s limit, with room for a loaded machine.
    EXPECT_LE(took, 8000);
  }
}

// 11 / 12 is 0 in whole numbers, so the fade repeats the same level and never reaches its end. The
// file's own end finishes the sound.
TEST_F(Player, AVolumeBelowTwelveKeepsItsLevelUntilTheSoundEnds) {
  const std::string file = temp.folder() + "quiet.wav";
  writeWav(file, 4);
  settings.soundVolume = 11;
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 1;
  const double took = play(2, file);
  for (int v : volumes()) EXPECT_EQ(v, 11);
  // From the 1 s limit to the end of the 4 s file there is room for 24 steps. Asking for 15 allows
  // for late ones.
  EXPECT_GE(volumes().size(), 15u);  // about 3 s of 125 ms steps at level 11
  EXPECT_EQ(count("sound end"), 1);
  EXPECT_GE(took, 3900);
}

TEST_F(Player, AStopDuringTheFadeFreesTheSlotWithinOneStep) {
  const std::string file = temp.folder() + "long.ogg.wav";
  writeWav(file, 60);
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 2;
  settings.soundSource = 2;
  settings.soundFile = file;
  setCurrentSettings(settings);
  resolvePaths();
  // At the real speed, so that the test's own polling adds no program time.
  headless::setClockSpeed(1);
  std::atomic<int> done{0};
  // playAlarmSound blocks, so it needs its own thread for the test to set the stop flag in the
  // meantime.
  std::thread player([&] {
    playAlarmSound();
    done = 1;
  });
  while (count("sound volume") < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const uint64_t asked = plat::tickCount();
  // Set only after three levels were heard, so the stop falls inside the fade and not in the 2 s
  // before it.
  stopSound = 1;
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const uint64_t took = plat::tickCount() - asked;
  player.join();
  // One fade step, and some room for a slow machine; the fade itself had 1.3 s left.
  EXPECT_LE(took, 125u + 100u);
  EXPECT_EQ(count("sound stop"), 1);
  // Three levels were seen before the stop, and one more may slip in before the player notices it.
  EXPECT_LE(volumes().size(), 4u);
}

// The limit is 1 s, yet the sound must reach its end with no fade level and no stop.
TEST_F(Player, ABuiltinSoundPlaysInFullWhateverTheLimit) {
  settings.builtinSoundIndex = 0;
  settings.soundVolume = 40;
  settings.soundBalance = 15;
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 1;
  play(1);
  EXPECT_EQ(first("sound play").text,
            "sound play builtin \"" + builtinSounds()[0].name + "\" volume=40 pan=50");
  EXPECT_EQ(count("sound end"), 1);
  EXPECT_EQ(count("sound stop"), 0);
  EXPECT_TRUE(volumes().empty());
}

TEST_F(Player, FilesThatCannotPlayLeaveNothingPlayingAndNoMessage) {
  // Each entry fails in its own way: no file, no bytes, no valid header, a folder with a sound's
  // name, and an extension without a device. All must stay silent and leave soundPlaying at 0.
  const std::string empty = temp.file("empty.wav", 0);
  const std::string garbage = temp.file("garbage.wav", 5000);
  const std::string folder = temp.folder() + "folder.wav";
  std::filesystem::create_directories(folder);
  const std::string unregistered = temp.file("tune.xyz", 100);
  for (const std::string& file :
       {temp.folder() + "missing.wav", empty, garbage, folder, unregistered, temp.folder() + "missing.mp3"}) {
    lines.clear();
    play(2, file);
    EXPECT_TRUE(texts().empty()) << file << ": " << (texts().empty() ? "" : texts()[0]);
    EXPECT_EQ(soundPlaying.load(), 0);
  }
  // A built-in position outside the table.
  lines.clear();
  settings.builtinSoundIndex = 120;
  play(1);
  EXPECT_TRUE(texts().empty());
}

TEST_F(Player, OtherFileTypesGoThroughTheMediaLayer) {
  const std::string file = temp.folder() + "my alarm.mp3";
  // The content is a WAV under an mp3 name. The extension picks the media layer, and the simulated
  // length of 20 s outlasts the 3 s limit so that a fade takes place.
  writeWav(file, 1);
  headless::runDriverLine("media length 20s");
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 3;
  settings.soundVolume = 50;
  play(2, file);
  // The length belongs to the backend, not the fixture, so it is set back for later tests.
  headless::runDriverLine("media length 3s");
  const std::vector<std::string> expected{
      "media \"open \\\"" + file + "\\\" type MPEGVideo alias sound1\" 0",
      "media \"set sound1 time format ms\" 0",
      "media \"setaudio sound1 volume to 500\" 0",
      "media \"play sound1\" 0",
  };
  const std::vector<std::string> all = texts();
  ASSERT_GE(all.size(), expected.size());
  std::vector<std::string> media;
  for (const std::string& t : all)
    if (t.rfind("media ", 0) == 0) media.push_back(t);
  ASSERT_GE(media.size(), 4u);
  // Only the first four are compared exactly, because further commands may follow before the
  // close, which has to come last.
  EXPECT_EQ(std::vector<std::string>(media.begin(), media.begin() + 4), expected);
  EXPECT_EQ(media.back(), "media \"close sound1\" 0");
  // The fade on the 0..1000 scale: 500, 459, ..., 8 (step 41), thirteen levels.
  const std::vector<int> fade = volumes();
  ASSERT_FALSE(fade.empty());
  EXPECT_EQ(fade.front(), 500);
  // The volume of 50 becomes 500 on this scale, and 500 / 12 gives the step of 41, so the last
  // level is 500 - 492 = 8.
  EXPECT_EQ(fade.back(), 500 - 12 * 41);
  EXPECT_EQ(fade.size(), 13u);
}

TEST_F(Player, ADeviceThatFailsOrVanishesEndsTheWait) {
  const std::string file = temp.folder() + "tune.wma";
  writeWav(file, 1);
  // Each script line makes the device misbehave, and its undo line restores the backend before the
  // next case.
  struct Case {
    const char* script;
    const char* undo;
  } cases[] = {
      {"media reply \"not ready\"", "media reply auto"},
      {"media fail status 263", "media fail status 0"},
      {"media reply \"\"", "media reply auto"},
  };
  headless::runDriverLine("media length 60s");
  for (const Case& c : cases) {
    lines.clear();
    headless::runDriverLine(c.script);
    const double took = play(2, file);
    headless::runDriverLine(c.undo);
    // The media claims to last 60 s and no limit is set, so a short time shows that the bad reply
    // itself ended the wait. The device must still be closed once.
    EXPECT_LE(took, 400) << c.script;
    EXPECT_EQ(count("media \"close sound1\" 0"), 1) << c.script;
  }
  // Blanks around the word still count as playing: the limit ends it.
  lines.clear();
  headless::runDriverLine("media reply \" playing \"");
  settings.limitSoundDuration = 1;
  settings.soundDurationSeconds = 2;
  const double took = play(2, file);
  headless::runDriverLine("media reply auto");
  headless::runDriverLine("media length 3s");
  EXPECT_GE(took, 2000);
  // An open that fails sends nothing more.
  lines.clear();
  headless::runDriverLine("media fail open 275");
  play(2, file);
  headless::runDriverLine("media fail open 0");
  // The single line is the failed open itself. No close follows, since nothing was opened.
  EXPECT_EQ(texts().size(), 1u);
}

TEST(MediaLayer, CommandsAndTheirBounds) {
  std::vector<std::string> sent;
  std::mutex m;
  headless::observeOutput([&](const std::string& line) {
    std::lock_guard<std::mutex> g(m);
    if (line.rfind("media ", 0) == 0) sent.push_back(line);
  });
  // The calls run while this array is initialised, in the order written, because braced
  // initialisers are evaluated left to right. The observer must be in place by then, and sent can
  // be compared in order afterwards.
  struct Case {
    int result;
    const char* line;  // null: nothing sent
  } cases[] = {
      {mediaVolume(1, 1001), nullptr},
      {mediaVolume(1, -1), nullptr},
      {mediaVolume(0, 10), nullptr},
      {mediaPlay(0), nullptr},
      {mediaClose(0), nullptr},
      {mediaTimeFormat(0, 0), nullptr},
      {mediaMode(0), nullptr},
      {mediaVolume(2, 0), "media \"setaudio sound2 volume to 0\" 263"},
      {mediaVolume(2, 1000), "media \"setaudio sound2 volume to 1000\" 263"},
      {mediaTimeFormat(2, 1), "media \"set sound2 time format hms\" 263"},
      {mediaTimeFormat(2, 2), "media \"set sound2 time format samples\" 263"},
  };
  headless::observeOutput(nullptr);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (c.line) {
      // Slot 2 was not opened here, so a command that passes the bounds check is sent and comes
      // back with 263. A refused one gives -1 and sends nothing. The volume bounds 0 and 1000 are
      // themselves allowed.
      EXPECT_EQ(c.result, 263) << c.line;
      expected.push_back(c.line);
    } else {
      EXPECT_EQ(c.result, -1);
    }
  }
  EXPECT_EQ(sent, expected);

  TempFolder temp;
  const std::string unregistered = temp.file("a.nothing", 10);
  EXPECT_EQ(mediaDeviceType(unregistered), "");
  // Without a device type for the extension the open is refused with -1. The empty mp3 below has a
  // type and is refused all the same.
  EXPECT_EQ(mediaOpen(1, unregistered), -1);
  EXPECT_EQ(mediaDeviceType(temp.folder() + "b.MP3"), "MPEGVideo");
  EXPECT_EQ(mediaDeviceType("/x.mp3/noextension"), "");
  EXPECT_EQ(mediaOpen(1, temp.file("empty.mp3", 0)), -1);
  // The list is replaced as a whole. A type of NotFound gives an empty result, and the key MID
  // matches a lower-case extension.
  headless::runDriverLine("media extensions mp3=NotFound MID=sequencer");
  EXPECT_EQ(mediaDeviceType("a.mp3"), "");
  EXPECT_EQ(mediaDeviceType("a.mid"), "sequencer");
  headless::runDriverLine("media extensions missing");
  EXPECT_EQ(mediaDeviceType("a.mid"), "");
  // The table outlasts this test, and others open mp3 and wma files, so the usual entries are put
  // back.
  headless::runDriverLine(
      "media extensions wav=waveaudio mid=sequencer rmi=sequencer mp3=MPEGVideo wma=MPEGVideo "
      "asf=MPEGVideo aif=MPEGVideo au=MPEGVideo");
}

TEST_F(Player, AnAlarmRoundStopsAPreviewAndWaitsForIt) {
  const std::string file = temp.folder() + "preview.wav";
  writeWav(file, 60);
  settings.soundSource = 2;
  settings.soundFile = file;
  setCurrentSettings(settings);
  std::atomic<int> previewDone{0};
  std::thread preview([&] {
    previewSound();
    previewDone = 1;
  });
  while (count("sound play") < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Changed only after the preview's play line has appeared. Earlier, the preview could pick up
  // the built-in sound instead of the file.
  settings.soundSource = 1;
  settings.builtinSoundIndex = 0;
  setCurrentSettings(settings);
  playAlarmSound();
  preview.join();
  const std::vector<std::string> all = texts();
  std::vector<std::string> order;
  for (const std::string& t : all)
    if (t.rfind("sound play", 0) == 0 || t == "sound stop" || t == "sound end")
      order.push_back(t.substr(0, 15));
  // The stop has to come before the second play line, which shows that the two sounds never
  // overlap.
  const std::vector<std::string> expected{"sound play wave", "sound stop", "sound play buil",
                                          "sound end"};
  EXPECT_EQ(order, expected);
}

}  // namespace
#endif
