// The headless backend's windows, controls and event queues, driven the way
// the script driver drives them. Only the headless backend has them.
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/power.h"
#include "platform/tray.h"

namespace {

using namespace plat;

// A shown window of the test thread with a few controls, the output lines
// printed meanwhile, and a frozen clock that only skips move on.
class HeadlessGui : public ::testing::Test {
 protected:
  static constexpr int win = 901;
  enum { Minutes = 2, Hour = 3, Name = 4, Toggle = 5, Button = 6 };

  void SetUp() override {
    headless::markMainThread();
    headless::setClockSpeed(0);
    headless::observeOutput([this](const std::string& line) {
      std::lock_guard<std::mutex> g(linesMutex);
      lines.push_back(line);
    });
    ASSERT_EQ(createWindow(WindowDesc{win, WinBorderless, 100, 50, 200, 100, "t", 0}), 1);
    addControl(Minutes, CtlDigitEntry, 4);
    addControl(Hour, CtlDigitEntry, 2);
    addControl(Name, CtlEntry, 3);
    addControl(Toggle, CtlToggleButton, 0);
    addControl(Button, CtlButton, 0);
    showWindow(win, 1, 1);
    drain();
  }
  void TearDown() override {
    destroyWindow(win);
    drain();
    headless::observeOutput(nullptr);
    headless::setClockSpeed(1);
  }
  void addControl(int id, int kind, int maxLength) {
    ControlDesc d{};
    d.window = win;
    d.id = id;
    d.kind = kind;
    d.maxLength = maxLength;
    ASSERT_EQ(createControl(d), 1);
  }
  void drain() {
    Event ev{};
    while (waitEvent(ev, 0)) {
    }
  }
  // The events now waiting for the test thread, as "kind control" words.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    Event ev{};
    while (waitEvent(ev, 0)) out.push_back(describe(ev));
    return out;
  }
  static std::string describe(const Event& ev) {
    static const char* const what[] = {"?", "changed", "focus", "blur", "clicked"};
    switch (ev.type) {
      case EventControl:
        return std::string(what[ev.detail]) + " " + std::to_string(ev.control);
      case EventMenu:
        return "menu " + std::to_string(ev.control);
      case EventClose:
        return "close";
      case EventOtherActivated:
        return "deactivated " + std::to_string(ev.window);
      case EventLeftDown:
        return "down " + std::to_string(ev.x) + "," + std::to_string(ev.y);
      case EventTimer:
        return "timer " + std::to_string(ev.control);
      case EventCustom:
        return "custom " + std::to_string(ev.detail);
    }
    return "event " + std::to_string(ev.type);
  }
  std::vector<std::string> printed() {
    std::lock_guard<std::mutex> g(linesMutex);
    return lines;
  }

  std::mutex linesMutex;
  std::vector<std::string> lines;
};

TEST_F(HeadlessGui, TypingWaitsForTheProgramsFocusHandling) {
  setControlText(win, Minutes, "0");
  ASSERT_EQ(headless::userType(win, Minutes, "90"), "");
  Event ev{};
  ASSERT_EQ(waitEvent(ev, 0), 1);
  EXPECT_EQ(describe(ev), "focus 2");
  // The keystrokes have not landed yet: the program sees the old text and
  // chooses where the typing goes (here: after it instead of over it).
  EXPECT_EQ(controlText(win, Minutes), "0");
  selectText(win, Minutes, 1, 1);
  ASSERT_EQ(waitEvent(ev, 0), 1);
  EXPECT_EQ(describe(ev), "changed 2");
  EXPECT_EQ(controlText(win, Minutes), "09");
  EXPECT_EQ(events(), (std::vector<std::string>{"changed 2"}));
  EXPECT_EQ(controlText(win, Minutes), "090");

  // Moving on: the old field hears of it first. Its text was selected on the
  // way in, so typing replaces it.
  setControlText(win, Hour, "10");
  ASSERT_EQ(headless::userType(win, Hour, "7"), "");
  EXPECT_EQ(events(), (std::vector<std::string>{"blur 2", "focus 3", "changed 3"}));
  EXPECT_EQ(controlText(win, Hour), "7");
  // A field with the focus already is typed over whole.
  ASSERT_EQ(headless::userType(win, Hour, "12"), "");
  EXPECT_EQ(events(), (std::vector<std::string>{"changed 3", "changed 3"}));
  EXPECT_EQ(controlText(win, Hour), "12");
  // The program moving the focus raises the same pair.
  setFocus(win, Name);
  EXPECT_EQ(events(), (std::vector<std::string>{"blur 3", "focus 4"}));
  EXPECT_EQ(focusedControl(win), Name);
  // Texts the program sets raise nothing.
  setControlText(win, Name, "abc");
  EXPECT_TRUE(events().empty());
}

TEST_F(HeadlessGui, KeystrokesFollowTheFocusTheProgramMoves) {
  // A program that moves on to the next field after two digits, as the hour
  // field does: the rest of the typing lands there.
  ASSERT_EQ(headless::userType(win, Hour, "1230"), "");
  Event ev{};
  std::vector<std::string> seen;
  while (waitEvent(ev, 0)) {
    seen.push_back(describe(ev));
    if (ev.type == EventControl && ev.detail == ControlChanged && ev.control == Hour &&
        controlText(win, Hour).size() == 2)
      setFocus(win, Minutes);
  }
  EXPECT_EQ(controlText(win, Hour), "12");
  EXPECT_EQ(controlText(win, Minutes), "30");
  EXPECT_EQ(seen, (std::vector<std::string>{"focus 3", "changed 3", "changed 3", "blur 3",
                                            "focus 2", "changed 2", "changed 2"}));
}

TEST_F(HeadlessGui, TypedTextMeetsTheFieldsRules) {
  struct Case {
    int control;
    const char* typed;
    const char* text;  // afterwards
    int changes;
  } cases[] = {
      {Minutes, "1a2 3-45", "1234", 4},  // digits only, at most 4
      {Hour, "٣7", "7", 1},              // a non-ASCII digit is no digit
      {Name, "a b", "a b", 3},
      {Name, "äöüß", "äöü", 3},  // the limit counts characters, not bytes
      {Name, "", "", 1},         // an empty text deletes the selected one
      {Name, "", "", 0},         // ... and nothing when there is none
  };
  for (const Case& c : cases) {
    ASSERT_EQ(headless::userType(win, c.control, c.typed), "");
    int changes = 0;
    for (const std::string& e : events()) changes += e.rfind("changed", 0) == 0;
    EXPECT_EQ(controlText(win, c.control), c.text) << c.typed;
    EXPECT_EQ(changes, c.changes) << c.typed;
  }
  // A disabled field takes neither the focus nor the text.
  setFocus(win, Button);
  drain();
  enableControl(win, Minutes, 0);
  ASSERT_EQ(headless::userType(win, Minutes, "5"), "");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(controlText(win, Minutes), "1234");
  EXPECT_EQ(focusedControl(win), Button);
  EXPECT_NE(headless::userType(win, 99, "5"), "") << "a missing control is an error";
}

TEST_F(HeadlessGui, ClicksFlipTogglesAndSkipWhatCannotBeReached) {
  setFocus(win, Minutes);
  drain();
  ASSERT_EQ(headless::userClick(win, Toggle), "");
  Event ev{};
  ASSERT_EQ(waitEvent(ev, 0), 1);
  EXPECT_EQ(describe(ev), "blur 2") << "the field loses the focus to the button";
  ASSERT_EQ(waitEvent(ev, 0), 1);
  EXPECT_EQ(describe(ev), "clicked 5");
  EXPECT_EQ(controlState(win, Toggle), 1) << "flipped before the event";
  EXPECT_EQ(focusedControl(win), Toggle);
  headless::userClick(win, Toggle);
  EXPECT_EQ(events(), (std::vector<std::string>{"clicked 5"}));
  EXPECT_EQ(controlState(win, Toggle), 0);
  headless::userClick(win, Button);
  EXPECT_EQ(events(), (std::vector<std::string>{"clicked 6"}));
  EXPECT_EQ(controlState(win, Button), 0);

  enableControl(win, Button, 0);
  headless::userClick(win, Button);
  EXPECT_TRUE(events().empty()) << "disabled";
  enableControl(win, Button, 1);
  showWindow(win, 0, 0);
  drain();
  headless::userClick(win, Button);
  headless::userKey(win, 'A', ModCtrl);
  EXPECT_TRUE(events().empty()) << "hidden";
}

TEST_F(HeadlessGui, KeysRaiseShortcutsAndCloseRequests) {
  addShortcut(win, 'A', ModCtrl, 1);
  addShortcut(win, KeyReturn, 0, 19);
  struct Case {
    const char* combo;
    const char* event;  // null: nothing happens
  } cases[] = {{"ctrl+a", "menu 1"},
               {"return", "menu 19"},
               {"ctrl+shift+a", nullptr},
               {"alt+f4", "close"},
               {"f1", nullptr}};
  for (const Case& c : cases) {
    int key = 0, modifiers = 0;
    ASSERT_EQ(headless::parseKeyCombo(c.combo, key, modifiers), 1) << c.combo;
    headless::userKey(win, key, modifiers);
    const std::vector<std::string> got = events();
    EXPECT_EQ(got, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
        << c.combo;
  }
  int key = 0, modifiers = 0;
  EXPECT_EQ(headless::parseKeyCombo("ctrl+5", key, modifiers), 1);
  EXPECT_EQ(key, '5');
  EXPECT_EQ(headless::parseKeyCombo("apps", key, modifiers), 1);
  EXPECT_EQ(key, KeyContextMenu);
  EXPECT_EQ(headless::parseKeyCombo("f13", key, modifiers), 0);
  EXPECT_EQ(headless::parseKeyCombo("hyper+a", key, modifiers), 0);
}

TEST_F(HeadlessGui, EventsGoToTheThreadThatOwnsTheWindow) {
  constexpr int other = 902;
  std::atomic<int> ready{0};
  std::vector<std::string> seen;
  std::thread owner([&] {
    createWindow(WindowDesc{other, WinBorderless, INT32_MIN, INT32_MIN, 100, 60, "o", 0});
    ControlDesc d{};
    d.window = other;
    d.id = 1;
    d.kind = CtlEntry;
    createControl(d);
    showWindow(other, 1, 0);
    startWindowTimer(other, 7, 1000);
    ready = 1;
    Event ev{};
    // Waits without a time-out: each of these must wake it.
    while (seen.size() < 2 && waitEvent(ev, -1)) seen.push_back(describe(ev));
    destroyWindow(other);
  });
  while (!ready) std::this_thread::yield();
  Rect r{};
  ASSERT_EQ(windowRect(other, r), 1);
  EXPECT_EQ(r.left, (1920 - 100) / 2) << "centred on the screen";
  // Changed from this thread, heard in the owner's.
  setFocus(other, 1);
  postMainEvent(0x10001, 161, 5);
  headless::skipClock(1000);
  owner.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"focus 1", "timer 7"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"custom 65537"}));
}

TEST_F(HeadlessGui, TimersRepeatOnTheProgramClock) {
  startWindowTimer(win, 7, 1000);
  EXPECT_TRUE(events().empty());
  headless::skipClock(999);
  EXPECT_TRUE(events().empty());
  headless::skipClock(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"timer 7"}));
  headless::skipClock(1000);
  EXPECT_EQ(events(), (std::vector<std::string>{"timer 7"}));
  // A timer that fell far behind fires once, then keeps its period.
  headless::skipClock(5500);
  EXPECT_EQ(events(), (std::vector<std::string>{"timer 7"}));
  headless::skipClock(999);
  EXPECT_TRUE(events().empty());
  headless::skipClock(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"timer 7"}));
  stopWindowTimer(win, 7);
  headless::skipClock(5000);
  EXPECT_TRUE(events().empty());
}

TEST_F(HeadlessGui, ActivationMovesAndTheLoserHears) {
  constexpr int second = 903;
  ASSERT_EQ(createWindow(WindowDesc{second, WinBorderless, 0, 0, 10, 10, "s", 0}), 1);
  activateWindow(win);
  drain();
  showWindow(second, 1, 1);
  EXPECT_EQ(foregroundWindow(), second);
  EXPECT_EQ(events(), (std::vector<std::string>{"deactivated 901"}));
  // A press on a window activates it before the program hears of the press.
  headless::userMouse(win, "left", 3, 4);
  EXPECT_EQ(events(), (std::vector<std::string>{"deactivated 903", "down 3,4"}));
  int x = 0, y = 0;
  cursorPos(x, y);
  EXPECT_EQ(x, 103);
  EXPECT_EQ(y, 54);
  headless::userActivateOther();
  EXPECT_EQ(foregroundWindow(), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"deactivated 901"}));
  destroyWindow(second);
}

TEST_F(HeadlessGui, DragMovesOnlyWhenTheProgramStartsTheSystemDrag) {
  ASSERT_EQ(headless::userDrag(win, 40, -30), "");
  Event ev{};
  ASSERT_EQ(waitEvent(ev, 0), 1);
  EXPECT_EQ(describe(ev), "down 100,50");
  beginSystemDrag(win);
  Rect r{};
  windowRect(win, r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 20);
  // Not handed to the system while the press was handled: nothing moves.
  headless::userDrag(win, 40, -30);
  drain();
  beginSystemDrag(win);
  windowRect(win, r);
  EXPECT_EQ(r.left, 140);
  const std::vector<std::string> out = printed();
  EXPECT_EQ(std::count(out.begin(), out.end(), "window 901 moved 140 20"), 1);
}

TEST_F(HeadlessGui, MenuChoiceReachesTheOwner) {
  ASSERT_EQ(createMenu(950, 1), 1);
  ASSERT_EQ(createMenu(951, 1), 1);
  appendMenuEntry(950, 84, MenuText, "Quick\tCtrl+A", MenuEnabled);
  appendMenuEntry(950, 85, MenuText, "Start", MenuGreyed);
  appendMenuEntry(950, 0, MenuSeparator, "", MenuEnabled);
  appendSubmenu(950, 951, "Presets");
  appendMenuEntry(951, 87, MenuText, "Tea", MenuEnabled);
  checkMenuEntry(950, 87, 1);  // found in the submenu
  EXPECT_NE(headless::userChoose(84, 0), "") << "no menu open yet";
  popupMenu(950, win, 10, 20);
  EXPECT_NE(headless::userChoose(85, 0), "") << "greyed";
  EXPECT_NE(headless::userChoose(99, 0), "") << "not in the menu";
  ASSERT_EQ(headless::userChoose(87, 0), "");
  EXPECT_EQ(events(), (std::vector<std::string>{"menu 87"}));
  EXPECT_NE(headless::userChoose(84, 0), "") << "the menu closed with the choice";
  const std::vector<std::string> out = printed();
  const std::vector<std::string> popup(out.end() - 5, out.end());
  EXPECT_EQ(popup,
            (std::vector<std::string>{"menu 950 owner=901 x=10 y=20",
                                      "menu-entry 84 state=enabled checked=0 \"Quick\\tCtrl+A\"",
                                      "menu-entry 85 state=greyed checked=0 \"Start\"",
                                      "menu-separator 0", "menu-sub 951 \"Presets\""}));
  std::vector<std::string> sub;
  ASSERT_EQ(headless::describeMenu(951, sub), 1);
  EXPECT_EQ(sub, (std::vector<std::string>{"menu-entry 87 state=enabled checked=1 \"Tea\""}));
}

TEST_F(HeadlessGui, TrayTooltipIsCutAndPrintedOnChange) {
  EXPECT_EQ(showTrayBalloon(907, "t", "x", BalloonInfo, 0), 0) << "no icon yet";
  ASSERT_EQ(addTrayIcon(win, 907, 7), 1);
  std::string text;
  for (int i = 0; i < 70; ++i) text += i % 2 ? "é" : "-";
  setTrayTooltip(907, text);
  setTrayTooltip(907, text);
  setTrayImage(907, 7);
  setTrayImage(907, 5);
  EXPECT_EQ(showTrayBalloon(907, "Title", "Text", BalloonWarning, 1), 1);
  const std::string cut = text.substr(0, 32 + 31 * 2);  // 63 characters
  // Seven requests so far (balloon before the icon, add, two tooltips, two
  // images, balloon); one image change is not yet blinking.
  EXPECT_EQ(headless::describeTray(),
            "tray icon=907 image=5 tooltip=\"" + cut + "\" blinking=0 calls=7");
  removeTrayIcon(907);
  const std::vector<std::string> out = printed();
  EXPECT_EQ(std::vector<std::string>(out.end() - 5, out.end()),
            (std::vector<std::string>{
                "tray add 907 image=7", "tray tooltip \"" + cut + "\"", "tray image 5",
                "balloon warning realtime=1 \"Title\" \"Text\"", "tray remove 907"}));
}

TEST_F(HeadlessGui, WakeTimerFiresWhenTheWallClockGetsThere) {
  headless::setWallClock(int64_t{1797588000} * 1000);  // 2026-12-18 10:00:00
  WakeTimer* t = createWakeTimer("Tallbell 2.6");
  EXPECT_EQ(waitWakeTimer(t, 0), 0) << "not armed";
  ASSERT_EQ(setWakeTimer(t, LocalTime{2026, 12, 18, 10, 0, 5, 0}), 1);
  headless::skipClock(4999);
  EXPECT_EQ(waitWakeTimer(t, 0), 0);
  headless::skipClock(1);
  EXPECT_EQ(waitWakeTimer(t, 0), 1);
  EXPECT_EQ(waitWakeTimer(t, 0), 0) << "one wait takes the signal";
  // A sleeper wakes when the user's clock jumps past the time.
  ASSERT_EQ(setWakeTimer(t, LocalTime{2026, 12, 18, 11, 0, 0, 0}), 1);
  std::atomic<int> fired{-1};
  std::thread sleeper([&] { fired = waitWakeTimer(t, -1); });
  headless::setWallClock(int64_t{1797591600} * 1000);  // 11:00:00
  sleeper.join();
  EXPECT_EQ(fired, 1);
  // A signal set meanwhile ends a wait that has no time-out.
  ASSERT_EQ(setWakeTimer(t, LocalTime{2026, 12, 18, 12, 0, 0, 0}), 1);
  Signal* s = createSignal();
  std::thread waiter([&] { fired = waitWakeTimerOrSignal(t, s, -1); });
  setSignal(s);
  waiter.join();
  EXPECT_EQ(fired, 0);
  destroySignal(s);
  cancelWakeTimer(t);
  closeWakeTimer(t);
  const std::vector<std::string> out = printed();
  EXPECT_NE(std::find(out.begin(), out.end(), "wake set \"Tallbell 2.6\" 2026-12-18 10:00:05"),
            out.end());
}

}  // namespace
#endif
