// The fitted labels of the text windows, and what the topics and the
// agreement put together from the string tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dialogs/textwindow.h"
#include "platform/gui.h"
#include "texts/catalog.h"

namespace {

// The headless backend measures without a display; the Win32 backend's
// windows are tested on their own where a display exists.
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
// A window of its own for each test (the headless objects live in memory).
class FittedLabel : public ::testing::Test {
 protected:
  // If this assertion fails, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_EQ(plat::createWindow(plat::WindowDesc{window, plat::WinTitled, INT32_MIN, INT32_MIN,
                                                  360, 300, "t", 0}),
              1);
  }
  void TearDown() override { plat::destroyWindow(window); }
  // Returns the height and hands the width back through the reference. Expected sizes are measured
  // at run time, so the tests hold no pixel counts that depend on a font.
  int measured(const std::string& text, int wrap, int& width) {
    int h = 0;
    plat::measureText(window, 0, text, wrap, width, h);
    return h;
  }
  const int window = 901;
};

// The given height of 285 must lie strictly between the two measured heights, or one direction
// would go untested; the two ASSERT lines make sure of it. The last argument of 1 makes the call
// return the fitted height, where 0 returns the width.
TEST_F(FittedLabel, HeightFollowsTheTextBothWays) {
  const std::string shortText = "One line.";
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "Many words that wrap at the width of the label. ";
  int w = 0;
  const int shortHeight = measured(shortText, 340, w);
  const int longHeight = measured(longText, 340, w);
  ASSERT_LT(shortHeight, 285);
  ASSERT_GT(longHeight, 285);
  EXPECT_EQ(createFittedLabel(window, 1, 10, 10, 340, 285, shortText, 0, 0, 1), shortHeight)
      << "a short text shrinks the label";
  EXPECT_EQ(createFittedLabel(window, 2, 10, 10, 340, 285, longText, 0, 1, 1), longHeight)
      << "a long one grows it";
  EXPECT_EQ(plat::controlText(window, 2), longText);
}

// The label is offered 500 and must return the measured width of its text. A measured width of 0
// is ruled out first, because it would match the case below, where the given 77 is kept.
TEST_F(FittedLabel, WidthModeKeepsTheHeight) {
  int w = 0;
  measured("Wide enough", 0, w);
  ASSERT_GT(w, 0);
  EXPECT_EQ(createFittedLabel(window, 3, 0, 0, 500, 20, "Wide enough", 0, 0, 0), w);
  // Nothing to measure keeps the given width.
  EXPECT_EQ(createFittedLabel(window, 4, 0, 0, 77, 20, "", 0, 0, 0), 77);
}
#endif

// The command selects the parent as well as the topic: 72 and 97 describe the same text window,
// but under parents 109 and 194. Each failure prints the command, since all cases run through the
// same lines.
TEST(InfoTopics, DescriptionsFollowTheMenuCommand) {
  struct Case {
    int command, parent, width, height, centred, resizable;
    const char* title;
  };
  const Case cases[] = {
      {72, 109, 340, 285, 0, 1, "Help - Getting started"},
      {97, 194, 340, 285, 0, 1, "Help - Getting started"},
      {74, 109, 340, 150, 0, 1, "Help - Mouse and keyboard"},
      {100, 194, 340, 195, 0, 1, "Help - Command line"},
      {79, 109, 245, 150, 1, 0, ""},
      {104, 194, 245, 150, 1, 0, ""},
  };
  for (const Case& c : cases) {
    TextWindowDesc s{};
    ASSERT_EQ(infoTopicDesc(c.command, s), 1) << c.command;
    EXPECT_EQ(s.parentWindow, c.parent) << c.command;
    EXPECT_EQ(s.textWidth, c.width) << c.command;
    EXPECT_EQ(s.textHeight, c.height) << c.command;
    EXPECT_EQ(s.textFlags, c.centred) << c.command;
    EXPECT_EQ(s.resizable, c.resizable) << c.command;
    EXPECT_EQ(s.title, c.title) << c.command;
  }
  TextWindowDesc s{};
  EXPECT_EQ(infoTopicDesc(76, s), 0);
  EXPECT_EQ(infoTopicDesc(101, s), 0);
}

// The expected bodies are joined from the same string tables, so rewording an entry does not break
// the test, while a changed order, separator or closing line break does.
TEST(InfoTopics, BodiesAreBuiltFromTheTables) {
  TextWindowDesc help3{}, about{};
  infoTopicDesc(74, help3);
  EXPECT_EQ(help3.body, "- " + catalogText(165) + "\r\n\r\n- " + catalogText(166) + "\r\n\r\n- " +
                            catalogText(167) + "\r\n");
  infoTopicDesc(104, about);
  EXPECT_EQ(about.body, programText(0) + " " + programText(4) + "\r\n\r\n" + programText(13) +
                            "\r\n" + programText(14) + "\r\n\r\nWebsite:" + programText(11) +
                            "\r\nEmail: " + programText(10) + "\r\n\r\n" + catalogText(136) +
                            "\r\n");
  TextWindowDesc help1{};
  infoTopicDesc(72, help1);
  EXPECT_NE(help1.body.find(catalogText(157) + "\r\n\r\n\r\n" + catalogText(158) + "\r\n"),
            std::string::npos)
      << "two blank lines before the last entry";
}

// Term i is program text 40 + i, so the loop looks for entries 41 to 48. The rfind from position 0
// can only match at the very start, which makes it a prefix check.
TEST(InfoTopics, AgreementListsEightNumberedTerms) {
  const std::string body = agreementBody();
  EXPECT_EQ(body.rfind(programText(0) + " " + programText(4) + "\r\n", 0), 0u);
  for (int i = 1; i <= 8; ++i)
    EXPECT_NE(body.find(" " + std::to_string(i) + ". " + programText(40 + i) + "\r\n"),
              std::string::npos)
        << i;
  EXPECT_NE(body.find(programText(32) + ":\r\n 1. "), std::string::npos);
  const std::string tail = "\r\n\r\n" + programText(8) + "\r\n\r\nWebsite:" + programText(11) +
                           "\r\nEmail: " + programText(10) + "\r\n";
  // With a body shorter than the tail, the unsigned subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  EXPECT_EQ(body.find("\n\r\n-\r\n"), std::string::npos) << "a \"-\" entry 49 is left out";
}

}  // namespace
