// tallbell-tool sound: listing and exporting the built-in sounds.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs tallbell-tool with the given (already quoted) arguments.
ToolRun runTool(const std::string& arguments) {
  // Named after this process, so that runs side by side do not share the files.
  const std::string base = ::testing::TempDir() + "tallbell_soundtool" + std::to_string(getpid());
  const std::string command = quote(TALLBELL_TOOL) + " " + arguments + " >" + quote(base + ".out") + " 2>" +
                              quote(base + ".err");
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(base + ".out"), readAll(base + ".err")};
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return run;
}

int fileExists(const std::string& path) { return std::ifstream(path).good() ? 1 : 0; }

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
    std::ofstream old(byName, std::ios::binary);
    old << "an older file that is replaced";
  }
  const ToolRun named = runTool("sound render " + quote("Beep 1") + " " + quote(byName));
  ASSERT_EQ(named.status, 0) << named.err;
  const std::string image = readAll(byIndex);
  ASSERT_GT(image.size(), 46u);
  EXPECT_EQ(image, readAll(byName));  // no noise in this sound: the same bytes
  EXPECT_EQ(image.substr(0, 4), "RIFF");
  EXPECT_EQ(image.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32At(image, 24), 44100u);
  EXPECT_EQ(u32At(image, 42), image.size() - 46);
  EXPECT_EQ(fileExists(byName + ".tmp"), 0);
  std::remove(byIndex.c_str());
  std::remove(byName.c_str());
}

TEST(SoundTool, BadInputFailsWithAMessage) {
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
      {"sound play 3", 2},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_FALSE(run.err.empty()) << c.arguments;
    EXPECT_EQ(fileExists(out), 0) << c.arguments;
    EXPECT_EQ(fileExists(missingFolder + ".tmp"), 0) << c.arguments;
  }
}
