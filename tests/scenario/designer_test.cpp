// The display page's designer through the driver: a swatch opens the colour
// picker (240), whose fields, bars and buttons the script drives; the reset
// question; the preview window (241).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "program.h"

namespace {

// The "state control ID ..." line of a control of a window (empty if none).
// The timer query after it marks the end of the answer.
std::string controlLine(Program& p, int window, int id) {
  p.send("wait idle");
  p.send("query controls " + std::to_string(window));
  p.send("query timer");
  const std::string prefix = "state control " + std::to_string(id) + " ";
  std::string found, line;
  while (!(line = p.expect("^state (control|timer) ", 2000)).empty()) {
    if (line.rfind(prefix, 0) == 0) found = line;
    if (line.rfind("state timer ", 0) == 0) break;
  }
  return found;
}

std::string textOf(const std::string& line) {
  const size_t at = line.find("text=\"");
  return at == std::string::npos ? "?" : line.substr(at + 6, line.find('"', at + 6) - at - 6);
}

std::string fields(Program& p) {
  std::string all;
  for (int f = 1; f <= 4; ++f) all += (f > 1 ? "," : "") + textOf(controlLine(p, 240, f));
  return all;
}

std::string cursor(Program& p) {
  p.send("wait idle");
  p.send("query cursor");
  return p.expect("^state cursor ");
}

// The top-left pixel of a picture file as "R,G,B,A".
std::string firstPixel(const std::string& file) {
  int code = -1;
  const std::string out = runCommand(
      std::string("PYTHONPATH='") + TALLBELL_SOURCE_DIR +
          "/tests/tools' python3 -c 'import sys; from rgbapng import readRgbaPng as r; "
          "w, h, rows = r(sys.argv[1]); print(\",\".join(str(v) for v in rows[0][0:4]))' '" +
          file + "'",
      &code);
  EXPECT_EQ(code, 0) << out;
  return out.substr(0, out.find('\n'));
}

class DisplayPage : public ::testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<Program>(std::vector<std::string>{"dialCentreColour=0x80FF0000"});
    p->send("key 194 ctrl+x");
    ASSERT_NE(p->expect("^window 109 shown"), "");
    if (controlLine(*p, 109, 144).empty())
      GTEST_SKIP() << "this build's settings window has no display page";
    p->send("select 109 110 2");
  }
  std::unique_ptr<Program> p;
  TempDir dir;
};

TEST_F(DisplayPage, SwatchOpensThePickerAndTakesItsColour) {
  p->send("click 109 144");
  ASSERT_NE(p->expect("^window 240 shown"), "");
  EXPECT_EQ(fields(*p), "0,0,255,128");
  EXPECT_NE(controlLine(*p, 240, 5).find("focus=1"), std::string::npos) << "OK has the focus";
  // Drag the red bar beyond its end: the pointer stops at its last column.
  p->send("mouse 240 left 100 285");
  p->send("mouse 240 move 999 285");
  const std::string during = cursor(*p);
  EXPECT_NE(during.find("shown=-1 clipped=1"), std::string::npos) << during;
  p->send("mouse 240 release 999 285");
  EXPECT_NE(cursor(*p).find("shown=0 "), std::string::npos);
  EXPECT_EQ(fields(*p), "255,0,255,128");
  // 300 typed into green reads as 255, and the field shows what was typed.
  p->send("type 240 2 300");
  EXPECT_EQ(fields(*p), "255,300,255,128");
  p->send("click 240 5");
  ASSERT_NE(p->expect("^window 240 destroyed"), "");
  // The swatch shows 0x80FFFFFF over the checker's grey 0x90.
  const std::string swatch = dir.file("swatch.png");
  p->send("wait idle");
  p->send("picture 109 144 " + swatch);
  ASSERT_NE(p->expect("^picture 109 144 35 20 bits=24"), "");
  EXPECT_EQ(firstPixel(swatch), "199,199,199,255");
}

TEST_F(DisplayPage, CancelAndTheCloseBoxChangeNothing) {
  const std::string before = dir.file("before.png"), after = dir.file("after.png");
  p->send("picture 109 144 " + before);
  ASSERT_NE(p->expect("^picture 109 144 "), "");
  for (const std::string& leave : {"click 240 6", "close 240"}) {
    p->send("click 109 144");
    ASSERT_NE(p->expect("^window 240 shown"), "");
    p->send("type 240 1 9");
    p->send(leave);
    ASSERT_NE(p->expect("^window 240 destroyed"), "") << leave;
  }
  p->send("wait idle");
  p->send("picture 109 144 " + after);
  ASSERT_NE(p->expect("^picture 109 144 "), "");
  EXPECT_EQ(readWholeFile(before), readWholeFile(after));
}

TEST_F(DisplayPage, ResetAsksFirst) {
  p->send("select 109 152 30");
  p->send("click 109 154");
  ASSERT_NE(p->expect("^box question yesno"), "");
  p->send("answer no");
  EXPECT_NE(controlLine(*p, 109, 152).find("state=30 "), std::string::npos);
  p->send("click 109 154");
  ASSERT_NE(p->expect("^box question yesno"), "");
  p->send("answer yes");
  EXPECT_NE(controlLine(*p, 109, 152).find("state=100 "), std::string::npos);
  // The centre swatch is 0x90EEEEEE over the checker's grey.
  const std::string swatch = dir.file("reset.png");
  p->send("picture 109 144 " + swatch);
  ASSERT_NE(p->expect("^picture 109 144 "), "");
  EXPECT_EQ(firstPixel(swatch), "197,197,197,255");
}

TEST_F(DisplayPage, PreviewOpensModalAndClosesWithEscape) {
  p->send("click 109 153");
  ASSERT_NE(p->expect("^window 241 shown"), "");
  const std::string preview = dir.file("preview.png");
  p->send("picture 241 1 " + preview);
  ASSERT_NE(p->expect("^picture 241 1 140 140 bits=24"), "");
  EXPECT_EQ(firstPixel(preview), "144,144,144,255") << "the checker in the corner";
  p->send("key 241 escape");
  ASSERT_NE(p->expect("^window 241 destroyed"), "");
}

}  // namespace
