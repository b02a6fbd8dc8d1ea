// The tray icon (clicks, tooltip, shell restart) and the two menus (preset and
// save entries, the language submenu).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace {

// Catalog text `index` of language `language`, as the tool dumps it.
std::string catalogOf(int language, int index) {
  std::istringstream in(runCommand(std::string(TALLBELL_TOOL) + " texts dump " + std::to_string(language)));
  const std::string prefix = std::to_string(index) + "\t";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "?";
}

// The quoted value of key="..." in a state line.
std::string quotedField(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=\"");
  if (at == std::string::npos) return "?";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find('"', from) - from);
}

std::string trayLine(Program& p) {
  p.send("query tray");
  return p.expect("^state tray ");
}

// The lines of `query menu MENU`, without their "state " prefix.
std::vector<std::string> menuLines(Program& p, int menu) {
  const size_t before = p.s->lines().size();
  p.send("query menu " + std::to_string(menu));
  p.timer();
  std::vector<std::string> out;
  const auto all = p.s->lines();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].rfind("state menu-", 0) == 0) out.push_back(all[i].substr(6));
  return out;
}

// The menu numbers of the submenus of menu, in order.
std::vector<int> submenus(Program& p, int menu) {
  std::vector<int> out;
  for (const std::string& line : menuLines(p, menu))
    if (line.rfind("menu-sub ", 0) == 0) out.push_back(std::stoi(line.substr(9)));
  return out;
}

int activeWindow(Program& p) {
  p.send("query active");
  const std::string line = p.expect("^state active ");
  return line.empty() ? -1 : std::stoi(line.substr(13));
}

TEST(Tray, TooltipShowsTheRemainingTimeAndTheAlarmInTheUsersLanguage) {
  const struct {
    const char* langId;
    int language;
  } languages[] = {{"0x0409", 2}, {"0x0407", 1}};
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang.langId);
    Program p({"alarmRepeatCount=1"}, "2026-12-18 10:00:00", {{"TALLBELL_LANGID", lang.langId}});
    const std::string title = quotedField(trayLine(p), "tooltip");
    ASSERT_NE(title, "?");
    ASSERT_LE(title.size(), 63u);
    p.startMinutes(5);
    p.send("clock speed 0");
    // Remaining time after each skip, as the tooltip shows it.
    const struct {
      const char* skip;
      const char* shows;
    } steps[] = {{"1s", "00:04:5[89]"}, {"150s", "00:02:2[89]"}, {"147s", "00:00:0[12]"}};
    for (const auto& step : steps) {
      p.send(std::string("clock skip ") + step.skip);
      // The countdown thread wakes from the skip on its own time; a loaded
      // machine may take a while to run it.
      const std::regex want(std::string(step.shows) + " - " + title);
      std::string tip;
      for (int i = 0; i < 60 && !std::regex_match(tip, want); ++i) {
        p.send("pause 50ms");
        tip = quotedField(trayLine(p), "tooltip");
      }
      EXPECT_TRUE(std::regex_match(tip, want)) << tip;
    }
    p.send("clock speed 1");
    ASSERT_NE(p.expect("^alarm start"), "");
    p.send("pause 300ms");
    const std::string alarm = trayLine(p);
    EXPECT_EQ(quotedField(alarm, "tooltip"), catalogOf(lang.language, 195) + " - " + title);
    // The tray menu speaks the same language: its settings entry names the Ctrl key.
    const auto tray = menuLines(p, 83);
    ASSERT_GE(tray.size(), 4u);
    EXPECT_EQ(tray[3], "menu-entry 86 state=enabled checked=0 \"" + catalogOf(lang.language, 36) +
                           "\\t" + catalogOf(lang.language, 1) + "+X\"");
  }
}

TEST(Tray, TheIconBlinksDuringTheAlarmAndIdlesAfter) {
  Program p({"alarmRepeatCount=3"});
  p.startMinutes(1);
  EXPECT_NE(trayLine(p).find(" image=5 "), std::string::npos);
  EXPECT_NE(trayLine(p).find(" blinking=0 "), std::string::npos);
  p.send("clock skip 60s");
  ASSERT_NE(p.expect("^alarm cycle 2"), "");
  EXPECT_NE(trayLine(p).find(" blinking=1 "), std::string::npos);
  ASSERT_NE(p.expect("^alarm end", 20000), "");
  p.send("pause 3500ms");
  const std::string after = trayLine(p);
  EXPECT_NE(after.find(" image=7 "), std::string::npos) << after;
  EXPECT_NE(after.find(" blinking=0 "), std::string::npos) << after;
}

TEST(Tray, ClicksFollowTheTable) {
  Program p({"startMode=1", "startMinutes=5"});
  p.send("activate other");
  p.send("tray left");
  p.send("wait idle");
  EXPECT_EQ(activeWindow(p), 194) << "a left press brings the display forward";

  p.send("tray double");
  EXPECT_NE(p.expect("^window 195 shown"), "") << "a double-click opens the quick panel";
  p.send("tray double");
  EXPECT_NE(p.expect("^window 195 hidden"), "") << "and the next one closes it";

  p.send("tray right");
  EXPECT_NE(p.expect("^menu 83 owner=109 x=1840 y=1060$"), "") << "at the pointer, for MainWindow";
  p.send("menu 86");
  ASSERT_NE(p.expect("^window 109 shown"), "");
  p.send("tray right");
  p.send("wait idle");
  EXPECT_EQ(p.count("^menu 83 "), 1) << "no menu while the settings window is open";
  p.send("close 109");
  ASSERT_NE(p.expect("^window 109 hidden"), "");

  p.send("tray right-double");
  p.send("wait idle");
  EXPECT_EQ(p.count("^menu 83 "), 1) << "a right double-click does nothing";

  p.send("tray middle");
  p.send("wait idle");
  EXPECT_NE(p.timer().find("running=1"), std::string::npos) << "the middle button starts";
  p.send("tray middle");
  p.send("wait idle");
  // The countdown winds down with its helper threads (the wake-up timer looks
  // every 500 ms), so the stop shows within a second or so.
  std::string timer = p.timer();
  for (int i = 0; i < 40 && timer.find("running=0") == std::string::npos; ++i) {
    p.send("pause 100ms");
    timer = p.timer();
  }
  EXPECT_NE(timer.find("running=0"), std::string::npos) << "and stops";
}

// Clicks made while a box is open are ignored, even though the main thread
// only hears of them once the box has closed.
TEST(Tray, AnOpenBoxSilencesEveryClick) {
  Program p({"startMode=1", "startMinutes=5"});
  p.send("tray right");
  ASSERT_NE(p.expect("^menu 83 "), "");
  p.send("menu 102");
  ASSERT_NE(p.expect("^box info "), "");
  for (const char* button : {"middle", "double", "right", "left"}) p.send(std::string("tray ") + button);
  p.send("answer ok");
  p.send("wait idle");
  p.send("pause 200ms");
  EXPECT_NE(p.timer().find("running=0"), std::string::npos);
  EXPECT_EQ(p.count("^window 195 shown"), 0);
  EXPECT_EQ(p.count("^menu 83 "), 1);
  p.send("tray middle");
  p.send("wait idle");
  EXPECT_NE(p.timer().find("running=1"), std::string::npos) << "after the box the icon answers again";
}

TEST(Tray, AShellRestartBringsTheIconBackWithTheRunningImage) {
  Program p;
  p.startMinutes(5);
  ASSERT_NE(trayLine(p).find(" image=5 "), std::string::npos);
  p.send("shell restart");
  ASSERT_NE(p.expect("^tray add 207 image=7$"), "");
  EXPECT_NE(p.expect("^tray image 5$"), "");
  p.send("pause 1200ms");
  const std::string line = trayLine(p);
  EXPECT_NE(line.find(" image=5 "), std::string::npos) << line;
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(tooltip="00:0[45]:\d\d - )"))) << line;
}

// The tooltip changes once a second while counting and the image not at all,
// so the notification area hears about 60 requests a minute.
TEST(Tray, CountingAsksTheShellOnceASecond) {
  Program p;
  p.startMinutes(10);
  p.send("pause 1s");
  auto calls = [&] {
    const std::string line = trayLine(p);
    return std::stol(line.substr(line.find(" calls=") + 7));
  };
  const long before = calls();
  p.send("clock speed 20");
  p.send("pause 3s");
  p.send("clock speed 1");
  const long perMinute = calls() - before;
  std::printf("shell calls in one minute of counting: %ld\n", perMinute);
  // At most one request a second (plus the edges of the window); a loaded
  // machine at twenty times the speed may let the countdown thread skip
  // seconds (16 of 60 seen under ThreadSanitizer), never add one.
  EXPECT_GE(perMinute, 20);
  EXPECT_LE(perMinute, 62);
}

// Menu contents for a few list sizes and selections: the preset entries in
// list order with their Ctrl+digit, and the two save entries' states.
TEST(Menus, PresetAndSaveEntriesFollowTheList) {
  const struct {
    int presets, selected;
    bool save, saveAsNew;
    int listed;
  } cases[] = {
      {4, 0, false, true, 4},    // preset 0 is never overwritten
      {6, 5, true, true, 6},     //
      {10, 9, true, false, 10},  // the list is full
      {12, 11, true, false, 10}, // an old file with more presets than ids
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presets);
    Program p({"presets=" + std::to_string(c.presets), "selected=" + std::to_string(c.selected)});
    const auto bars = submenus(p, 45), traySubs = submenus(p, 83);
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_EQ(traySubs.size(), 2u);
    const auto file = menuLines(p, bars[0]);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[file.size() - 2].rfind(std::string("menu-entry 57 state=") +
                                              (c.save ? "enabled" : "greyed"), 0), 0u) << file[file.size() - 2];
    EXPECT_EQ(file.back().rfind(std::string("menu-entry 58 state=") +
                                    (c.saveAsNew ? "enabled" : "greyed"), 0), 0u) << file.back();
    const auto bar = menuLines(p, bars[1]);
    const auto tray = menuLines(p, traySubs[0]);
    ASSERT_EQ(bar.size(), static_cast<size_t>(c.listed + 2));
    ASSERT_EQ(tray.size(), static_cast<size_t>(c.listed));
    for (int i = 0; i < c.listed; ++i) {
      const std::string suffix = "\\tCtrl+" + std::to_string(i) + "\"";
      EXPECT_EQ(bar[i].rfind("menu-entry " + std::to_string(60 + i) + " ", 0), 0u) << bar[i];
      EXPECT_EQ(tray[i].rfind("menu-entry " + std::to_string(87 + i) + " ", 0), 0u) << tray[i];
      EXPECT_EQ(bar[i].substr(bar[i].size() - suffix.size()), suffix);
    }
    EXPECT_EQ(bar[c.listed], "menu-separator 70");
    EXPECT_EQ(bar[c.listed + 1].rfind("menu-entry 71 ", 0), 0u);
    if (c.listed > 5) EXPECT_NE(tray[5].find("\"Preset 5\\tCtrl+5\""), std::string::npos) << tray[5];
  }
}

// All nine languages, each in its own name; the one in use is ticked. Picking
// another stores it for the next start, whose menus speak it.
TEST(Menus, TheLanguageSubmenuStoresTheChoiceForTheNextStart) {
  Program p({}, "2026-12-18 10:00:00", {{"TALLBELL_LANGID", "0x0409"}});
  const int languageMenu = submenus(p, submenus(p, 45).at(0)).at(0);
  const auto langs = menuLines(p, languageMenu);
  ASSERT_EQ(langs.size(), 11u);
  EXPECT_EQ(langs[0].rfind("menu-entry 47 ", 0), 0u);
  EXPECT_EQ(langs[1].rfind("menu-separator", 0), 0u);
  const char* native[9] = {"Català", "Deutsch", "English", "Español", "Français",
                           "Italiano", "Português", "Svenska", "Türkçe"};
  for (int k = 0; k < 9; ++k) {
    const std::string& e = langs[2 + k];
    EXPECT_EQ(e.rfind("menu-entry " + std::to_string(48 + k) + " state=enabled checked=" +
                          (k == 2 ? "1" : "0"), 0), 0u) << e;
    EXPECT_NE(e.find("\"" + catalogOf(2, 6 + k) + "  (" + native[k] + ")\""), std::string::npos) << e;
  }
  p.send("key 194 ctrl+x");
  ASSERT_NE(p.expect("^window 109 shown"), "");
  p.send("menubar 109 49");
  ASSERT_NE(p.expect("^box info "), "");
  p.send("answer ok");
  p.send("wait idle");
  // This run keeps its language: the tick and the texts stay.
  EXPECT_NE(menuLines(p, languageMenu)[4].find("checked=1"), std::string::npos);

  p.s->closeInput();
  p.s->waitExit(5000);
  auto env = p.f.env();
  env["TALLBELL_LANGID"] = "0x0409";
  Session again({"-LicenseAgree"}, env);
  again.send("start");
  again.send("query menu 83");
  EXPECT_NE(again.expect("^state menu-entry 86 "), "");
  const std::string german = "\"" + catalogOf(1, 36) + "\\t" + catalogOf(1, 1) + "+X\"";
  bool found = false;
  for (const std::string& line : again.lines())
    if (line.rfind("state menu-entry 86 ", 0) == 0) found = line.find(german) != std::string::npos;
  EXPECT_TRUE(found) << "the next start speaks German";
}

}  // namespace
