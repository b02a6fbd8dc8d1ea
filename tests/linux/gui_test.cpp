// The Qt backend's thread guarantees and its real input, on an X display:
// events reach the thread that owns the window and no other, posted events
// the main thread; program changes raise no user events; typed keys (XTest
// through xdotool) reach entries and shortcuts as on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include "platform/clock.h"
#include "platform/common/audiodecode.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/gui.h"
#include "platform/image.h"
#include "platform/media.h"
#include "platform/overlay.h"
#include "platform/power.h"
#include "platform/system.h"
#include "platform/sound.h"
#include "platform/tray.h"
#include "platform/qt/internal.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWidget>
#include <QWindow>

namespace {

// Runs xdotool with the arguments; returns 1 when it succeeded.
int xdotool(const std::string& args) {
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0 ? 1 : 0;
}

// Every event of the calling thread that arrives within ms.
std::vector<plat::Event> drain(int ms) {
  std::vector<plat::Event> out;
  const uint64_t end = plat::tickCount() + static_cast<uint64_t>(ms);
  plat::Event ev{};
  for (;;) {
    const uint64_t now = plat::tickCount();
    if (now >= end) break;
    if (plat::waitEvent(ev, static_cast<int>(end - now))) out.push_back(ev);
  }
  return out;
}

int count(const std::vector<plat::Event>& events, int type, int control = -1, int detail = -1) {
  int n = 0;
  for (const plat::Event& e : events)
    if (e.type == type && (control < 0 || e.control == control) && (detail < 0 || e.detail == detail))
      ++n;
  return n;
}

plat::WindowDesc windowDesc(int id) {
  plat::WindowDesc d{};
  d.id = id;
  d.style = plat::WinTitled;
  d.x = 100;
  d.y = 100;
  d.width = 300;
  d.height = 200;
  d.title = "test " + std::to_string(id);
  return d;
}

plat::ControlDesc entryDesc(int window, int id, int kind, int y, int maxLength) {
  plat::ControlDesc c{};
  c.window = window;
  c.id = id;
  c.kind = kind;
  c.x = 10;
  c.y = y;
  c.width = 120;
  c.height = 22;
  c.maxLength = maxLength;
  return c;
}

// Shows the window, gives it the keyboard and waits until X reports it active.
int showActive(int window) {
  plat::showWindow(window, 1, 1);
  for (int i = 0; i < 100; ++i) {
    plat::activateWindow(window);
    if (plat::foregroundWindow() == window) return 1;
    plat::sleepMs(20);
  }
  return 0;
}

TEST(QtThreads, EventsGoToTheOwnerThreadAndPostedOnesToTheMainThread) {
  drain(50);
  struct Seen {
    std::vector<plat::Event> events;
  } other;
  plat::Signal* done = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    EXPECT_EQ(plat::createWindow(windowDesc(11)), 1);
    plat::startWindowTimer(11, 5, 30);
    plat::postMainEvent(42, 7, -3);
    other.events = drain(400);
    plat::stopWindowTimer(11, 5);
    plat::destroyWindow(11);
    plat::setSignal(done);
  }));
  const std::vector<plat::Event> mine = drain(500);
  ASSERT_EQ(plat::waitSignal(done, 5000), 1);
  plat::destroySignal(done);
  // The timer's events went to the window's thread only, the posted event to this one.
  EXPECT_GE(count(other.events, plat::EventTimer, 5), 5);
  EXPECT_EQ(count(other.events, plat::EventCustom), 0);
  EXPECT_EQ(count(mine, plat::EventTimer), 0);
  ASSERT_EQ(count(mine, plat::EventCustom, 7, 42), 1);
  for (const plat::Event& e : mine)
    if (e.type == plat::EventCustom) EXPECT_EQ(e.value, -3);
  EXPECT_EQ(plat::windowExists(11), 0);
}

// Frames are handed to the GUI thread without waiting; a read made after a
// present, on this thread or on one it hands over to, sees the last frame's
// size. A frame for a window that does not exist is refused.
TEST(QtThreads, PostedFramesComeBeforeTheCallsThatFollowThem) {
  plat::WindowDesc d = windowDesc(12);
  d.style = plat::WinBorderless | plat::WinLayered;
  ASSERT_EQ(plat::createWindow(d), 1);
  plat::showWindow(12, 1, 0);
  std::vector<int> images;
  for (int size = 40; size <= 120; size += 20) images.push_back(plat::createImage(size, size / 2, 32));
  for (int image : images) EXPECT_EQ(plat::presentOverlay(12, image, 255), 1);
  plat::Rect r{};
  ASSERT_EQ(plat::windowRect(12, r), 1);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 60);
  EXPECT_EQ(plat::presentOverlay(12, images[0], 255), 1);
  plat::Rect seen{};
  plat::Signal* done = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    plat::windowRect(12, seen);
    plat::setSignal(done);
  }));
  ASSERT_EQ(plat::waitSignal(done, 5000), 1);
  plat::destroySignal(done);
  EXPECT_EQ(seen.right - seen.left, 40);
  EXPECT_EQ(seen.bottom - seen.top, 20);
  plat::destroyWindow(12);
  EXPECT_EQ(plat::presentOverlay(12, images[0], 255), 0);
  for (int image : images) plat::destroyImage(image);
}

TEST(QtThreads, WaitEventTimesOutAfterItsTime) {
  drain(20);
  plat::Event ev{};
  const uint64_t start = plat::tickCount();
  EXPECT_EQ(plat::waitEvent(ev, 120), 0);
  EXPECT_EQ(ev.type, plat::EventTimeout);
  EXPECT_GE(plat::tickCount() - start, 120u);
}

TEST(QtControls, TypingRaisesChangesAndTheProgramsTextsDoNot) {
  ASSERT_EQ(plat::createWindow(windowDesc(21)), 1);
  ASSERT_EQ(plat::createControl(entryDesc(21, 1, plat::CtlEntry, 10, 0)), 1);
  ASSERT_EQ(plat::createControl(entryDesc(21, 2, plat::CtlDigitEntry, 40, 2)), 1);
  ASSERT_TRUE(showActive(21));
  drain(100);

  // The program's texts: no events, and not cut by the typing limit.
  plat::setControlText(21, 1, "set by the program");
  plat::setControlText(21, 2, "12345");
  EXPECT_EQ(plat::controlText(21, 2), "12345");
  EXPECT_EQ(count(drain(100), plat::EventControl, -1, plat::ControlChanged), 0);

  // Focus moves raise the blur of the old entry before the focus of the new.
  plat::setFocus(21, 1);
  drain(100);
  plat::setFocus(21, 2);
  std::vector<plat::Event> focus = drain(150);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].control, 1);
  EXPECT_EQ(focus[0].detail, plat::ControlBlur);
  EXPECT_EQ(focus[1].control, 2);
  EXPECT_EQ(focus[1].detail, plat::ControlFocus);

  // The digit entry takes digits only and at most two of them.
  plat::setControlText(21, 2, "");
  ASSERT_TRUE(xdotool("type --delay 30 a7b89"));
  std::vector<plat::Event> typed = drain(300);
  EXPECT_EQ(plat::controlText(21, 2), "78");
  EXPECT_EQ(count(typed, plat::EventControl, 2, plat::ControlChanged), 2);
  EXPECT_EQ(count(typed, plat::EventControl, 1), 0);

  // The program's text again, as the countdown writes it each second, leaves
  // the caret where the user put it; another text still replaces it.
  plat::setFocus(21, 1);
  ASSERT_TRUE(xdotool("key Home"));
  drain(100);
  plat::setControlText(21, 1, "set by the program");
  ASSERT_TRUE(xdotool("type x"));
  drain(150);
  EXPECT_EQ(plat::controlText(21, 1), "xset by the program");
  plat::setControlText(21, 1, "other");
  EXPECT_EQ(plat::controlText(21, 1), "other");
  plat::destroyWindow(21);
}

TEST(QtControls, ASpinFieldShowsTheNumbersOfItsRangeWholeBesideItsArrows) {
  // The settings window's narrowest spin fields.
  struct Case {
    int width, low, high;
    const char* text;
  } cases[] = {{30, 1, 99, "99"}, {35, 50, 999, "999"}, {45, -9999, 9999, "-9999"}};
  ASSERT_EQ(plat::createWindow(windowDesc(23)), 1);
  int id = 1;
  for (const Case& c : cases) {
    plat::ControlDesc d = entryDesc(23, id, plat::CtlSpin, 30 * id, 0);
    d.width = c.width;
    d.height = 20;
    d.minValue = c.low;
    d.maxValue = c.high;
    d.text = c.text;
    ASSERT_EQ(plat::createControl(d), 1);
    ++id;
  }
  plat::showWindow(23, 1, 0);
  plat::sleepMs(200);
  qtb::onGui([&] {
    const QList<QSpinBox*> spins = qtb::clientWidget(23)->findChildren<QSpinBox*>();
    ASSERT_EQ(spins.size(), 3);
    for (const QSpinBox* spin : spins) {
      const QLineEdit* entry = spin->findChild<QLineEdit*>();
      ASSERT_NE(entry, nullptr);
      // The number starts after the entry's 2-pixel margin.
      EXPECT_GE(entry->width(), 2 + entry->fontMetrics().horizontalAdvance(entry->text()))
          << "a " << spin->width() << "-pixel field showing " << entry->text().toStdString();
      const QStyleOptionSpinBox option = [&] {
        QStyleOptionSpinBox o;
        o.initFrom(spin);
        o.subControls = QStyle::SC_All;
        o.buttonSymbols = spin->buttonSymbols();
        o.frame = spin->hasFrame();
        return o;
      }();
      const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
      EXPECT_GE(up.left(), entry->geometry().right()) << "the arrows cover the number";
    }
  });
  plat::destroyWindow(23);
}

// A window that was never shown has no widgets for its controls; what the
// program set on them before (texts, states, lines, focus, tooltips, cue
// texts, bounds and anchors) is on them after its first show, in the order
// it was set, and none of it raised an event.
TEST(QtControls, ANeverShownWindowKeepsWhatWasSetBeforeItsFirstShow) {
  drain(50);
  plat::WindowDesc w = windowDesc(25);
  w.style = plat::WinTitled | plat::WinResizable;
  ASSERT_EQ(plat::createWindow(w), 1);
  auto control = [](int id, int kind, int tabs, int page, int y) {
    plat::ControlDesc c = entryDesc(25, id, kind, y, 0);
    c.tabs = tabs;
    c.page = page;
    return c;
  };
  enum { Tabs = 1, Entry, Check, Drop, List, Stretch };
  plat::ControlDesc tabs = control(Tabs, plat::CtlTabs, 0, 0, 0);
  tabs.x = 0;
  tabs.width = 300;
  tabs.height = 120;
  ASSERT_EQ(plat::createControl(tabs), 1);
  plat::addListItem(25, Tabs, "One");
  // No second page yet: the choice stays on the first.
  plat::setControlState(25, Tabs, 1);
  ASSERT_EQ(plat::createControl(control(Entry, plat::CtlEntry, 0, 0, 125)), 1);
  // A control on the third page makes the second and third unnamed; the
  // next names go to them.
  ASSERT_EQ(plat::createControl(control(Check, plat::CtlCheckBox, Tabs, 2, 30)), 1);
  EXPECT_EQ(plat::listCount(25, Tabs), 3);
  EXPECT_EQ(plat::listItemText(25, Tabs, 2), "");
  plat::addListItem(25, Tabs, "Two");
  plat::addListItem(25, Tabs, "Three");
  plat::addListItem(25, Tabs, "Four");
  EXPECT_EQ(plat::createControl(control(Check, plat::CtlCheckBox, Tabs, 1, 30)), 0) << "a second control 3";
  EXPECT_EQ(plat::createControl(control(99, plat::CtlButton, 98, 0, 30)), 0) << "no tab control 98";
  ASSERT_EQ(plat::createControl(control(Drop, plat::CtlDropDown, 0, 0, 150)), 1);
  ASSERT_EQ(plat::createControl(control(List, plat::CtlList, 0, 0, 175)), 1);
  ASSERT_EQ(plat::createControl(control(Stretch, plat::CtlButton, 0, 0, 175)), 1);

  plat::setControlText(25, Entry, "first");
  plat::setControlText(25, Entry, "second");
  plat::setTooltip(25, Entry, "tip");
  plat::setCueText(25, Entry, "cue");
  plat::setControlState(25, Check, 0);
  plat::setControlState(25, Check, 1);
  for (const char* line : {"a", "b", "c"}) plat::addListItem(25, Drop, line);
  plat::setControlState(25, Drop, 2);
  plat::clearList(25, Drop);
  // The first line of an empty drop-down becomes its choice; the 2 above
  // went with the clearing.
  for (const char* line : {"x", "y"}) plat::addListItem(25, Drop, line);
  for (const char* line : {"p", "q"}) plat::addListItem(25, List, line);
  plat::setControlState(25, List, 1);
  plat::setFocus(25, Entry);
  plat::anchorControl(25, Stretch, plat::AnchorLeft | plat::AnchorRight);
  plat::setControlBounds(25, Stretch, 10, 170, 90, 24);

  // All of it is in the records, answered without building the widgets.
  EXPECT_EQ(plat::listCount(25, Tabs), 4);
  EXPECT_EQ(plat::listItemText(25, Tabs, 2), "Three");
  EXPECT_EQ(plat::listItemText(25, Tabs, 4), "");
  EXPECT_EQ(plat::listCount(25, Drop), 2);
  EXPECT_EQ(plat::listItemText(25, Drop, 1), "y");
  EXPECT_EQ(plat::listItemText(25, Drop, 2), "");
  EXPECT_EQ(plat::listCount(25, List), 2);
  EXPECT_EQ(plat::controlExists(25, List), 1);
  EXPECT_EQ(plat::controlExists(25, 99), 0);
  int width = 0, height = 0;
  ASSERT_EQ(plat::controlSize(25, Stretch, width, height), 1);
  EXPECT_EQ(width, 90);
  EXPECT_EQ(height, 24);
  int widgets = -1;
  qtb::onGui([&] { widgets = qtb::clientWidget(25)->findChildren<QWidget*>().size(); });
  EXPECT_EQ(widgets, 0) << "the widgets were built before the first show";

  plat::resizeWindow(25, 400, 200);
  ASSERT_TRUE(showActive(25));
  plat::sleepMs(100);
  EXPECT_EQ(plat::controlText(25, Entry), "second");
  EXPECT_EQ(plat::controlState(25, Check), 1);
  EXPECT_EQ(plat::controlState(25, Tabs), 0);
  EXPECT_EQ(plat::listCount(25, Tabs), 4);
  EXPECT_EQ(plat::listItemText(25, Tabs, 1), "Two");
  EXPECT_EQ(plat::listItemText(25, Tabs, 3), "Four");
  EXPECT_EQ(plat::controlState(25, Drop), 0);
  EXPECT_EQ(plat::controlText(25, Drop), "x");
  EXPECT_EQ(plat::listCount(25, Drop), 2);
  EXPECT_EQ(plat::listItemText(25, List, 1), "q");
  EXPECT_EQ(plat::controlState(25, List), 1);
  EXPECT_EQ(plat::focusedControl(25), Entry);
  ASSERT_EQ(plat::controlSize(25, Stretch, width, height), 1);
  EXPECT_EQ(width, 190) << "the bounds set before the show, stretched by the resize";
  EXPECT_EQ(height, 24);
  plat::resizeWindow(25, 450, 200);
  plat::sleepMs(100);
  ASSERT_EQ(plat::controlSize(25, Stretch, width, height), 1);
  EXPECT_EQ(width, 240);
  qtb::onGui([&] {
    const QList<QLineEdit*> entries = qtb::clientWidget(25)->findChildren<QLineEdit*>();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->toolTip().toStdString(), "tip");
    EXPECT_EQ(entries[0]->placeholderText().toStdString(), "cue");
  });
  const std::vector<plat::Event> events = drain(200);
  EXPECT_EQ(count(events, plat::EventControl, -1, plat::ControlChanged), 0);
  EXPECT_EQ(count(events, plat::EventControl, -1, plat::ControlClicked), 0);
  plat::destroyWindow(25);

  // A call that reads a widget builds them before the show.
  ASSERT_EQ(plat::createWindow(windowDesc(26)), 1);
  ASSERT_EQ(plat::createControl(entryDesc(26, 1, plat::CtlCheckBox, 10, 0)), 1);
  plat::setControlState(26, 1, 1);
  EXPECT_EQ(plat::controlState(26, 1), 1);
  plat::setControlState(26, 1, 0);
  plat::showWindow(26, 1, 0);
  EXPECT_EQ(plat::controlState(26, 1), 0);
  plat::destroyWindow(26);
}

TEST(QtControls, ShortcutsRaiseMenuEventsOncePerPress) {
  ASSERT_EQ(plat::createWindow(windowDesc(31)), 1);
  ASSERT_EQ(plat::createControl(entryDesc(31, 1, plat::CtlEntry, 10, 0)), 1);
  plat::addShortcut(31, 'Q', plat::ModCtrl, 900);
  plat::addShortcut(31, plat::KeyF1, 0, 901);
  ASSERT_TRUE(showActive(31));
  plat::setFocus(31, 1);
  drain(100);
  ASSERT_TRUE(xdotool("key ctrl+q F1 ctrl+w"));
  std::vector<plat::Event> events = drain(300);
  EXPECT_EQ(count(events, plat::EventMenu, 900), 1);
  EXPECT_EQ(count(events, plat::EventMenu, 901), 1);
  EXPECT_EQ(count(events, plat::EventMenu), 2);
  // A taken key does not reach the entry.
  EXPECT_EQ(plat::controlText(31, 1), "");
  plat::removeShortcuts(31);
  xdotool("key ctrl+q");
  EXPECT_EQ(count(drain(200), plat::EventMenu), 0);
  plat::destroyWindow(31);
}

// The local time ms from now.
plat::LocalTime localTimeIn(int ms) {
  const time_t t = time(nullptr) + (ms + 999) / 1000;
  tm local{};
  localtime_r(&t, &local);
  return plat::LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, 0};
}

// The wake-up timer fires at its local time, or says that the system cannot
// wake (no CAP_WAKE_ALARM), and a cancelled timer does not fire.
TEST(QtPower, TheWakeTimerFiresAtItsTimeOrCannotWake) {
  plat::WakeTimer* t = plat::createWakeTimer("test");
  ASSERT_NE(t, nullptr);
  const int armed = plat::setWakeTimer(t, localTimeIn(1000));
  ASSERT_TRUE(armed == 1 || armed == -1) << armed;
  if (armed == -1) {
    EXPECT_EQ(plat::waitWakeTimer(t, 100), -1);
  } else {
    EXPECT_EQ(plat::waitWakeTimer(t, 3000), 1);
    ASSERT_EQ(plat::setWakeTimer(t, localTimeIn(1000)), 1);
    plat::cancelWakeTimer(t);
    EXPECT_EQ(plat::waitWakeTimer(t, 2200), 0);
    // A set signal ends a wait without a time-out; a reset one no longer does.
    plat::Signal* s = plat::createSignal();
    ASSERT_EQ(plat::setWakeTimer(t, localTimeIn(60000)), 1);
    std::thread setter([s] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      plat::setSignal(s);
    });
    EXPECT_EQ(plat::waitWakeTimerOrSignal(t, s, -1), 0);
    setter.join();
    plat::resetSignal(s);
    ASSERT_EQ(plat::setWakeTimer(t, localTimeIn(1000)), 1);
    EXPECT_EQ(plat::waitWakeTimerOrSignal(t, s, 3000), 1) << "the timer, not the old signal";
    plat::destroySignal(s);
  }
  plat::closeWakeTimer(t);
}

// The clock watch's wait ends at the local second it waits for, not before,
// and at once when its signal is set, however far that second is.
TEST(QtClock, TheLocalTimeWaitEndsAtItsSecondOrWhenSet) {
  plat::Signal* s = plat::createSignal();
  const time_t dueAt = time(nullptr) + 1;
  tm local{};
  localtime_r(&dueAt, &local);
  const plat::LocalTime due{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec, 0};
  EXPECT_EQ(plat::waitSignalOrLocalTime(s, due, 50), 0);
  // time() reads a coarse clock that may lag a few milliseconds behind.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  EXPECT_GE(now.tv_sec, dueAt);

  const uint64_t start = plat::tickCount();
  plat::startThread([s] {
    plat::sleepMs(100);
    plat::setSignal(s);
  });
  EXPECT_EQ(plat::waitSignalOrLocalTime(s, localTimeIn(3600 * 1000), 50), 1);
  EXPECT_LT(plat::tickCount() - start, 60000u);
  plat::destroySignal(s);
}

// Local time jumps where the UTC offset changes, so a wait never reaches past
// the next change; in a zone that moves its clocks (a POSIX rule, which needs
// no time-zone database).
TEST(QtClock, LocalTimeDeadlinesStopAtTheNextChangeOfTheOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  auto utc = [](int month, int day, int hour, int minute) {
    tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
  };
  const struct {
    time_t now;
    plat::LocalTime due;
    time_t deadline;
    const char* what;
  } cases[] = {
      {utc(6, 1, 8, 0), {2026, 6, 1, 10, 0, 10, 0}, utc(6, 1, 8, 0) + 10, "ten seconds ahead"},
      {utc(6, 1, 8, 0), {2026, 6, 1, 9, 59, 0, 0}, utc(6, 1, 8, 0), "a second already past"},
      {utc(6, 1, 8, 0), {2026, 6, 1, 15, 0, 0, 0}, utc(6, 1, 9, 0), "five hours ahead: one hour"},
      // 01:30 CET; at 01:00 UTC the clocks go from 02:00 to 03:00.
      {utc(3, 29, 0, 30), {2026, 3, 29, 3, 15, 0, 0}, utc(3, 29, 1, 0), "spring: the jump"},
      {utc(3, 29, 1, 0), {2026, 3, 29, 3, 15, 0, 0}, utc(3, 29, 1, 15), "spring: after it"},
      // 02:30 CEST; 02:45 comes first in summer time, before the clocks go back.
      {utc(10, 25, 0, 30), {2026, 10, 25, 2, 45, 0, 0}, utc(10, 25, 0, 45), "autumn"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qtb::localTimeDeadline(c.now, c.due), c.deadline) << c.what;
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// With logind's stand-in of tests/linux/logind.sh on the bus named as the
// system bus: Suspend and PowerOff are accepted, Hibernate is refused (the
// stand-in says the machine cannot), and the script reads what logind heard.
TEST(QtPower, LogindTakesTheRequests) {
  if (!std::getenv("TALLBELL_FAKE_LOGIND")) GTEST_SKIP() << "only beside logind's stand-in";
  EXPECT_EQ(plat::suspendSystem(0), 1);
  EXPECT_EQ(plat::suspendSystem(1), 0);
  EXPECT_EQ(plat::shutDownSystem(), 1);
}

// Without a system bus (the check's environment names none) the power
// requests are refused at once.
TEST(QtPower, WithoutLogindPowerRequestsAreRefused) {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!bus || std::string(bus).find("/nonexistent") == std::string::npos)
    GTEST_SKIP() << "a system bus may be there: the machine would really sleep";
  const uint64_t start = plat::tickCount();
  EXPECT_EQ(plat::suspendSystem(0), 0);
  EXPECT_EQ(plat::suspendSystem(1), 0);
  EXPECT_EQ(plat::shutDownSystem(), 0);
  EXPECT_LT(plat::tickCount() - start, 2000u);
}

// The output of a shell command, through a file.
// NOTE: not through popen: ThreadSanitizer takes the pipe's descriptors for
// ones that the X connection's thread still reads.
std::string commandOutput(const std::string& command) {
  static int n = 0;
  const std::string file = "/tmp/tallbell-qt-tests." + std::to_string(getpid()) + "." + std::to_string(++n);
  std::string out;
  if (std::system((command + " >" + file + " 2>/dev/null").c_str()) == -1) return out;
  if (FILE* f = std::fopen(file.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    std::fclose(f);
  }
  std::remove(file.c_str());
  return out;
}

// Runs fn on a thread of its own while the calling thread types into
// whatever it opened (keys, or xdotool commands one a line); returns after
// fn ended (at most 10 s).
void whileTyping(const std::function<void()>& fn, const std::string& keys) {
  plat::Signal* done = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    fn();
    plat::setSignal(done);
  }));
  plat::sleepMs(400);  // the window or menu is up
  // A requester window takes the keyboard once it is shown.
  xdotool("search --sync --onlyvisible --name '^(T|Sound)$' windowfocus --sync %@");
  EXPECT_EQ(plat::waitSignal(done, 0), 0) << "the call returned before it was answered";
  if (keys.find('\n') == std::string::npos) {
    EXPECT_TRUE(xdotool("key --delay 60 " + keys));
  } else {
    for (size_t at = 0; at < keys.size();) {
      const size_t end = std::min(keys.find('\n', at), keys.size());
      EXPECT_TRUE(xdotool(keys.substr(at, end - at)));
      at = end + 1;
    }
  }
  EXPECT_EQ(plat::waitSignal(done, 10000), 1);
  plat::destroySignal(done);
}

TEST(QtModal, MessageBoxesBlockTheirThreadUntilAnswered) {
  int answer = 0;
  whileTyping([&] { answer = plat::messageBox(0, plat::BoxQuestion, plat::ButtonsYesNo, 0, "T", "Q?"); },
              "alt+n");
  EXPECT_EQ(answer, plat::AnswerNo);
  whileTyping([&] { answer = plat::messageBox(0, plat::BoxQuestion, plat::ButtonsYesNo, 0, "T", "Q?"); },
              "alt+y");
  EXPECT_EQ(answer, plat::AnswerYes);
  whileTyping([&] { answer = plat::messageBox(0, plat::BoxInfo, plat::ButtonsOk, 0, "T", "Done."); },
              "Return");
  EXPECT_EQ(answer, plat::AnswerOk);
  std::string text;
  int ok = -1;
  whileTyping([&] { ok = plat::inputBox(0, "T", "Name:", "ab", text); }, "End c Return");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(text, "abc");
  whileTyping([&] { ok = plat::inputBox(0, "T", "Name:", "ab", text); }, "Escape");
  EXPECT_EQ(ok, 0);
}

TEST(QtModal, TheOwnerHasTheKeyboardAgainOnceARequesterCloses) {
  ASSERT_EQ(plat::createWindow(windowDesc(31)), 1);
  ASSERT_EQ(showActive(31), 1);
  const std::string owner = commandOutput("xdotool search --name '^test 31$'");
  std::string text;
  whileTyping([&] { plat::inputBox(31, "T", "Name:", "", text); }, "x Return");
  std::string focused;
  for (int i = 0; i < 50 && focused != owner; ++i) {
    plat::sleepMs(20);
    focused = commandOutput("xdotool getwindowfocus");
  }
  EXPECT_EQ(focused, owner);
  plat::destroyWindow(31);
}

TEST(QtModal, TheFileDialogReturnsTheChosenPathOrNothing) {
  const std::string file = "/tmp/tallbell-qt-tests." + std::to_string(getpid()) + ".wav";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string chosen = "unset";
  // The dialog's name field has the focus: the path is typed, then Return.
  whileTyping([&] { chosen = plat::openFileDialog(0, "Sound", "Sounds|*.wav;*.ogg|All files|*.*", 1); },
              "type --delay 20 '" + file + "'\nkey Return");
  EXPECT_EQ(chosen, file);
  whileTyping([&] { chosen = plat::openFileDialog(0, "Sound", "Sounds|*.wav", 1); }, "Escape");
  EXPECT_EQ(chosen, "");
  std::remove(file.c_str());
}

// While one thread waits in a message box, the calls of the others go on.
TEST(QtModal, OtherThreadsCallsRunWhileAMessageBoxIsOpen) {
  plat::Signal* boxDone = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    plat::messageBox(0, plat::BoxInfo, plat::ButtonsOk, 0, "T", "Wait.");
    plat::setSignal(boxDone);
  }));
  plat::sleepMs(400);
  ASSERT_EQ(plat::createWindow(windowDesc(61)), 1);
  plat::setWindowTitle(61, "still served");
  EXPECT_EQ(plat::windowExists(61), 1);
  EXPECT_EQ(plat::waitSignal(boxDone, 0), 0);
  plat::destroyWindow(61);
  xdotool("key Return");
  EXPECT_EQ(plat::waitSignal(boxDone, 5000), 1);
  plat::destroySignal(boxDone);
}

TEST(QtModal, APopupMenuWaitsAndItsChoiceGoesToTheOwner) {
  plat::createMenu(70, 1);
  plat::appendMenuEntry(70, 701, plat::MenuText, "&First", plat::MenuEnabled);
  plat::appendMenuEntry(70, 0, plat::MenuSeparator, "", plat::MenuEnabled);
  plat::appendMenuEntry(70, 702, plat::MenuText, "&Greyed", plat::MenuGreyed);
  plat::appendMenuEntry(70, 703, plat::MenuText, "&Last", plat::MenuEnabled);
  std::vector<plat::Event> events;
  plat::Signal* ready = plat::createSignal();
  plat::Signal* done = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    plat::createWindow(windowDesc(71));
    plat::showWindow(71, 1, 1);
    plat::setSignal(ready);
    plat::popupMenu(70, 71, 150, 150);
    events = drain(300);
    plat::destroyWindow(71);
    plat::setSignal(done);
  }));
  ASSERT_EQ(plat::waitSignal(ready, 5000), 1);
  plat::sleepMs(400);
  EXPECT_EQ(plat::waitSignal(done, 0), 0);
  // Down twice skips the separator and the greyed entry.
  EXPECT_TRUE(xdotool("key --delay 60 Down Down Return"));
  ASSERT_EQ(plat::waitSignal(done, 5000), 1);
  ASSERT_EQ(count(events, plat::EventMenu), 1);
  EXPECT_EQ(count(events, plat::EventMenu, 703), 1);
  EXPECT_EQ(count(drain(100), plat::EventMenu), 0);
  plat::destroySignal(ready);
  plat::destroySignal(done);
}

// A menu becomes a QMenu only when first needed; what was done to it before
// is all there then, and what is done after goes to the QMenu as well.
TEST(QtMenus, AMenuMadeWhenFirstNeededHoldsWhatWasDoneToIt) {
  plat::createMenu(90, 1);
  plat::createMenu(91, 1);
  plat::appendMenuEntry(91, 911, plat::MenuText, "Inner", plat::MenuEnabled);
  plat::appendMenuEntry(90, 901, plat::MenuText, "One", plat::MenuEnabled);
  plat::appendMenuEntry(90, 0, plat::MenuSeparator, "", plat::MenuEnabled);
  plat::appendMenuEntry(90, 902, plat::MenuText, "Two", plat::MenuEnabled);
  plat::appendMenuEntry(90, 903, plat::MenuText, "Three", plat::MenuEnabled);
  plat::appendSubmenu(90, 91, "Sub");
  plat::checkMenuEntry(90, 901, 1);
  plat::updateMenuEntry(90, 902, "Two again", plat::MenuGreyed);
  plat::removeMenuEntry(90, 903);
  // Read as "text:enabled:checked", a submenu as ">title", a separator as "-".
  auto entries = [] {
    std::vector<std::string> out;
    qtb::onGui([&] {
      auto* m = static_cast<QMenu*>(qtb::menuObject(90));
      if (!m) return;
      for (QAction* a : m->actions()) {
        if (a->isSeparator()) out.push_back("-");
        else if (a->menu()) out.push_back(">" + a->menu()->title().toStdString() + ":" +
                                         std::to_string(a->menu()->actions().size()));
        else
          out.push_back(a->text().toStdString() + ":" + std::to_string(a->isEnabled()) + ":" +
                        std::to_string(a->isCheckable() ? a->isChecked() : -1));
      }
    });
    return out;
  };
  EXPECT_EQ(entries(), (std::vector<std::string>{"One:1:1", "-", "Two again:0:-1", ">Sub:1"}));
  plat::appendMenuEntry(90, 904, plat::MenuText, "Four", plat::MenuEnabled);
  plat::checkMenuEntry(90, 901, 0);
  plat::removeMenuEntry(90, 902);
  EXPECT_EQ(entries(), (std::vector<std::string>{"One:1:0", "-", ">Sub:1", "Four:1:-1"}));
  // Made anew, the submenu leaves the menu it was in.
  plat::createMenu(91, 1);
  // The old QMenu goes at a later pass of the GUI thread.
  const std::vector<std::string> without{"One:1:0", "-", "Four:1:-1"};
  for (int i = 0; i < 150 && entries() != without; ++i) plat::sleepMs(20);
  EXPECT_EQ(entries(), without);
}

TEST(QtMenus, AMenuBarKeepsTheClientAreaAndItsMnemonicsChoose) {
  plat::createMenu(80, 0);
  plat::createMenu(81, 1);
  plat::appendMenuEntry(81, 811, plat::MenuText, "&Open", plat::MenuEnabled);
  plat::appendSubmenu(80, 81, "&File");
  ASSERT_EQ(plat::createWindow(windowDesc(85)), 1);
  plat::attachMenuBar(85, 80);
  // A size set while the bar waits to be built is the client area's, and
  // the window's size read before its first show already holds the bar.
  plat::resizeWindow(85, 260, 180);
  plat::Rect r{};
  ASSERT_EQ(plat::windowRect(85, r), 1);
  const int bar = plat::menuBarHeight(85);
  EXPECT_GT(bar, 10);
  EXPECT_EQ(r.right - r.left, 260);
  EXPECT_EQ(r.bottom - r.top, 180 + bar);
  int cx = 0, cy = 0;
  ASSERT_EQ(plat::clientOrigin(85, cx, cy), 1);
  EXPECT_EQ(cy - r.top, bar);
  // An entry added after the bar was built shows in it as well.
  plat::createMenu(82, 1);
  plat::appendMenuEntry(82, 821, plat::MenuText, "&Close", plat::MenuEnabled);
  plat::appendSubmenu(80, 82, "&Window");
  ASSERT_TRUE(showActive(85));
  ASSERT_EQ(plat::windowRect(85, r), 1);
  EXPECT_EQ(r.bottom - r.top, 180 + bar);
  drain(100);
  ASSERT_TRUE(xdotool("key --delay 80 alt+f o"));
  ASSERT_TRUE(xdotool("key --delay 80 alt+w c"));
  std::vector<plat::Event> events = drain(400);
  EXPECT_EQ(count(events, plat::EventMenu, 811), 1);
  EXPECT_EQ(count(events, plat::EventMenu, 821), 1);
  EXPECT_EQ(count(events, plat::EventMenu), 2);
  plat::destroyWindow(85);

  // A window shown before anything measured it gets its bar at the show,
  // with the entries made until then, and the bar's height above its
  // client area.
  ASSERT_EQ(plat::createWindow(windowDesc(86)), 1);
  plat::attachMenuBar(86, 80);
  ASSERT_TRUE(showActive(86));
  drain(100);
  ASSERT_TRUE(xdotool("key --delay 80 alt+w c"));
  EXPECT_EQ(count(drain(400), plat::EventMenu, 821), 1);
  ASSERT_EQ(plat::clientOrigin(86, cx, cy), 1);
  ASSERT_EQ(plat::windowRect(86, r), 1);
  EXPECT_EQ(r.bottom - r.top, 200 + bar);
  EXPECT_EQ(cy - r.top, bar);
  plat::destroyWindow(86);
}

TEST(QtWindows, AnimationsGrowFromTheCentreAndShrinkToIt) {
  plat::WindowDesc d = windowDesc(95);
  d.style = plat::WinBorderless;  // a fixed size, as the quick panel has
  ASSERT_EQ(plat::createWindow(d), 1);
  plat::Rect mid{};
  int midOk = 0;
  plat::Signal* sampled = plat::createSignal();
  ASSERT_TRUE(plat::startThread([&] {
    plat::sleepMs(150);
    midOk = plat::windowRect(95, mid);
    plat::setSignal(sampled);
  }));
  const uint64_t start = plat::tickCount();
  plat::animateWindow(95, 1, 400);
  EXPECT_GE(plat::tickCount() - start, 400u);  // the call lasts the animation
  ASSERT_EQ(plat::waitSignal(sampled, 2000), 1);
  ASSERT_EQ(midOk, 1);
  const int w = mid.right - mid.left, h = mid.bottom - mid.top;
  EXPECT_GT(w, 0);
  EXPECT_LT(w, 300);
  EXPECT_LT(h, 200);
  EXPECT_NEAR((mid.left + mid.right) / 2, 250, 2);
  EXPECT_NEAR((mid.top + mid.bottom) / 2, 200, 2);
  plat::sleepMs(100);
  plat::Rect r{};
  ASSERT_EQ(plat::windowRect(95, r), 1);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(plat::windowVisible(95), 1);
  plat::animateWindow(95, 0, 200);
  plat::sleepMs(100);
  EXPECT_EQ(plat::windowVisible(95), 0);
  ASSERT_EQ(plat::windowRect(95, r), 1);
  EXPECT_EQ(r.right - r.left, 300) << r.left << "," << r.top << "," << r.right << "," << r.bottom;  // the size comes back for the next show
  plat::destroySignal(sampled);
  plat::destroyWindow(95);
}

// The colour (0xRRGGBB) of one pixel of a native window, read over a
// connection of the check's own; -1 when it cannot be read.
int64_t nativePixel(unsigned long native, int x, int y) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  int64_t colour = -1;
  if (!xcb_connection_has_error(c)) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(native),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (r && xcb_get_image_data_length(r) >= 4) {
      uint32_t word = 0;
      std::memcpy(&word, xcb_get_image_data(r), 4);
      colour = word & 0xFFFFFF;
    }
    free(r);
  }
  xcb_disconnect(c);
  return colour;
}

// NOTE: the window's QWindow, not the widget: after Qt made a new native
// window for a shown widget, QWidget::winId still names the old one.
unsigned long nativeWindow(int window) {
  unsigned long native = 0;
  qtb::onGui([&] {
    QWidget* top = qtb::topWidget(window);
    if (top && top->windowHandle()) native = top->windowHandle()->winId();
  });
  return native;
}

// The pixel's colour once it is rgb, or its last colour after 3 s: the X
// server draws a put frame, or Qt paints a posted one, a little later.
int64_t awaitPixel(int window, int x, int y, uint32_t rgb) {
  int64_t colour = -1;
  for (int i = 0; i < 150; ++i) {
    colour = nativePixel(nativeWindow(window), x, y);
    if (colour == static_cast<int64_t>(rgb)) break;
    plat::sleepMs(20);
  }
  return colour;
}

// A layered window's frames reach its native window whichever way they go:
// the first through Qt, the next of the same size from the presenting
// thread itself, a new size through Qt again. A show after frames that
// skipped Qt paints the latest one, and so does a new native window (made
// at the show after a change of the stays-on-top hint).
TEST(QtWindows, LayeredFramesReachTheWindowAtEverySizeAndAfterAShow) {
  plat::WindowDesc d = windowDesc(14);
  d.style = plat::WinBorderless | plat::WinLayered;
  d.width = 60;
  d.height = 40;
  ASSERT_EQ(plat::createWindow(d), 1);
  plat::showWindow(14, 1, 0);
  plat::sleepMs(200);
  auto present = [](int w, int h, uint32_t rgb) {
    const int image = plat::createImage(w, h, 32);
    // Straight-alpha words are 0xAABBGGRR.
    const uint32_t word = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    std::fill(plat::imagePixels(image), plat::imagePixels(image) + w * h, word);
    EXPECT_EQ(plat::presentOverlay(14, image, 255), 1);
    plat::destroyImage(image);
    plat::sleepMs(50);
  };
  struct Step {
    int w, h;
    uint32_t rgb;
  };
  const Step steps[] = {{60, 40, 0xFF0000}, {60, 40, 0x00FF00}, {60, 40, 0x102030},
                        {80, 50, 0x0000FF}, {80, 50, 0xC0C0C0}, {80, 50, 0x805020}};
  for (const Step& s : steps) {
    present(s.w, s.h, s.rgb);
    plat::Rect r{};
    ASSERT_EQ(plat::windowRect(14, r), 1);
    EXPECT_EQ(r.right - r.left, s.w);
    EXPECT_EQ(r.bottom - r.top, s.h);
    EXPECT_EQ(awaitPixel(14, s.w - 5, s.h - 5, s.rgb), s.rgb) << std::hex << s.rgb;
  }
  plat::showWindow(14, 0, 0);
  plat::sleepMs(100);
  plat::showWindow(14, 1, 0);
  EXPECT_EQ(awaitPixel(14, 40, 25, 0x805020), 0x805020);
  const unsigned long before = nativeWindow(14);
  plat::setTopmost(14, 1);
  plat::showWindow(14, 0, 0);
  plat::sleepMs(100);
  plat::showWindow(14, 1, 0);
  plat::sleepMs(250);
  for (uint32_t rgb : {0x405060u, 0x60A040u}) {
    present(80, 50, rgb);
    EXPECT_EQ(awaitPixel(14, 40, 25, rgb), rgb) << std::hex << rgb;
  }
  EXPECT_NE(nativeWindow(14), before);
  plat::destroyWindow(14);
}

TEST(QtWindows, AClickThroughLayeredWindowLetsClicksReachTheWindowBelow) {
  plat::WindowDesc below = windowDesc(81);
  below.style = plat::WinBorderless;
  ASSERT_EQ(plat::createWindow(below), 1);
  plat::WindowDesc over = windowDesc(82);
  over.style = plat::WinBorderless | plat::WinLayered | plat::WinClickThrough | plat::WinTool;
  ASSERT_EQ(plat::createWindow(over), 1);
  plat::setWindowColour(82, 0x0000FF);
  plat::setLayeredAlpha(82, 128);
  plat::showWindow(81, 1, 0);
  // The alarm window blinks: shown, made topmost, hidden and shown again.
  for (int shown = 1; shown <= 2; ++shown) {
    plat::showWindow(82, 1, 0);
    plat::setTopmost(82, 1);  // as the alarm window does once shown
    plat::sleepMs(300);
    drain(50);
    ASSERT_TRUE(xdotool("mousemove 150 160 click 1"));
    std::vector<plat::Event> events = drain(300);
    EXPECT_EQ(count(events, plat::EventLeftDown), 1) << "showing " << shown;
    for (const plat::Event& e : events)
      if (e.type == plat::EventLeftDown) {
        EXPECT_EQ(e.window, 81) << "showing " << shown;
        EXPECT_EQ(e.x, 50);
        EXPECT_EQ(e.y, 60);
      }
    plat::showWindow(82, 0, 0);
  }
  // The constant alpha is the window's opacity for the compositing manager.
  const std::string opacity =
      commandOutput("xprop -id $(xdotool search --name '^test 82$' | head -n1) _NET_WM_WINDOW_OPACITY");
  EXPECT_NE(opacity.find(std::to_string(0xFFFFFFFFull * 128 / 255)), std::string::npos) << opacity;
  plat::destroyWindow(82);
  plat::destroyWindow(81);
}

TEST(QtWindows, ASystemDragMovesTheWindowAndReturnsAtTheRelease) {
  plat::WindowDesc d = windowDesc(91);
  d.style = plat::WinBorderless;
  ASSERT_EQ(plat::createWindow(d), 1);
  plat::showWindow(91, 1, 1);
  plat::sleepMs(200);
  drain(50);
  plat::Signal* done = plat::createSignal();
  int sawPress = 0;
  ASSERT_TRUE(xdotool("mousemove 120 120 mousedown 1"));
  plat::Event ev{};
  while (plat::waitEvent(ev, 1000))
    if (ev.type == plat::EventLeftDown && ev.window == 91) {
      sawPress = 1;
      break;
    }
  ASSERT_EQ(sawPress, 1);
  // The window's own thread starts the drag on the press, as the dial does.
  ASSERT_TRUE(plat::startThread([&] {
    plat::sleepMs(300);
    xdotool("mousemove 170 140");
    plat::sleepMs(100);
    xdotool("mousemove 180 150");
    plat::sleepMs(300);
    plat::setSignal(done);
    xdotool("mouseup 1");
  }));
  plat::beginSystemDrag(91);
  // It returned after the release, which came after the signal.
  EXPECT_EQ(plat::waitSignal(done, 0), 1);
  plat::Rect r{};
  ASSERT_EQ(plat::windowRect(91, r), 1);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.top, 130);
  plat::destroyWindow(91);
  plat::destroySignal(done);
}

// Needs a tray host on the display (tests/linux/tray.sh starts one): the
// tooltip shows on the icon, and its clicks reach the owner thread.
TEST(QtTray, ClicksOnTheIconReachTheOwnerThread) {
  if (!std::getenv("TALLBELL_TRAY_HOST")) GTEST_SKIP() << "no tray host on this display";
  const std::string listVisible =
      "xdotool search --onlyvisible --classname tallbell-qt-tests 2>/dev/null | sort";
  const std::string before = commandOutput(listVisible);
  std::vector<plat::Event> events;
  std::string icon;
  plat::Signal* done = plat::createSignal();
  plat::Signal* added = plat::createSignal();
  plat::Signal* clicked = plat::createSignal();
  int addResult = -1;
  ASSERT_TRUE(plat::startThread([&] {
    plat::createWindow(windowDesc(51));
    addResult = plat::addTrayIcon(51, 3, 0);
    plat::setTrayTooltip(3, "Tallbell - 12:00");
    plat::setSignal(added);
    // The owner listens until the clicks are all made (however slowly a
    // sanitizer build docks the icon), and a second longer.
    for (int i = 0; i < 300 && !plat::waitSignal(clicked, 0); ++i) {
      std::vector<plat::Event> some = drain(50);
      events.insert(events.end(), some.begin(), some.end());
    }
    std::vector<plat::Event> rest = drain(1000);
    events.insert(events.end(), rest.begin(), rest.end());
    plat::removeTrayIcon(3);
    plat::destroyWindow(51);
    plat::setSignal(done);
  }));
  ASSERT_EQ(plat::waitSignal(added, 5000), 1);
  for (int i = 0; i < 60 && icon.empty(); ++i) {
    plat::sleepMs(50);
    const std::string now = commandOutput(listVisible);
    for (size_t at = 0; at < now.size();) {
      const size_t end = now.find('\n', at);
      const std::string line = now.substr(at, end - at);
      if (!line.empty() && before.find(line) == std::string::npos) icon = line;
      at = end == std::string::npos ? now.size() : end + 1;
    }
  }
  ASSERT_FALSE(icon.empty()) << "the icon did not dock";
  EXPECT_EQ(addResult, 1);
  // Resting the pointer on the icon shows its tooltip, a window of its own.
  const std::string withIcon = commandOutput(listVisible);
  EXPECT_TRUE(xdotool("mousemove --window " + icon + " 8 8"));
  std::string tip;
  for (int i = 0; i < 60 && tip.empty(); ++i) {
    plat::sleepMs(50);
    const std::string now = commandOutput(listVisible);
    if (now != withIcon && now.size() > withIcon.size()) tip = now;
  }
  EXPECT_FALSE(tip.empty()) << "no tooltip appeared";
  EXPECT_TRUE(xdotool("mousemove --window " + icon + " 8 8 click 1"));
  plat::sleepMs(600);  // apart from a double click
  EXPECT_TRUE(xdotool("mousemove --window " + icon + " 8 8 click 3"));
  plat::sleepMs(300);
  EXPECT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(xdotool("mousemove --window " + icon + " 8 8 click 2"));
  plat::sleepMs(300);
  EXPECT_TRUE(xdotool("mousemove --window " + icon + " 8 8 click --repeat 2 --delay 80 1"));
  plat::setSignal(clicked);
  ASSERT_EQ(plat::waitSignal(done, 20000), 1);
  EXPECT_GE(count(events, plat::EventTray, 3, plat::TrayLeftDown), 1);
  EXPECT_EQ(count(events, plat::EventTray, 3, plat::TrayRightDown), 1);
  EXPECT_EQ(count(events, plat::EventTray, 3, plat::TrayMiddleDown), 1);
  EXPECT_EQ(count(events, plat::EventTray, 3, plat::TrayLeftDouble), 1);
  for (const plat::Event& e : events)
    if (e.type == plat::EventTray) EXPECT_EQ(e.window, 51);
  plat::destroySignal(done);
  plat::destroySignal(added);
  plat::destroySignal(clicked);
}

// Beside the notification server of tests/linux/sni_host.py, whose folder
// tests/linux/tray-sni.sh names: a balloon's text shows as typed on a server
// that reads markup in the body (the markup characters go as entities) and
// on one that does not (the text goes as it stands).
TEST(QtTray, ABalloonsTextShowsAsTypedWhetherOrNotTheServerReadsMarkup) {
  const char* folder = std::getenv("TALLBELL_NOTIFICATIONS");
  if (!folder) GTEST_SKIP() << "only beside the check's notification server";
  const std::string dir = folder;
  const std::string typed = "Tea & <cake> > 3";
  const struct {
    const char* capabilities;
    const char* body;  // as the server's JSON line writes it
  } cases[] = {
      {"body", "\"body\": \"Tea & <cake> > 3\""},
      {"body body-markup", "\"body\": \"Tea &amp; &lt;cake&gt; &gt; 3\""},
  };
  plat::Signal* added = plat::createSignal();
  plat::Signal* done = plat::createSignal();
  plat::Signal* next = plat::createSignal();
  int shown[2] = {-1, -1};
  ASSERT_TRUE(plat::startThread([&] {
    plat::createWindow(windowDesc(52));
    plat::addTrayIcon(52, 4, 0);
    plat::setSignal(added);
    for (int& result : shown) {
      plat::waitSignal(next, 10000);
      plat::resetSignal(next);
      result = plat::showTrayBalloon(4, "Tallbell", typed, plat::BalloonInfo, 0);
    }
    plat::removeTrayIcon(4);
    plat::destroyWindow(52);
    plat::setSignal(done);
  }));
  ASSERT_EQ(plat::waitSignal(added, 5000), 1);
  for (const auto& c : cases) {
    std::string before, now;
    plat::readFile(dir + "/notifications", before);
    ASSERT_TRUE(plat::replaceFile(dir + "/capabilities", c.capabilities));
    plat::setSignal(next);
    now = before;
    for (int i = 0; i < 100 && now == before; ++i) {
      plat::sleepMs(50);
      plat::readFile(dir + "/notifications", now);
    }
    ASSERT_NE(now, before) << "no balloon reached the server (" << c.capabilities << ")";
    EXPECT_NE(now.substr(before.size()).find(c.body), std::string::npos)
        << "capabilities " << c.capabilities << ": " << now.substr(before.size());
  }
  ASSERT_EQ(plat::waitSignal(done, 5000), 1);
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[1], 1);
  plat::destroySignal(added);
  plat::destroySignal(done);
  plat::destroySignal(next);
}

// A 16-bit mono WAV image of a sine at half amplitude.
std::string sineWave(int rate, int hz, int ms) {
  const int frames = rate * ms / 1000;
  auto u32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i)); };
  auto u16 = [](std::string& s, uint32_t v) { s += static_cast<char>(v); s += static_cast<char>(v >> 8); };
  std::string w = "RIFF";
  u32(w, 36 + 2 * frames);
  w += "WAVEfmt ";
  u32(w, 16);
  u16(w, 1);
  u16(w, 1);
  u32(w, rate);
  u32(w, 2 * rate);
  u16(w, 2);
  u16(w, 16);
  w += "data";
  u32(w, 2 * frames);
  for (int i = 0; i < frames; ++i)
    u16(w, static_cast<uint16_t>(static_cast<int16_t>(16384 * std::sin(2 * M_PI * hz * i / rate))));
  return w;
}

// Needs a sound server (tests/linux/sound.sh starts one and records what it
// plays): a 440 Hz tone of 600 ms, on the left speaker only.
TEST(QtSound, ATonePlaysThroughTheSoundServer) {
  if (!std::getenv("TALLBELL_SOUND_SERVER")) GTEST_SKIP() << "no sound server of the test's own";
  ASSERT_EQ(plat::initSound(), 1);
  ASSERT_EQ(plat::loadSoundImage(1, sineWave(48000, 440, 600)), 1);
  plat::setSoundPan(1, -100);
  plat::playSound(1);
  EXPECT_EQ(plat::soundPlaying(1), 1);
  const uint64_t start = plat::tickCount();
  while (plat::soundPlaying(1) && plat::tickCount() - start < 5000) plat::sleepMs(10);
  EXPECT_EQ(plat::soundPlaying(1), 0);
  EXPECT_GE(plat::tickCount() - start, 550u);
  plat::sleepMs(300);  // the server plays out its buffer
  plat::freeSound(1);
  EXPECT_EQ(plat::soundLoaded(1), 0);
}

// Needs a sound server and a sound file that is not WAV (tests/linux/sound.sh):
// the file plays through the media layer at a tenth of the volume, and
// reports its modes as it goes.
TEST(QtMedia, AFilePlaysThroughTheMediaLayerWithItsModes) {
  const char* file = std::getenv("TALLBELL_MEDIA_FILE");
  if (!std::getenv("TALLBELL_SOUND_SERVER") || !file) GTEST_SKIP() << "no sound server or file";
  int found = 0;
  const auto list = plat::mediaExtensions(found);
  EXPECT_EQ(found, 1);
  // Debian's base and good plugins decode Ogg and MP3 files.
  int known = 0;
  std::string names;
  for (const auto& [ext, type] : list) {
    if ((ext == "ogg" || ext == "mp3") && type == "MPEGVideo") ++known;
    names += " " + ext + "=" + type;
  }
  EXPECT_EQ(known, 2) << "the list:" << names;
  std::string reply;
  EXPECT_EQ(plat::mediaCommand("open \"" + std::string(file) + "\" type MPEGVideo alias sound1", nullptr), 0);
  EXPECT_NE(plat::mediaCommand("open \"" + std::string(file) + "\" type MPEGVideo alias sound1", nullptr), 0);
  EXPECT_EQ(plat::mediaCommand("set sound1 time format ms", nullptr), 0);
  EXPECT_EQ(plat::mediaCommand("status sound1 mode", &reply), 0);
  EXPECT_EQ(reply, "stopped");
  EXPECT_NE(plat::mediaCommand("setaudio sound1 volume to 1001", nullptr), 0);
  EXPECT_EQ(plat::mediaCommand("setaudio sound1 volume to 100", nullptr), 0);
  EXPECT_EQ(plat::mediaCommand("play sound1", nullptr), 0);
  plat::mediaCommand("status sound1 mode", &reply);
  EXPECT_EQ(reply, "playing");
  const uint64_t start = plat::tickCount();
  while (reply == "playing" && plat::tickCount() - start < 5000) {
    plat::sleepMs(20);
    plat::mediaCommand("status sound1 mode", &reply);
  }
  EXPECT_EQ(reply, "stopped");
  EXPECT_GE(plat::tickCount() - start, 400u);
  EXPECT_EQ(plat::mediaCommand("close sound1", nullptr), 0);
  EXPECT_NE(plat::mediaCommand("status sound1 mode", &reply), 0);
  EXPECT_NE(plat::mediaCommand("open \"/nonexistent/x.oga\" type MPEGVideo alias sound2", nullptr), 0);
}

// Without a sound server the system has no sound: nothing loads or plays.
// Whether a library of the name is mapped into this process.
bool libraryMapped(const std::string& name) {
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return false;
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) found = std::strstr(line, name.c_str()) != nullptr;
  std::fclose(f);
  return found;
}

// The decoders' libraries are opened with the first file of their format
// (nothing else in this process loads them), and every call reaches them:
// the sine comes out whole, at its rate, channels and level.
TEST(QtDecoders, OggAndFlacDecodeThroughLibrariesOpenedAtTheFirstFile) {
  struct Case {
    const char* file;
    const char* library;
    AudioFormat format;
    int rate, channels, frames;
  };
  const Case cases[] = {
      {"sine440.ogg", "libvorbisfile.so", AudioOgg, 44100, 2, 4 * 44100},
      {"sine1000.flac", "libFLAC.so", AudioFlac, 22050, 1, 11025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(libraryMapped(c.library));
    AudioStream* s = openAudioFile(std::string(TALLBELL_AUDIO_FIXTURES) + "/" + c.file);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(libraryMapped(c.library));
    EXPECT_EQ(audioFormat(s), c.format);
    EXPECT_EQ(audioRate(s), c.rate);
    ASSERT_EQ(audioChannels(s), c.channels);
    std::vector<float> block(4096 * 2);
    int frames = 0, n = 0;
    float peak = 0;
    while ((n = readAudio(s, block.data(), 4096)) > 0) {
      frames += n;
      for (int i = 0; i < n * c.channels; ++i) peak = std::max(peak, std::fabs(block[i]));
    }
    closeAudio(s);
    EXPECT_NEAR(frames, c.frames, c.frames / 100);
    EXPECT_NEAR(peak, 0.5f, 0.05f);
  }
}

TEST(QtSound, WithoutASoundServerNothingPlays) {
  if (!std::getenv("TALLBELL_NO_SOUND_SERVER")) GTEST_SKIP() << "a sound server may be running";
  EXPECT_EQ(plat::initSound(), 0);
  EXPECT_EQ(plat::loadSoundImage(1, sineWave(48000, 440, 100)), 0);
  plat::playSound(1);
  EXPECT_EQ(plat::soundPlaying(1), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return qtb::runGui(argc, argv, [] {
    const int rc = RUN_ALL_TESTS();
    std::fflush(nullptr);
    _exit(rc);
  });
}
