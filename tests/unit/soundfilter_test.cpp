// The sound browse dialog's filter: media extension patterns and the whole
// filter text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/soundfilter.h"

#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include <mutex>

#include "platform/headless/internal.h"
#define TALLBELL_HEADLESS_BACKEND 1
#endif

namespace {

using Keys = std::vector<std::string>;

TEST(MediaPattern, KeysFilteredByTheExcludeAndIncludeLists) {
  struct Case {
    const char* what;
    Keys keys;
    const char* exclude;
    const char* include;
    const char* pattern;
  } cases[] = {
      {"no lists: every key", {"wav", "mid", "mp3"}, "", "", "*.wav;*.mid;*.mp3"},
      {"the engine's own types left out",
       {"wav", "mid", "rmi", "mp3", "ogg", "wma", "flac"},
       "wav,ogg,flac",
       "",
       "*.mid;*.rmi;*.mp3;*.wma"},
      // The key is lower-cased for the test only: WAV and Ogg go, MP3 stays as stored.
      {"keys compared lower-cased, added as stored",
       {"WAV", "Ogg", "MP3", "Mid"},
       "wav,ogg,flac",
       "",
       "*.MP3;*.Mid"},
      {"exclude list lower-cased", {"wav", "mp3"}, "WAV,Ogg", "", "*.mp3"},
      {"duplicates kept in order", {"mp3", "MP3", "mp3", "wav"}, "wav", "", "*.mp3;*.MP3;*.mp3"},
      {"include items appended lower-cased, listed keys skipped",
       {"aac", "mp3"},
       "wav",
       "AAC,m4a",
       "*.mp3;*.aac;*.m4a"},
      {"include list ending in a comma", {"mp3"}, "", "aac,", "*.mp3;*.aac"},
      // A plain text search: "av," is found inside "wav,".
      {"a key that ends another excluded type", {"av", "lac", "mp3"}, "wav,ogg,flac", "", "*.mp3"},
      {"nothing left", {"wav", "ogg"}, "wav,ogg,flac", "", ""},
      {"no keys at all", {}, "", "", ""},
      {"the fallback key of a missing list", {"*.*"}, "wav,ogg,flac", "", "*.*.*"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(buildMediaPattern(c.keys, c.exclude, c.include), c.pattern) << c.what;
}

#ifdef TALLBELL_HEADLESS_BACKEND

// The system's media list as the driver sets it, and the lines the backend prints.
class SoundFilter : public testing::Test {
 protected:
  void SetUp() override {
    headless::resetMedia();
    headless::observeOutput([this](const std::string& line) {
      std::lock_guard<std::mutex> g(mutex);
      lines.push_back(line);
    });
  }
  void TearDown() override {
    headless::observeOutput(nullptr);
    headless::resetMedia();
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(SoundFilter, ListsTheSystemTypesThenTheEngineTypes) {
  headless::runDriverLine("media extensions WAV=waveaudio mid=sequencer Mp3=MPEGVideo wma=MPEGVideo");
  const std::string media = "*.mid;*.Mp3;*.wma";
  EXPECT_EQ(buildSoundFilter(), "All playable sound files|" + media +
                                    ";*.wav;*.ogg;*.flac|MP3, WMA, ... (*.mp3, *.wma, ...)|" +
                                    media +
                                    "|Wave (*.wav)|*.wav|Ogg (*.ogg)|*.ogg|FLAC (*.flac)|*.flac");
}

TEST_F(SoundFilter, AMissingListGivesTheFallbackPattern) {
  headless::runDriverLine("media extensions missing");
  EXPECT_EQ(mediaExtensionKeys(), Keys{"*.*"});
  EXPECT_EQ(buildSoundFilter().rfind("All playable sound files|*.*.*;*.wav;*.ogg;*.flac|"
                                     "MP3, WMA, ... (*.mp3, *.wma, ...)|*.*.*|",
                                     0),
            0u);
  // An existing but empty list has no keys and no fallback.
  headless::runDriverLine("media extensions");
  EXPECT_EQ(mediaExtensionKeys(), Keys{});
}

TEST_F(SoundFilter, BrowseOpensTheDialogWithEmptyTitleOnTheFirstChoice) {
  headless::runDriverLine("media extensions mp3=MPEGVideo");
  // Without a script nobody picks a file: the dialog reports a cancel.
  EXPECT_EQ(browseSoundFile(109), "");
  // The filter is built before the lines are locked: building it asks the
  // media layer, whose lock the printing of its lines is taken under.
  const std::string filter = buildSoundFilter();
  std::lock_guard<std::mutex> g(mutex);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "filedialog owner=109 index=1 \"\" " + headless::quote(filter));
}

#endif

}  // namespace
