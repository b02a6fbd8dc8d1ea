// The settings window through the headless program: the layout of its six
// pages in two languages, the rules that show, hide, enable and disable
// controls, the controls that act at once, and leaving the window by OK,
// Escape and the close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace {

// The answer lines of a query (prefix "state WORD ") by control id; a timer
// query after it marks the end of the answer.
std::map<int, std::string> answer(Program& p, const std::string& query, const std::string& word) {
  // The program handles the input before it is asked.
  p.send("wait idle");
  p.send(query);
  p.send("query timer");
  std::map<int, std::string> out;
  std::string line;
  // An empty line means that the time-out passed or the program ended; the map then holds what had
  // arrived until then.
  while (!(line = p.expect("^state (" + word + "|timer) ", 3000)).empty()) {
    if (line.rfind("state timer ", 0) == 0) break;
    // The id starts after "state ", the word and a space, 7 characters plus the word's length: for
    // "control" that is position 14. A second line with the same id replaces the first.
    out[std::atoi(line.c_str() + 7 + word.size())] = line;
  }
  return out;
}

// The changing side of the controls: state, enabled, visible and focus. The layout query below
// gives place, size, limits, tooltips and images.
std::map<int, std::string> controls(Program& p) { return answer(p, "query controls 109", "control"); }
std::map<int, std::string> layout(Program& p) { return answer(p, "query layout 109", "layout"); }

// A key=value number of a line (-99999 when missing).
int num(const std::string& line, const std::string& key) {
  // The leading space keeps a short key from matching the end of a longer one: "x=" alone would
  // also be found in "max=99". The 2 steps over that space and the equals sign.
  const size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? -99999 : std::atoi(line.c_str() + at + key.size() + 2);
}

// A key="text" of a line, escapes undone.
std::string text(const std::string& line, const std::string& key) {
  // The value starts 3 characters past the key's length, for the space, the equals sign and the
  // opening quote. A missing key gives "?", which differs from an empty text.
  size_t at = line.find(" " + key + "=\"");
  if (at == std::string::npos) return "?";
  std::string out;
  for (at += key.size() + 3; at < line.size() && line[at] != '"'; ++at) {
    // A backslash is dropped and the character after it taken as it is, so an escaped quote does
    // not end the value and a doubled backslash gives one.
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    out += line[at];
  }
  return out;
}

// The catalog of a language index, as the tool dumps it.
std::vector<std::string> catalog(int language) {
  // Each line is an index, a tab and a text. Lines without a tab or with an index outside 0 to 195
  // are passed over, and an index that does not occur leaves an empty text, so the vector can be
  // indexed up to 195 whatever the tool prints.
  std::istringstream in(runCommand(std::string(TALLBELL_TOOL) + " texts dump " +
                                   std::to_string(language)));
  std::vector<std::string> texts(196);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    const int i = std::atoi(line.c_str());
    if (tab != std::string::npos && i >= 0 && i < 196) texts[i] = line.substr(tab + 1);
  }
  return texts;
}

// One row of the window's layout: a text is a catalog index (with ":" when
// colon), a fixed text, or none (-1 and empty).
struct Row {
  // Page -1 marks the controls outside the tab pages: the tab control itself and the OK button.
  int id;
  const char* kind;
  int page, x, y, w, h;
  int catalogText, colon;
  // A null pointer leaves the text unchecked, as for entries and spins whose content comes from
  // the settings; an empty string demands an empty text.
  const char* fixedText;
  int tip;  // catalog index of a plain tooltip, -1 none or composed
};

// One row for each id from 110 to 193. Controls 120 to 126 lie on the same line at y 160 because
// the end action decides which of them is visible. The test compares the number of rows with the
// number of controls, so a new control needs a row here.
const Row rows[] = {
    {110, "tabs", -1, 0, 0, 355, 255, -1, 0, "", -1},
    {111, "frame", 0, 10, 10, 330, 80, 47, 0, "", -1},
    {112, "option", 0, 20, 30, 20, 20, -1, 0, "", -1},
    {113, "option", 0, 20, 60, 310, 20, 51, 0, "", -1},
    {114, "spin", 0, 40, 30, 30, 20, -1, 0, nullptr, -1},
    {115, "label", 0, 75, 30, 55, 20, 48, 0, "", -1},
    {116, "check", 0, 155, 30, 140, 20, 49, 1, "", 50},
    {117, "spin", 0, 300, 30, 30, 20, -1, 0, nullptr, -1},
    {118, "frame", 0, 10, 110, 330, 50, 52, 0, "", -1},
    {119, "dropdown", 0, 20, 130, 310, 20, -1, 0, "", -1},
    {120, "entry", 0, 20, 160, 310, 20, -1, 0, nullptr, -1},
    {121, "entry", 0, 20, 160, 170, 20, -1, 0, nullptr, -1},
    {122, "entry", 0, 195, 160, 100, 20, -1, 0, nullptr, -1},
    {123, "button", 0, 300, 160, 30, 20, -1, 0, "...", -1},
    {124, "check", 0, 20, 160, 310, 20, 60, 0, "", -1},
    {125, "check", 0, 20, 160, 310, 20, 60, 0, "", -1},
    {126, "check", 0, 20, 160, 310, 20, 60, 0, "", -1},
    {127, "frame", 1, 10, 10, 330, 110, 62, 0, "", -1},
    {128, "option", 1, 20, 30, 20, 20, -1, 0, "", -1},
    {129, "option", 1, 20, 60, 20, 20, -1, 0, "", -1},
    {130, "option", 1, 20, 90, 310, 20, 63, 0, "", -1},
    {131, "dropdown", 1, 40, 30, 290, 20, -1, 0, "", -1},
    {132, "entry", 1, 40, 60, 255, 20, -1, 0, nullptr, -1},
    {133, "button", 1, 300, 60, 30, 20, -1, 0, "...", -1},
    {134, "frame", 1, 10, 140, 270, 50, 64, 0, "", -1},
    {135, "label", 1, 20, 160, 65, 20, 65, 1, "", -1},
    {136, "spin", 1, 90, 160, 35, 20, -1, 0, nullptr, -1},
    {137, "label", 1, 130, 160, 65, 20, 66, 1, "", -1},
    {138, "slider", 1, 195, 160, 75, 20, -1, 0, "", -1},
    {139, "check", 1, 20, 190, 210, 20, 68, 1, "", -1},
    {140, "spin", 1, 235, 190, 35, 20, -1, 0, nullptr, -1},
    {141, "imagebutton", 1, 290, 155, 40, 25, -1, 0, "", 69},
    {142, "frame", 2, 10, 10, 330, 110, 71, 0, "", -1},
    {143, "label", 2, 20, 30, 85, 20, 72, 1, "", -1},
    {144, "imagebutton", 2, 110, 30, 35, 20, -1, 0, "", -1},
    {145, "label", 2, 160, 30, 85, 20, 73, 1, "", -1},
    {146, "imagebutton", 2, 250, 30, 35, 20, -1, 0, "", -1},
    {147, "label", 2, 20, 60, 85, 20, 74, 1, "", -1},
    {148, "imagebutton", 2, 110, 60, 35, 20, -1, 0, "", -1},
    {149, "label", 2, 160, 60, 85, 20, 75, 1, "", -1},
    {150, "imagebutton", 2, 250, 60, 35, 20, -1, 0, "", -1},
    {151, "label", 2, 20, 90, 85, 20, 76, 1, "", -1},
    {152, "slider", 2, 110, 90, 180, 20, -1, 0, "", -1},
    {153, "imagebutton", 2, 308, 44, 22, 22, -1, 0, "", 82},
    {154, "imagebutton", 2, 308, 74, 22, 22, -1, 0, "", 83},
    {155, "frame", 2, 10, 140, 330, 50, 84, 0, "", -1},
    {156, "check", 2, 20, 160, 95, 20, 85, 0, "", 86},
    {157, "check", 2, 128, 160, 95, 20, 87, 0, "", 88},
    {158, "check", 2, 235, 160, 95, 20, 89, 0, "", 90},
    {159, "frame", 3, 10, 10, 330, 50, 92, 0, "", -1},
    {160, "label", 3, 20, 30, 20, 20, -1, 0, "X:", -1},
    {161, "spin", 3, 45, 30, 45, 20, -1, 0, nullptr, -1},
    {162, "label", 3, 100, 30, 20, 20, -1, 0, "Y:", -1},
    {163, "spin", 3, 125, 30, 45, 20, -1, 0, nullptr, -1},
    {164, "label", 3, 180, 30, 60, 20, 93, 1, "", -1},
    {165, "spin", 3, 245, 30, 35, 20, -1, 0, nullptr, -1},
    {166, "imagetoggle", 3, 305, 29, 25, 22, -1, 0, "", 94},
    {167, "frame", 3, 10, 80, 330, 140, 95, 0, "", -1},
    {168, "check", 3, 20, 100, 310, 20, 96, 0, "", -1},
    {169, "check", 3, 20, 130, 310, 20, 97, 0, "", -1},
    {170, "check", 3, 20, 160, 310, 20, 98, 0, "", -1},
    {171, "check", 3, 20, 190, 310, 20, 99, 0, "", -1},
    {172, "frame", 4, 10, 10, 330, 140, 101, 1, "", -1},
    {173, "check", 4, 20, 30, 310, 20, 102, 0, "", -1},
    {174, "check", 4, 20, 60, 170, 20, 103, 0, "", -1},
    {175, "check", 4, 20, 90, 310, 20, 105, 0, "", -1},
    {176, "check", 4, 20, 120, 278, 20, 106, 0, "", -1},
    {177, "imagebutton", 4, 308, 119, 22, 22, -1, 0, "", 82},
    {178, "label", 4, 200, 60, 95, 20, 104, 1, "", -1},
    {179, "spin", 4, 300, 60, 30, 20, -1, 0, nullptr, -1},
    {180, "frame", 5, 10, 10, 330, 110, 108, 0, "", -1},
    {181, "option", 5, 20, 30, 310, 20, 109, 0, "", -1},
    {182, "option", 5, 20, 60, 105, 20, 38, 1, "", -1},
    {183, "option", 5, 20, 90, 105, 20, 40, 1, "", -1},
    {184, "digits", 5, 130, 60, 45, 20, -1, 0, nullptr, 39},
    {185, "digits", 5, 130, 90, 30, 20, -1, 0, nullptr, 41},
    {186, "label", 5, 160, 90, 10, 20, -1, 0, ":", -1},
    {187, "digits", 5, 170, 90, 30, 20, -1, 0, nullptr, 42},
    {188, "check", 5, 240, 75, 90, 20, 43, 0, "", -1},
    {189, "frame", 5, 10, 140, 330, 80, 110, 0, "", -1},
    {190, "check", 5, 20, 160, 310, 20, 111, 0, "", 112},
    {191, "check", 5, 20, 190, 278, 20, 113, 0, "", 114},
    {192, "imagetoggle", 5, 308, 189, 22, 22, -1, 0, "", 82},
    {193, "button", -1, 107, 260, 140, 23, -1, 0, "OK", -1},
};

// Each language id is paired with the catalog index it must lead to: 0x0409 is US English, index
// 2, and 0x0407 is German, index 1. The positions must be the same in both.
TEST(SettingsWindow, LayoutOfTheSixPagesInTwoLanguages) {
  for (const auto& [langId, language] : {std::pair{"0x0409", 2}, std::pair{"0x0407", 1}}) {
    const std::vector<std::string> texts = catalog(language);
    Program p({}, "2026-12-18 10:00:00", {{"TALLBELL_LANGID", langId}});
    // The two frames whose height follows a rule are short for the factory
    // settings, which the window loads when it is shown.
    p.send("key 194 ctrl+x");
    ASSERT_NE(p.expect("^window 109 shown"), "");
    const auto got = layout(p);
    // The count catches controls that the table does not know; the loop below catches those that
    // are missing.
    ASSERT_EQ(got.size(), std::size(rows)) << langId;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(langId) + " control " + std::to_string(r.id));
      ASSERT_EQ(got.count(r.id), 1u);
      const std::string& line = got.at(r.id);
      EXPECT_NE(line.find(std::string(" kind=") + r.kind + " "), std::string::npos) << line;
      // A control outside the pages also reports page 0, so only the tabs field, 110 or 0, tells
      // it from one on the first page.
      EXPECT_EQ(num(line, "tabs"), r.page < 0 ? 0 : 110) << line;
      EXPECT_EQ(num(line, "page"), r.page < 0 ? 0 : r.page) << line;
      EXPECT_EQ(num(line, "x"), r.x);
      EXPECT_EQ(num(line, "y"), r.y);
      EXPECT_EQ(num(line, "w"), r.w);
      EXPECT_EQ(num(line, "h"), r.h);
      EXPECT_EQ(num(line, "anchors"), 1) << "anchored to the left edge";
      if (r.catalogText >= 0)
        EXPECT_EQ(text(line, "text"), texts[r.catalogText] + (r.colon ? ":" : ""));
      else if (r.fixedText)
        EXPECT_EQ(text(line, "text"), r.fixedText);
      if (r.tip >= 0) EXPECT_EQ(text(line, "tooltip"), texts[r.tip]);
    }
    // Ranges, limits, lists, hints and the composed tooltips.
    const struct {
      int id, low, high;
    } ranges[] = {{114, 1, 99},    {117, 1, 99},        {136, 1, 100},      {138, 0, 20},
                  {140, 1, 999},   {152, 0, 200},       {161, -9999, 9999}, {163, -9999, 9999},
                  {165, 50, 999},  {179, 1, 99}};
    // The limits are the widest values that the spins and sliders accept. Control 165 sets the
    // display size, whose lower limit of 50 matters in ASizeOutsideItsRangeIsKeptButNotApplied.
    for (const auto& r : ranges) {
      EXPECT_EQ(num(got.at(r.id), "min"), r.low) << r.id;
      EXPECT_EQ(num(got.at(r.id), "max"), r.high) << r.id;
    }
    // Control 184 holds the start minutes, so at most 9999 fit.
    EXPECT_EQ(num(got.at(184), "maxlength"), 4);
    EXPECT_EQ(num(got.at(185), "maxlength"), 2);
    EXPECT_EQ(num(got.at(187), "maxlength"), 2);
    EXPECT_EQ(num(got.at(110), "items"), 6);
    // Seven entries, one for each end action from 0 to 6.
    EXPECT_EQ(num(got.at(119), "items"), 7);
    EXPECT_EQ(num(got.at(131), "items"), 39);
    EXPECT_GT(num(got.at(119), "dropwidth"), 0) << "the end-action list's width is fitted";
    EXPECT_EQ(text(got.at(120), "cue"), texts[115]);
    EXPECT_EQ(text(got.at(121), "cue"), texts[116]);
    EXPECT_EQ(text(got.at(122), "cue"), texts[117]);
    EXPECT_EQ(text(got.at(132), "cue"), texts[116]);
    // These tooltips are put together from several catalog texts, so they have -1 in the table and
    // are checked here.
    EXPECT_EQ(text(got.at(138), "tooltip"), "|< " + texts[67] + " >|");
    EXPECT_EQ(text(got.at(152), "tooltip"), "|< " + texts[72] + " - " + texts[73] + " >|");
    EXPECT_EQ(text(got.at(176), "tooltip"),
              "\"" + texts[46] + "\" -> \"" + texts[52] + "\" -> \"" + texts[54] + "\"");
    EXPECT_NE(got.at(115).find(" align=left clickable=1 "), std::string::npos);
    EXPECT_NE(got.at(135).find(" align=right "), std::string::npos);
    EXPECT_NE(got.at(184).find(" align=centre "), std::string::npos);
    EXPECT_NE(got.at(186).find(" align=centre "), std::string::npos);
    // Image 11 is the preview button at rest; it becomes 12 while a sound plays.
    EXPECT_EQ(num(got.at(141), "image"), 11);
    EXPECT_EQ(num(got.at(166), "image"), 8);
    // OK has the focus.
    EXPECT_EQ(num(controls(p).at(193), "focus"), 1);
    // The window is as wide as its tab control.
    EXPECT_EQ(num(p.window(109), "w"), 355);
  }
}

// Opens the settings window on a page.
void openOn(Program& p, int page) {
  // The shortcut goes to the display window, 194, which opens the settings window. ASSERT_NE
  // leaves the function it stands in, so the helper has to return void, and a failure does not
  // stop the calling test.
  p.send("key 194 ctrl+x");
  ASSERT_NE(p.expect("^window 109 shown"), "");
  // Page 0 needs no command because the window opens on it.
  if (page) p.send("select 109 110 " + std::to_string(page));
}

// The "state settings" JSON line of the current settings.
std::string settings(Program& p) {
  // Controls that act at once may still be at work on the last input, and a query sent too early
  // could show the old settings.
  p.send("wait idle");
  p.send("query settings");
  return p.expect("^state settings ");
}

// A number field of the settings JSON.
int setting(const std::string& json, const std::string& name) {
  // The quotes and the colon make the whole name match. They account for the 3, and atoi skips the
  // space after the colon. A field that holds a text reads as 0, so this is for numbers only.
  const size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? -99999 : std::atoi(json.c_str() + at + name.size() + 3);
}

TEST(SettingsWindow, EndActionShowsItsRowAndSizesTheFrame) {
  Program p;
  openOn(p, 0);
  // Which of 120..126 each action shows.
  const struct {
    int action;
    std::vector<int> shown;
  } cases[] = {{3, {121, 122, 123}}, {2, {}}, {1, {120}}, {4, {124}}, {5, {125}}, {6, {126}}, {0, {}}};
  // All seven controls are looked at for each action, so a row left over from the previous action
  // is caught as well.
  for (const auto& c : cases) {
    p.send("select 109 119 " + std::to_string(c.action));
    const auto got = controls(p);
    for (int id = 120; id <= 126; ++id) {
      const bool want = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
      EXPECT_EQ(num(got.at(id), "visible"), want ? 1 : 0) << "action " << c.action << " control " << id;
    }
    // The frame starts at y 110. With a height of 50 it ends at 160, just above the extra row;
    // with 80 it ends at 190 and takes in that row of 20.
    EXPECT_EQ(num(layout(p).at(118), "h"), c.shown.empty() ? 50 : 80) << "action " << c.action;
  }
}

TEST(SettingsWindow, RepeatOptionAndItsRestartControls) {
  Program p;
  openOn(p, 0);
  // Control 113 is the other repeat option: it clears 112 and makes the restart box 116 and its
  // spin 117 unusable.
  p.send("click 109 113");
  auto got = controls(p);
  EXPECT_EQ(num(got.at(112), "state"), 0);
  EXPECT_EQ(num(got.at(116), "enabled"), 0);
  EXPECT_EQ(num(got.at(117), "enabled"), 0);
  // The count's label selects the count option again.
  p.send("click 109 115");
  got = controls(p);
  EXPECT_EQ(num(got.at(112), "state"), 1);
  EXPECT_EQ(num(got.at(113), "state"), 0);
  EXPECT_EQ(num(got.at(116), "enabled"), 1);
}

TEST(SettingsWindow, SoundSourceRules) {
  Program p;
  openOn(p, 1);
  // Typing alone must switch the source; no option is clicked before it. The space in the name
  // shows that the command takes the rest of the line as text.
  p.send("type 109 132 C:\\Sounds\\bell one.wav");
  auto got = controls(p);
  EXPECT_EQ(num(got.at(129), "state"), 1) << "typing a file selects the file option";
  EXPECT_EQ(num(got.at(128), "state"), 0);
  EXPECT_EQ(num(got.at(139), "visible"), 1);
  EXPECT_EQ(num(got.at(140), "visible"), 1);
  auto placed = layout(p);
  // Controls 139 and 140 belong to a sound file and sit at y 190, outside a frame that runs from
  // 140 to 190. With a height of 80 it reaches 220 and encloses them.
  EXPECT_EQ(num(placed.at(134), "h"), 80);
  EXPECT_EQ(text(placed.at(132), "tooltip"), "C:\\Sounds\\bell one.wav");
  p.send("click 109 130");
  got = controls(p);
  // Without a sound the whole group is disabled, the hidden file controls and the preview button
  // included.
  for (int id = 135; id <= 141; ++id) EXPECT_EQ(num(got.at(id), "enabled"), 0) << id;
  EXPECT_EQ(num(got.at(139), "visible"), 0);
  EXPECT_EQ(num(layout(p).at(134), "h"), 50);
  // Choosing a built-in sound selects its option and enables the rest again.
  p.send("select 109 131 5");
  got = controls(p);
  EXPECT_EQ(num(got.at(128), "state"), 1);
  // The loop stops at 138 because 139 and 140 apply to a sound file only, and a built-in sound is
  // chosen here.
  for (int id = 135; id <= 138; ++id) EXPECT_EQ(num(got.at(id), "enabled"), 1) << id;
  EXPECT_EQ(num(got.at(141), "enabled"), 1);
}

TEST(SettingsWindow, WithoutSoundOutputThePreviewStaysDisabled) {
  Program p({}, "2026-12-18 10:00:00", {}, {"sound output none"});
  openOn(p, 1);
  // Each click runs the rules that enable the group again, and the return to 128 covers a change
  // in both directions. The spin 136 being enabled shows that the button alone is held back.
  for (int option : {128, 129, 128}) {
    p.send("click 109 " + std::to_string(option));
    const auto got = controls(p);
    EXPECT_EQ(num(got.at(136), "enabled"), 1);
    EXPECT_EQ(num(got.at(141), "enabled"), 0) << option;
  }
}

TEST(SettingsWindow, BalloonTestWithoutMessageLeadsToTheMessageEntry) {
  Program p({"notifyFlags=8"});
  openOn(p, 4);
  // No message is set, so the test button leads to where one is entered: page 0, end action 1 and
  // the focus in entry 120.
  p.send("click 109 177");
  auto got = controls(p);
  EXPECT_EQ(num(got.at(110), "state"), 0);
  EXPECT_EQ(num(got.at(119), "state"), 1);
  EXPECT_EQ(num(got.at(120), "visible"), 1);
  EXPECT_EQ(num(got.at(120), "focus"), 1);
  p.send("type 109 120 Tea is ready");
  // The first click left page 0 open, so page 4 has to be selected again to reach the button.
  p.send("select 109 110 4");
  p.send("click 109 177");
  // The balloon takes the text straight from the entry, although OK has not been pressed.
  EXPECT_NE(p.expect(R"(^balloon .* "Tea is ready"$)"), "");
}

TEST(SettingsWindow, LockDisablesPositionAndStopsDragAndWheel) {
  Program p({"displayX=300", "displayY=200", "displaySize=150"});
  openOn(p, 3);
  p.send("click 109 166");
  const auto got = controls(p);
  for (int id : {161, 163, 165}) EXPECT_EQ(num(got.at(id), "enabled"), 0) << id;
  // The lock reaches the settings at once, without OK.
  EXPECT_EQ(setting(settings(p), "lockDisplayPosition"), 1);
  p.send("drag 194 40 30");
  p.send("wheel 194 2 10 10");
  // Time for a wrong move or resize to happen; a look at the window straight away could pass too
  // early. In the checks below x would give away the drag and w the wheel.
  p.send("pause 300ms");
  const std::string w = p.window(194);
  EXPECT_EQ(num(w, "x"), 300) << w;
  EXPECT_EQ(num(w, "w"), 150) << w;
}

TEST(SettingsWindow, PositionMovesAtOnceAndTheCloseBoxMovesItBack) {
  Program p({"displayX=300", "displayY=200", "displaySize=150"});
  openOn(p, 3);
  p.send("type 109 161 555");
  // The new x takes effect alone: y keeps its 200.
  EXPECT_NE(p.expect("^window 194 moved 555 200"), "");
  p.send("type 109 165 220");
  EXPECT_NE(p.expect("^window 194 resized 220 220"), "");
  p.send("close 109");
  // The size is put back before the position. expect() consumes what it passes over, so waiting
  // for the move first would lose the resize line.
  EXPECT_NE(p.expect("^window 194 resized 150 150"), "");
  EXPECT_NE(p.expect("^window 194 moved 300 200"), "");
  // The stored values must return as well as the window, or the next use of the settings would
  // bring the abandoned ones back.
  const std::string json = settings(p);
  EXPECT_EQ(setting(json, "displayX"), 300);
  EXPECT_EQ(setting(json, "displaySize"), 150);
}

TEST(SettingsWindow, ASizeOutsideItsRangeIsKeptButNotApplied) {
  Program p({"displayX=300", "displayY=200", "displaySize=150"});
  openOn(p, 3);
  // 30 is below the spin's minimum of 50. The settings take the number as typed, while the window
  // keeps its 150.
  p.send("type 109 165 30");
  EXPECT_EQ(setting(settings(p), "displaySize"), 30);
  EXPECT_EQ(num(p.window(194), "w"), 150);
}

TEST(SettingsWindow, SoundAndAlarmWindowPreviews) {
  Program p;
  openOn(p, 1);
  // The preview plays what the page shows, not yet confirmed.
  p.send("select 109 136 40");
  p.send("click 109 141");
  // The volume of 40 was chosen a moment ago and not confirmed, so it proves that the preview
  // reads the page and not the stored settings.
  EXPECT_NE(p.expect(R"(^sound play builtin "Notification 1" volume=40 )"), "");
  EXPECT_EQ(num(layout(p).at(141), "image"), 12) << "the stop image while it plays";
  EXPECT_EQ(num(controls(p).at(128), "enabled"), 0) << "the source is fixed while it plays";
  p.send("click 109 141");
  p.send("clock skip 1s");
  // Either word is accepted, since the sound may be cut off or come to its own end.
  EXPECT_NE(p.expect("^sound (stop|end)"), "");
  // The button changes back some time after the sound is over, so the image is polled up to 20
  // times with 50 ms between, about a second in all, and ends early once it is 11.
  for (int tries = 0; tries < 20 && num(layout(p).at(141), "image") != 11; ++tries)
    p.send("pause 50ms");
  EXPECT_EQ(num(layout(p).at(141), "image"), 11);
  EXPECT_EQ(num(controls(p).at(128), "enabled"), 1);
  // The alarm window's test opens it; a second press closes it.
  p.send("select 109 110 5");
  p.send("click 109 192");
  EXPECT_NE(p.expect("^window 210 shown"), "");
  // The same button opens and closes the alarm window, and the test accepts the window being
  // hidden as well as destroyed.
  p.send("click 109 192");
  EXPECT_NE(p.expect("^window 210 (hidden|destroyed)"), "");
}

TEST(SettingsWindow, HidingTheDisplayRemovesItsTaskbarButton) {
  // The taskbar button starts out visible, so its removal below can only come from hiding the
  // display.
  Program p({"hideTaskbarButton=0"});
  openOn(p, 3);
  p.send("click 109 168");
  EXPECT_NE(p.expect("^window 194 hidden"), "");
  EXPECT_NE(p.expect("^taskbar button 194 hidden"), "");
  // While the display is hidden the check box changes the button only to
  // keep it removed, and leaves the field alone.
  p.send("click 109 170");
  // Still 0 although box 170 has been ticked: the field is not written while the display is
  // hidden.
  EXPECT_EQ(setting(settings(p), "hideTaskbarButton"), 0);
  p.send("click 109 168");
  EXPECT_NE(p.expect("^window 194 shown"), "");
  // Showing the display again applies the box, so the button stays away and the field at last
  // becomes 1.
  EXPECT_NE(p.expect("^taskbar button 194 hidden"), "") << "the box is ticked now";
  EXPECT_EQ(setting(settings(p), "hideTaskbarButton"), 1);
}

TEST(SettingsWindow, LoadedNotificationsAndStartMode) {
  // The flags add up: 10 is 8 + 2, two flags set, and two of the four boxes, 174 and 176, must be
  // ticked.
  Program p({"notifyFlags=10", "startMode=0"});
  openOn(p, 4);
  auto got = controls(p);
  EXPECT_EQ(num(got.at(173), "state"), 0);
  EXPECT_EQ(num(got.at(174), "state"), 1);
  EXPECT_EQ(num(got.at(175), "state"), 0);
  EXPECT_EQ(num(got.at(176), "state"), 1);
  // Spin 179 follows box 174: enabled while it is ticked, disabled after the click below clears
  // it.
  EXPECT_EQ(num(got.at(179), "enabled"), 1);
  EXPECT_EQ(num(got.at(181), "state"), 1);
  // Start mode 0 is option 181, which leaves the auto-start box without use and so disabled.
  EXPECT_EQ(num(got.at(188), "enabled"), 0);
  p.send("click 109 174");
  EXPECT_EQ(num(controls(p).at(179), "enabled"), 0);
}

TEST(SettingsWindow, OkReadsThePagesAndSaveWritesThePreset) {
  Program p;
  openOn(p, 5);
  // Typing the minutes also selects start mode 1, as no option is clicked here. It has to come
  // before Alt+S, because the auto-start box is disabled in mode 0. The leading zeros fill all
  // four digits and still read as 45.
  p.send("type 109 184 0045");
  // Alt and the mnemonic of the auto-start box ("&Start") tick it.
  p.send("key 109 alt+s");
  p.send("select 109 110 0");
  p.send("select 109 119 3");
  // Spaces, a letter beyond ASCII and quotes all have to survive the way through the entry, the
  // settings and the JSON.
  p.send("type 109 121 C:\\Program Files\\Grüne \"Uhr\".exe");
  // Ctrl+S is sent while the window is open and Return then confirms it, so both the current
  // settings and the presets are checked below.
  p.send("key 109 ctrl+s");
  p.send("key 109 return");
  ASSERT_NE(p.expect("^window 109 hidden"), "");
  const std::string json = settings(p);
  EXPECT_EQ(setting(json, "startMode"), 1);
  EXPECT_EQ(setting(json, "startMinutes"), 45);
  EXPECT_EQ(setting(json, "autoStart"), 1);
  EXPECT_EQ(setting(json, "endAction"), 3);
  // In the JSON the backslashes and the quotes are escaped and the ü stands as it is. A raw string
  // keeps these escapes as written.
  EXPECT_NE(json.find(R"("programPath": "C:\\Program Files\\Grüne \"Uhr\".exe")"), std::string::npos)
      << json;
  p.send("query presets");
  const std::string presets = p.expect("^state presets ");
  EXPECT_NE(presets.find("\"startMinutes\": 45"), std::string::npos) << presets;
}

// The two changes differ in kind: the position acts at once and Escape leaves it at 333, while the
// repeat option waits for OK and falls back to its value of 1. The close box, in contrast, takes
// the position back too.
TEST(SettingsWindow, EscapeKeepsLiveChangesAndDropsTheRest) {
  Program p({"displayX=300", "displayY=200"});
  openOn(p, 3);
  p.send("type 109 163 333");
  p.send("select 109 110 0");
  p.send("click 109 113");
  p.send("key 109 escape");
  ASSERT_NE(p.expect("^window 109 hidden"), "");
  const std::string json = settings(p);
  EXPECT_EQ(setting(json, "displayY"), 333);
  EXPECT_EQ(setting(json, "alarmRepeatMode"), 1);
}

TEST(SettingsWindow, CtrlTabWalksThePages) {
  Program p;
  openOn(p, 0);
  // The list ends in 0 to show that the last page leads round to the first. The focus has to be on
  // the tab control after each step.
  for (int page : {1, 2, 3, 4, 5, 0}) {
    p.send("key 109 ctrl+tab");
    const auto got = controls(p);
    EXPECT_EQ(num(got.at(110), "state"), page);
    EXPECT_EQ(num(got.at(110), "focus"), 1);
  }
}

// The controls of a page Tab should reach, in reading order: shown, enabled
// and taking the focus; rows by their top edge (tops within 5 px share a
// row), left to right within a row.
std::vector<int> readingOrder(Program& p, int page) {
  const auto shown = controls(p);
  const auto placed = layout(p);
  struct Stop {
    int id, x, y;
  };
  std::vector<Stop> stops;
  for (const auto& [id, line] : placed) {
    // The tabs field is needed besides the page, since the OK button reports page 0 too and would
    // otherwise join the first page.
    if (num(line, "page") != page || num(line, "tabs") != 110) continue;
    if (line.find(" kind=label ") != std::string::npos ||
        line.find(" kind=frame ") != std::string::npos)
      continue;
    // Place comes from the layout answer, visibility and enabling from the other; both use the
    // same ids.
    const std::string& c = shown.at(id);
    if (num(c, "visible") != 1 || num(c, "enabled") != 1) continue;
    stops.push_back(Stop{id, num(line, "x"), num(line, "y")});
  }
  // Sorting by the top edge alone first brings the members of a row next to each other, which the
  // grouping below relies on.
  std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.y < b.y; });
  // Each stop takes the top of the first one in its row. On page 3 the lock button is at y 29 and
  // the spins at 30, so all get 29 and x decides: 161, 163, 165, 166. Without this the button
  // would come first. On page 2 the tops 30 and 44 differ by 14, so they stay separate rows.
  for (size_t i = 0, rowStart = 0; i < stops.size(); ++i) {
    if (stops[i].y - stops[rowStart].y > 5) rowStart = i;
    stops[i].y = stops[rowStart].y;
  }
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::vector<int> out;
  for (const Stop& s : stops) out.push_back(s.id);
  return out;
}

// The control that has the focus.
int focused(Program& p) {
  for (const auto& [id, line] : controls(p))
    if (num(line, "focus") == 1) return id;
  // No control has the id 0, so it can stand for no focus at all.
  return 0;
}

// Tab (or Shift+Tab) pressed until the focus is back on the tab control.
std::vector<int> walk(Program& p, const std::string& combo) {
  std::vector<int> seen;
  // The bound ends the walk if the focus never returns to the tab control; the long list then
  // fails the comparison instead of hanging the test.
  for (int step = 0; step < 40; ++step) {
    p.send("key 109 " + combo);
    // focused() waits until the program is idle, so every key has been handled before the next is
    // sent.
    const int f = focused(p);
    if (f == 110) break;
    seen.push_back(f);
  }
  return seen;
}

TEST(SettingsWindow, TabWalksEachPageInReadingOrderThenOk) {
  Program p;
  openOn(p, 0);
  // Page 0 as it opens, with the program row of end action 3, and with the
  // repeat count off (its restart controls disabled); then the other pages,
  // page 5 also with a start mode (the auto-start box enabled).
  const struct {
    int page;
    const char* first;  // a command before the walk, or empty
  } cases[] = {{0, ""}, {0, "select 109 119 3"}, {0, "click 109 113"}, {1, ""}, {2, ""},
               {3, ""}, {4, ""}, {5, ""},
               {5, "click 109 182"}};
  // All cases share one window, so what a command changed stays for the later ones: end action 3
  // is still chosen when the repeat count is turned off. A command runs before its page is
  // selected, which works because the case before it left that same page open.
  for (const auto& c : cases) {
    if (*c.first) p.send(c.first);
    p.send("select 109 110 " + std::to_string(c.page));
    std::vector<int> expected = readingOrder(p, c.page);
    // Guards against a reading order that came out nearly empty and would make the comparison
    // prove little.
    ASSERT_GE(expected.size(), 3u) << "page " << c.page << " " << c.first;
    // OK lies outside the pages and comes after their last control, before the focus returns to
    // the tab control.
    expected.push_back(193);
    EXPECT_EQ(walk(p, "tab"), expected) << "page " << c.page << " " << c.first;
    // Going backwards, OK is the first stop. The forward walk ended on the tab control, so this
    // one starts from there.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(walk(p, "shift+tab"), expected) << "page " << c.page << " " << c.first;
  }
  // The repeat count off: the walk left out its restart controls.
  p.send("select 109 110 0");
  const std::vector<int> page0 = readingOrder(p, 0);
  // The option to repeat without a count, 113, must still be among the stops, which shows that the
  // list lost the restart box and not the whole group.
  EXPECT_EQ(std::count(page0.begin(), page0.end(), 116), 0);
  EXPECT_EQ(std::count(page0.begin(), page0.end(), 113), 1);
}

}  // namespace
