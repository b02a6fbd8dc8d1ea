// tallbell-tool picker render: the strip and the square of a colour as PNG.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

std::string tool(const std::string& args, int& code) {
  return runCommand(std::string(TALLBELL_TOOL) + " " + args + " 2>&1", &code);
}

// "W H" and the listed pixels "x,y" of a PNG file as "R,G,B,A" words.
std::string pixels(const std::string& file, const std::string& points) {
  int code = -1;
  const std::string out = runCommand(
      std::string("PYTHONPATH='") + TALLBELL_SOURCE_DIR +
          "/tests/tools' python3 -c 'import sys; from rgbapng import readRgbaPng as r\n"
          "w, h, rows = r(sys.argv[1]); out = [\"%d %d\" % (w, h)]\n"
          "for p in sys.argv[2:]:\n"
          "    x, y = map(int, p.split(\",\")); out.append(\",\".join(str(v) for v in rows[y][4*x:4*x+4]))\n"
          "print(\" \".join(out))' '" +
          file + "' " + points,
      &code);
  EXPECT_EQ(code, 0) << out;
  return out.substr(0, out.find('\n'));
}

TEST(PickerTool, RendersTheStripAndSquareOfAColour) {
  TempDir dir;
  const std::string out = dir.file("red.png");
  int code = -1;
  const std::string report = tool("picker render 0xFF0000FF '" + out + "'", code);
  ASSERT_EQ(code, 0) << report;
  EXPECT_NE(report.find("base=0xFF0000FF sx=255 sy=0 hueOffset=766 stripPos=171"),
            std::string::npos)
      << report;
  // Strip: index 766 on top (cyan, a half turn from red), 1531 in the middle
  // row; square: white top left, the base top right, black below; the gap
  // between them and the space below the square are transparent.
  EXPECT_EQ(pixels(out, "0,0 19,171 32,0 287,0 100,255 25,10 100,300"),
            "288 344 0,255,254,255 255,0,1,255 255,255,255,255 255,0,0,255 0,0,0,255 "
            "0,0,0,0 0,0,0,0");
}

TEST(PickerTool, BadInputIsRefused) {
  TempDir dir;
  const struct {
    std::string args;
    int code;
  } cases[] = {
      {"picker render", 2},
      {"picker render 0xFF '" + dir.file("a.png") + "' extra", 2},
      {"picker render blue '" + dir.file("a.png") + "'", 1},
      {"picker render 0x1FFFFFFFF '" + dir.file("a.png") + "'", 1},
      {"picker render -5 '" + dir.file("a.png") + "'", 1},
      {"picker render 0 '" + dir.file("missing/a.png") + "'", 1},
  };
  for (const auto& c : cases) {
    int code = -1;
    const std::string out = tool(c.args, code);
    EXPECT_EQ(code, c.code) << c.args << ": " << out;
  }
}

}  // namespace
