// The headless program started with a settings preset of the test's own:
// the factory settings with some fields changed, the agreement given.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

class Program {
 public:
  explicit Program(const std::vector<std::string>& fields = {},
                   const std::string& clock = "2026-12-18 10:00:00",
                   const std::map<std::string, std::string>& extraEnv = {}) {
    std::string command = std::string(TALLBELL_TOOL) + " presets write '" +
                          f.appData.file("Tallbell") + "/Presets'";
    // Quiet by default: no balloons unless a test asks for them.
    command += " notifyFlags=0";
    for (const std::string& field : fields) command += " '" + field + "'";
    runCommand("mkdir -p '" + f.appData.file("Tallbell") + "'");
    int code = -1;
    const std::string out = runCommand(command, &code);
    EXPECT_EQ(code, 0) << out;
    auto env = f.env();
    for (const auto& [k, v] : extraEnv) env[k] = v;
    s = std::make_unique<Session>(std::vector<std::string>{"-LicenseAgree"}, env);
    s->send("clock set " + clock);
    s->send("start");
  }
  ~Program() {
    s->closeInput();
    s->waitExit(5000);
  }

  void send(const std::string& line) { s->send(line); }
  std::string expect(const std::string& pattern, int ms = 10000) { return s->expect(pattern, ms); }
  std::string timer() {
    send("query timer");
    return expect("^state timer ");
  }
  // The "state control ID ..." line of a control of the quick panel. The
  // timer query after it marks the end of this answer, so lines of earlier
  // answers are never taken for it.
  std::string control(int id) {
    send("query controls 195");
    send("query timer");
    const std::string prefix = "state control " + std::to_string(id) + " ";
    std::string found, line;
    while (!(line = expect("^state (control|timer) ", 2000)).empty()) {
      if (line.rfind(prefix, 0) == 0) found = line;
      if (line.rfind("state timer ", 0) == 0) break;
    }
    return found;
  }
  // The text of a control of the quick panel.
  std::string field(int id) {
    const std::string line = control(id);
    const size_t at = line.find("text=\"");
    if (at == std::string::npos) return "?";
    return line.substr(at + 6, line.find('"', at + 6) - at - 6);
  }
  // Opens the quick panel from the display window.
  void openPanel() {
    send("key 194 ctrl+a");
    ASSERT_NE(expect("^window 195 shown"), "");
  }
  // Enters minutes and starts with Return; waits until the panel closes.
  void startMinutes(int minutes) {
    openPanel();
    send("type 195 198 " + std::to_string(minutes));
    send("key 195 return");
    ASSERT_NE(expect("^window 195 hidden"), "") << "the countdown did not start";
  }
  // Windows that exist now.
  int windowCount() {
    const size_t before = s->lines().size();
    send("query windows");
    timer();
    int n = 0;
    const auto all = s->lines();
    for (size_t i = before; i < all.size(); ++i)
      if (all[i].rfind("state window ", 0) == 0) ++n;
    return n;
  }
  // Lines printed so far that match pattern.
  int count(const std::string& pattern) {
    int n = 0;
    const std::regex re(pattern);
    for (const std::string& line : s->lines())
      if (std::regex_search(line, re)) ++n;
    return n;
  }
  // The "state window ID ..." line of a window.
  std::string window(int id) {
    send("query windows");
    send("query timer");
    std::string found, line;
    while (!(line = expect("^state (window|timer) ")).empty()) {
      if (line.rfind("state window " + std::to_string(id) + " ", 0) == 0) found = line;
      if (line.rfind("state timer ", 0) == 0) break;
    }
    return found;
  }
  // Starts a 1-minute countdown and lets its alarm pass at 20 times the speed.
  void countdownToEndAction() {
    startMinutes(1);
    send("clock speed 20");
    send("clock skip 60s");
    ASSERT_NE(expect("^alarm end", 20000), "");
  }


  Folders f;
  std::unique_ptr<Session> s;
};
