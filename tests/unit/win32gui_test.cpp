// The Win32 backend's windows, controls, event loop and power switch, on
// real windows (under Wine in the cross build). The window tests need a
// display and skip without one; tests/wine runs them on a virtual display.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gui.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "tempfolder.h"
// The backend's own helpers: window handles behind numbers, the main thread.
#include "platform/win32/native.h"

#include <commctrl.h>  // after windows.h, which it relies on

namespace {

// Every event that arrives within ms of the last one (at most total ms in all).
std::vector<plat::Event> collectEvents(int ms, int total = 2000) {
  // The wait runs ms at a time and starts afresh after each event, so the loop ends at the first
  // quiet gap. With ms 0 it takes what is already queued and returns, which is how the tests clear
  // leftovers.
  std::vector<plat::Event> events;
  // The deadline is tested between events only, so a wait begun just before it can overrun total
  // by up to ms. It is what ends the loop when a repeating timer leaves no gap of ms.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(total);
  plat::Event ev{};
  while (GetTickCount64() < end && plat::waitEvent(ev, ms)) events.push_back(ev);
  return events;
}

// A negative control or detail matches anything. A negative detail, such as the -240 of a wheel
// turn, therefore cannot be counted on its own with this function.
int countOf(const std::vector<plat::Event>& events, int type, int control = -1, int detail = -1) {
  int n = 0;
  for (const plat::Event& e : events)
    if (e.type == type && (control < 0 || e.control == control) &&
        (detail < 0 || e.detail == detail))
      ++n;
  return n;
}

// The program's manifest asks for version 6 of the common controls; the
// tests get the same controls through an activation context made from it.
void useProgramManifest() {
  // dwFlags stays 0, so lpSource is read as the path of a manifest file. The context is activated
  // for the calling thread and is not deactivated again, so controls that thread creates later
  // resolve to the manifest's version.
  ACTCTXW context{};
  context.cbSize = sizeof context;
  const std::wstring manifest =
      win32::widen(std::string(TALLBELL_SOURCE_DIR) + "/src/platform/win32/tallbell.manifest");
  context.lpSource = manifest.c_str();
  HANDLE handle = CreateActCtxW(&context);
  ULONG_PTR cookie = 0;
  if (handle != INVALID_HANDLE_VALUE) ActivateActCtx(handle, &cookie);
}

// Fixture for the window tests. It prepares the platform once, skips where no window can be made,
// and starts each test with an empty event queue. Windows are known by number; those listed in
// windows_ are destroyed after the test, so a test that creates one without openWindow has to add
// or destroy it itself.
class Win32Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    // A function-local static is initialised once per process, so later tests skip this. The comma
    // operator fixes the order: the manifest's context is active before initPlatform runs, and the
    // thread running the first test is then marked as the main thread.
    static const int prepared =
        (useProgramManifest(), plat::initPlatform(), win32::markMainThread(), 1);
    (void)prepared;
    // NOTE: without a display Wine creates no top-level windows at all.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    // Skipping here returns from SetUp and the test body does not run. TearDown still does, which
    // is harmless because windows_ is empty.
    if (!probe) GTEST_SKIP() << "no display to create windows on";
    DestroyWindow(probe);
    // Drops events left over from the probe or an earlier test; several tests count events
    // exactly.
    collectEvents(0);
  }
  void TearDown() override {
    // Destroying the windows can queue events of its own, so the queue is drained after this loop
    // and not before it.
    for (int w : windows_) plat::destroyWindow(w);
    collectEvents(0);
  }
  // A window of the calling thread.
  // NOTE: Wine on a display without a window manager waits 2 s for every
  // titled window it unmaps; borderless windows go at once.
  int openWindow(int number, int style = plat::WinBorderless, int w = 300, int h = 200) {
    const plat::WindowDesc desc{number, style, 50, 50, w, h, "test " + std::to_string(number), 0};
    EXPECT_EQ(plat::createWindow(desc), 1);
    // Recorded even when creation failed, since EXPECT_EQ does not leave the function. Callers get
    // the number back either way.
    windows_.push_back(number);
    return number;
  }
  // Puts the loose arguments into a ControlDesc. tabs is the id of a tab control in the same
  // window and page the zero-based page the control belongs to; with tabs 0 the control sits
  // directly on the window. The tests expect 1 as the result on success.
  static int addControl(int window, int id, int kind, int x, int y, int w, int h,
                        const std::string& text = std::string(), int maxLength = 0, int tabs = 0,
                        int page = 0) {
    plat::ControlDesc c{};
    c.window = window;
    c.id = id;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.text = text;
    c.maxLength = maxLength;
    c.tabs = tabs;
    c.page = page;
    return plat::createControl(c);
  }
  // GetDlgItem looks among the direct children of the window only. The tests find controls in
  // frames and on tab pages this way too, so those must stay children of the window itself. The
  // result is null for an unknown id.
  static HWND control(int window, int id) { return GetDlgItem(win32::windowHandle(window), id); }
  std::vector<int> windows_;
};

TEST_F(Win32Gui, ListBoxKeepsItsLinesAndSelection) {
  const int w = openWindow(531);
  ASSERT_EQ(addControl(w, 7, plat::CtlList, 10, 10, 200, 100), 1);
  // The last line ends in a two-byte UTF-8 character, so reading it back below also checks the
  // conversion to and from the wide strings of the system.
  for (const char* line : {"1)  One", "2)  Two", "3)  Drei \xC3\xA4"}) plat::addListItem(w, 7, line);
  EXPECT_EQ(plat::listCount(w, 7), 3);
  EXPECT_EQ(plat::controlState(w, 7), -1) << "no line is selected at first";
  // Lines count from zero: state 2 selects the third line, and -1 stands for no selection, both
  // when read and when set.
  plat::setControlState(w, 7, 2);
  EXPECT_EQ(plat::controlState(w, 7), 2);
  EXPECT_EQ(plat::controlText(w, 7), "3)  Drei \xC3\xA4");
  EXPECT_EQ(plat::listItemText(w, 7, 1), "2)  Two");
  plat::setControlState(w, 7, -1);
  EXPECT_EQ(plat::controlState(w, 7), -1);
  EXPECT_EQ(plat::controlText(w, 7), "");
  // The user's choice of a line is a change of the control.
  SendMessageW(win32::windowHandle(w), WM_COMMAND, MAKEWPARAM(7, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(control(w, 7)));
  // Nothing has drained the queue since the window was opened, so a size of exactly 1 also shows
  // that filling the list and setting its selection from the program raised no event.
  const std::vector<plat::Event> events = collectEvents(50);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, plat::EventControl);
  EXPECT_EQ(events[0].control, 7);
  EXPECT_EQ(events[0].detail, plat::ControlChanged);
  plat::clearList(w, 7);
  EXPECT_EQ(plat::listCount(w, 7), 0);
}

// Answers the input box from another thread as a user would: the entry gets
// text, then OK or Cancel is pressed.
TEST_F(Win32Gui, InputBoxReturnsTheTypedText) {
  // confirm serves both as the choice of button and as the expected result: 1 for OK, 0 for
  // Cancel.
  for (const int confirm : {1, 0}) {
    // inputBox does not return until the box is answered, so the answer has to come from a second
    // thread.
    std::thread user([confirm] {
      // The box is found as soon as it exists; the user types once it shows
      // its first text (set while it initialises, which would overwrite
      // anything typed before).
      HWND box = nullptr;
      // Up to 500 tries 10 ms apart, about five seconds. box is set back to null after each failed
      // try, so a window that was found but not ready does not count as found.
      for (int i = 0; i < 500; ++i) {
        box = FindWindowW(L"#32770", L"Ask");
        wchar_t shown[16] = {};
        if (box && IsWindowVisible(box) && GetDlgItemTextW(box, 101, shown, 16) &&
            std::wstring(shown) == L"first")
          break;
        box = nullptr;
        Sleep(10);
      }
      if (!box) return;
      // This call returns after the entry has its text, while the button press is only posted. The
      // text is therefore in place when the box handles OK or Cancel.
      SetDlgItemTextW(box, 101, L"Typed \u00e9");
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(confirm ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    // A recognisable start value: after Cancel it must still be there, which shows that the
    // caller's string is left alone.
    std::string answer = "unchanged";
    const int r = plat::inputBox(0, "Ask", "Name:", "first", answer);
    user.join();
    EXPECT_EQ(r, confirm);
    EXPECT_EQ(answer, confirm ? "Typed \xC3\xA9" : "unchanged");
  }
}

TEST_F(Win32Gui, PostedEventArrivesWhileAMessageBoxIsOpen) {
  std::atomic<int> posted{0};
  std::thread helper([&posted] {
    HWND box = nullptr;
    for (int i = 0; i < 1000 && !box; ++i) {
      box = FindWindowW(nullptr, L"Posted while open");
      if (!box) Sleep(10);
    }
    if (!box) return;
    // The three numbers come back as detail, control and value. 0x10001 needs more than 16 bits
    // and would return as 1 if it were cut to a word; -42 checks that the sign survives.
    plat::postMainEvent(0x10001, 161, -42);
    posted = 1;
    // Queued behind the custom event, so the box's own loop sees that first.
    PostMessageW(box, WM_CLOSE, 0, 0);
  });
  plat::messageBox(0, plat::BoxInfo, plat::ButtonsOk, 0, "Posted while open", "A box");
  helper.join();
  ASSERT_EQ(posted, 1) << "the message box did not show";
  // By now the box's own message loop has run and ended. The event was posted during that loop, so
  // it arrives here only if the backend kept it for the program's loop.
  plat::Event ev{};
  ASSERT_EQ(plat::waitEvent(ev, 1000), 1) << "the event was lost in the box's loop";
  EXPECT_EQ(ev.type, plat::EventCustom);
  EXPECT_EQ(ev.detail, 0x10001);
  EXPECT_EQ(ev.control, 161);
  EXPECT_EQ(ev.value, -42);
}

TEST_F(Win32Gui, MessagesBecomeEvents) {
  const int w = openWindow(9101);
  plat::showWindow(w, 1, 0);
  collectEvents(50);
  HWND hwnd = win32::windowHandle(w);
  // Wheel messages carry screen coordinates, button messages client coordinates. The point is
  // converted for sending, and the event is expected to hold the client position 20, 30 again.
  // With the borderless window at 50, 50 the message carries 70, 80.
  POINT wheelAt{20, 30};
  ClientToScreen(hwnd, &wheelAt);
  // Each row is a message to post and the event expected from it. The wheel distance travels as an
  // unsigned word: -240 becomes 0xFF10 and must be sign-extended back to -240, two notches of 120.
  // For menu commands and tray messages the id in wParam becomes the control.
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int type, control, detail, x, y;
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9), plat::EventLeftDown, 0, 0, 7, 9},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 10), plat::EventLeftDouble, 0, 0, 8, 10},
      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2), plat::EventRightDown, 0, 0, 1, 2},
      {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(3, 4), plat::EventMiddleDown, 0, 0, 3, 4},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(wheelAt.x, wheelAt.y),
       plat::EventWheel, 0, -240, 20, 30},
      {WM_CLOSE, 0, 0, plat::EventClose, 0, 0, 0, 0},
      {WM_COMMAND, MAKEWPARAM(57, 0), 0, plat::EventMenu, 57, 0, 0, 0},
      {win32::trayMessage, 207, WM_RBUTTONDOWN, plat::EventTray, 207, plat::TrayRightDown, 0, 0},
      {win32::trayMessage, 207, WM_LBUTTONDBLCLK, plat::EventTray, 207, plat::TrayLeftDouble, 0, 0},
      {WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600), plat::EventDisplayChanged, 0, 0, 0, 0},
  };
  // One message is posted and one event taken per row, so a message that raised an extra event
  // would upset the row after it.
  for (const Case& c : cases) {
    PostMessageW(hwnd, c.message, c.wParam, c.lParam);
    plat::Event ev{};
    ASSERT_EQ(plat::waitEvent(ev, 1000), 1) << "message " << c.message;
    EXPECT_EQ(ev.type, c.type) << "message " << c.message;
    EXPECT_EQ(ev.window, w);
    EXPECT_EQ(ev.control, c.control) << "message " << c.message;
    EXPECT_EQ(ev.detail, c.detail) << "message " << c.message;
    EXPECT_EQ(ev.x, c.x) << "message " << c.message;
    EXPECT_EQ(ev.y, c.y) << "message " << c.message;
  }
  EXPECT_EQ(plat::windowExists(w), 1) << "a close request leaves the window to the program";
}

TEST_F(Win32Gui, WindowTimerRepeatsUntilStopped) {
  const int w = openWindow(9102);
  plat::startWindowTimer(w, 5, 30);
  // Ticks come about every 30 ms, so the 300 ms gap does not occur and the limit of 400 ms ends
  // the collection. That leaves room for some 13 ticks; asking for 2 tolerates a slow machine.
  std::vector<plat::Event> events = collectEvents(300, 400);
  EXPECT_GE(countOf(events, plat::EventTimer, 5), 2);
  plat::stopWindowTimer(w, 5);
  // Ticks queued before the stop may still be waiting. They are discarded first, so the next 150
  // ms, five intervals long, show only whether new ones are made.
  collectEvents(0);
  EXPECT_EQ(countOf(collectEvents(150, 300), plat::EventTimer), 0);
}

TEST_F(Win32Gui, ProgramTextRaisesNoEventTypingDoes) {
  const int w = openWindow(9103);
  ASSERT_EQ(addControl(w, 10, plat::CtlDigitEntry, 10, 10, 80, 20, "0", 3), 1);
  HWND entry = control(w, 10);
  plat::setControlText(w, 10, "12");
  EXPECT_EQ(countOf(collectEvents(50), plat::EventControl), 0);
  EXPECT_EQ(plat::controlText(w, 10), "12");

  // From another thread the text is set through the window's own thread,
  // which must be pumping meanwhile.
  std::thread other([w] { plat::setControlText(w, 10, "45"); });
  std::vector<plat::Event> events = collectEvents(100);
  other.join();
  events = collectEvents(50);
  EXPECT_EQ(countOf(events, plat::EventControl), 0);
  EXPECT_EQ(plat::controlText(w, 10), "45");

  // Typed characters: a digit changes the text, a letter and a character
  // beyond the limit do not.
  SendMessageW(entry, EM_SETSEL, 2, 2);
  // The text is "45" with the caret at its end and the limit is 3. 7 makes it "457", x is refused
  // as a letter, and 8 would be a fourth character. One change event is therefore expected for
  // three key characters.
  for (wchar_t c : {L'7', L'x', L'8'}) PostMessageW(entry, WM_CHAR, c, 1);
  events = collectEvents(100);
  EXPECT_EQ(countOf(events, plat::EventControl, 10, plat::ControlChanged), 1);
  EXPECT_EQ(plat::controlText(w, 10), "457");
  plat::setControlText(w, 10, "12345");
  EXPECT_EQ(plat::controlText(w, 10), "12345") << "the limit is the user's, not the program's";

  // Pasted text goes in only when it is digits through and through.
  auto paste = [w, entry](const wchar_t* text) {
    // ASSERT_TRUE returns from the lambda only; the test goes on to the checks after the call.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The terminating zero is counted, as CF_UNICODETEXT requires: "42" takes 3 characters, 6
    // bytes.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(data), text, bytes);
    GlobalUnlock(data);
    // Once the clipboard has accepted the memory it belongs to the system, so it is not freed
    // here. The clipboard also requires it to be allocated as movable.
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    // Emptied first, so whatever the entry holds afterwards came from the paste.
    plat::setControlText(w, 10, "");
    SendMessageW(entry, WM_PASTE, 0, 0);
  };
  // The whole text is refused; the digits are not picked out of it, which would give "42".
  paste(L"4a2");
  EXPECT_EQ(plat::controlText(w, 10), "");
  paste(L"42");
  EXPECT_EQ(plat::controlText(w, 10), "42");

  // Cue texts need version 6 of the common controls.
  plat::setCueText(w, 10, "hint");
  wchar_t cue[16] = {};
  SendMessageW(entry, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 16);
  EXPECT_STREQ(cue, L"hint");
}

TEST_F(Win32Gui, FocusChangesRaiseBlurThenFocus) {
  const int w = openWindow(9104);
  plat::showWindow(w, 1, 0);
  ASSERT_EQ(addControl(w, 11, plat::CtlEntry, 10, 10, 80, 20), 1);
  ASSERT_EQ(addControl(w, 12, plat::CtlEntry, 10, 40, 80, 20), 1);
  ASSERT_EQ(addControl(w, 13, plat::CtlButton, 10, 70, 80, 20, "OK"), 1);
  collectEvents(50);
  // The steps depend on each other, as each starts from the focus the one before left behind.
  // Target 0 takes the focus away from the controls. Moving from button 13 back to entry 11 gives
  // a focus event alone, because the button is silent on leaving too.
  struct Step {
    int target;
    std::vector<std::pair<int, int>> expected;  // control, ControlEvent
  } steps[] = {
      {11, {{11, plat::ControlFocus}}}, {12, {{11, plat::ControlBlur}, {12, plat::ControlFocus}}},
      {13, {{12, plat::ControlBlur}}},  // buttons take the focus silently
      {11, {{11, plat::ControlFocus}}}, {0, {{11, plat::ControlBlur}}},
  };
  for (const Step& s : steps) {
    plat::setFocus(w, s.target);
    std::vector<std::pair<int, int>> got;
    // Other kinds of events are passed over, but the order of the control events is kept, so a
    // focus reported ahead of the blur fails the comparison.
    for (const plat::Event& e : collectEvents(50))
      if (e.type == plat::EventControl) got.emplace_back(e.control, e.detail);
    EXPECT_EQ(got, s.expected) << "focus to " << s.target;
    EXPECT_EQ(plat::focusedControl(w), s.target);
  }
}

TEST_F(Win32Gui, ShortcutsTakeTheirKeysOnly) {
  const int w = openWindow(9105);
  plat::showWindow(w, 1, 0);
  ASSERT_EQ(addControl(w, 10, plat::CtlEntry, 10, 10, 80, 20), 1);
  // The last argument is the id that comes back as the control of a menu event, the same way a
  // chosen menu entry is reported.
  plat::addShortcut(w, plat::KeyReturn, 0, 19);
  plat::addShortcut(w, 'A', plat::ModCtrl, 1);
  plat::addShortcut(w, plat::KeySpace, plat::ModAlt, 16);
  plat::setFocus(w, 10);
  collectEvents(50);
  HWND entry = control(w, 10);
  BYTE keys[256];
  // Posted key messages do not alter the key state a thread sees. The state is saved here so that
  // Ctrl can be set in a copy and taken out again.
  GetKeyboardState(keys);
  // The 1 in the low word is the repeat count. flags adds bit 30 for a key that was already down,
  // or bit 29 for Alt being held.
  auto press = [entry](UINT message, WPARAM key, LPARAM flags) {
    PostMessageW(entry, message, key, 1 | flags);
  };
  // Each call drains the queue, so a result covers just the keys pressed since the call before.
  auto menuIds = [] {
    std::vector<int> ids;
    for (const plat::Event& e : collectEvents(50))
      if (e.type == plat::EventMenu) ids.push_back(e.control);
    return ids;
  };

  press(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(menuIds(), std::vector<int>{19});
  // A held key repeats; the shortcut fires once.
  press(WM_KEYDOWN, VK_RETURN, 1 << 30);
  EXPECT_EQ(menuIds(), std::vector<int>{});

  BYTE withCtrl[256];
  std::copy(keys, keys + 256, withCtrl);
  // The high bit of a key's byte means that the key is down.
  withCtrl[VK_CONTROL] = 0x80;
  SetKeyboardState(withCtrl);
  press(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(menuIds(), std::vector<int>{1});
  // Ctrl has to be released again here, or the plain A further down would be taken as the shortcut
  // with id 1.
  SetKeyboardState(keys);
  EXPECT_EQ(plat::controlText(w, 10), "") << "a taken key types nothing";

  press(WM_SYSKEYDOWN, VK_SPACE, 1 << 29);
  EXPECT_EQ(menuIds(), std::vector<int>{16});

  // Without Ctrl, A is no shortcut and reaches the entry.
  press(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(menuIds(), std::vector<int>{});
  // The same key that fired id 1 with Ctrl is now typed into the entry, so the modifiers must
  // match and not only the key.
  EXPECT_EQ(plat::controlText(w, 10), "a");

  // Alt and a button's mnemonic letter click it, unless a shortcut takes the key.
  ASSERT_EQ(addControl(w, 11, plat::CtlCheckBox, 10, 40, 80, 20, "&Start"), 1);
  collectEvents(50);
  press(WM_SYSKEYDOWN, 'S', 1 << 29);
  const std::vector<plat::Event> clicked = collectEvents(50);
  EXPECT_EQ(countOf(clicked, plat::EventControl, 11, plat::ControlClicked), 1);
  EXPECT_EQ(plat::controlState(w, 11), 1);

  // Return fired id 19 earlier in this test; the same key must now raise no menu event.
  plat::removeShortcuts(w);
  press(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(menuIds(), std::vector<int>{});
}

TEST_F(Win32Gui, TogglesFlipAndOptionsShareTheirFrame) {
  const int w = openWindow(9106);
  plat::showWindow(w, 1, 0);
  ASSERT_EQ(addControl(w, 20, plat::CtlToggleButton, 200, 10, 80, 24, "Start"), 1);
  ASSERT_EQ(addControl(w, 30, plat::CtlFrame, 0, 0, 150, 100, "Group"), 1);
  ASSERT_EQ(addControl(w, 31, plat::CtlOption, 10, 20, 100, 20, "one"), 1);
  // Created between the two options of the frame on purpose of the check: grouping by order of
  // creation alone would mix it in. Position decides instead. The frame covers 150 by 100 from the
  // corner, options 31 and 32 start at x 10 inside it, and this one starts at x 200.
  ASSERT_EQ(addControl(w, 33, plat::CtlOption, 200, 50, 80, 20, "outside"), 1);
  ASSERT_EQ(addControl(w, 32, plat::CtlOption, 10, 50, 100, 20, "two"), 1);
  collectEvents(50);

  // BM_CLICK is sent, not posted, so the new state can be read on the next line, before any event
  // is collected.
  SendMessageW(control(w, 20), BM_CLICK, 0, 0);
  EXPECT_EQ(plat::controlState(w, 20), 1);
  EXPECT_EQ(countOf(collectEvents(50), plat::EventControl, 20, plat::ControlClicked), 1);
  SendMessageW(control(w, 20), BM_CLICK, 0, 0);
  EXPECT_EQ(plat::controlState(w, 20), 0);
  collectEvents(50);

  // Set by the program, so it adds no click: the count below is 2, one each for options 31 and 32.
  // Selecting 32 must clear 31 but leave this one set.
  plat::setControlState(w, 33, 1);
  SendMessageW(control(w, 31), BM_CLICK, 0, 0);
  SendMessageW(control(w, 32), BM_CLICK, 0, 0);
  EXPECT_EQ(countOf(collectEvents(50), plat::EventControl, -1, plat::ControlClicked), 2);
  EXPECT_EQ(plat::controlState(w, 31), 0);
  EXPECT_EQ(plat::controlState(w, 32), 1);
  EXPECT_EQ(plat::controlState(w, 33), 1) << "an option outside the frame is another group";
}

TEST_F(Win32Gui, TabPagesShowTheirControls) {
  const int w = openWindow(9107, plat::WinBorderless, 320, 240);
  plat::showWindow(w, 1, 0);
  ASSERT_EQ(addControl(w, 40, plat::CtlTabs, 0, 0, 300, 200), 1);
  ASSERT_EQ(addControl(w, 41, plat::CtlLabel, 5, 5, 60, 20, "first", 0, 40, 0), 1);
  ASSERT_EQ(addControl(w, 42, plat::CtlLabel, 5, 5, 60, 20, "second", 0, 40, 1), 1);
  // The pages get their names after their controls: the row of tabs that
  // comes with the first name moves the page area down.
  plat::addListItem(w, 40, "One");
  plat::addListItem(w, 40, "Two");
  HWND first = control(w, 41), second = control(w, 42);
  EXPECT_EQ(plat::listCount(w, 40), 2);
  EXPECT_EQ(plat::listItemText(w, 40, 1), "Two");
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_FALSE(IsWindowVisible(second));
  // Page coordinates start inside the tab control's page area.
  RECT r;
  // The rectangle comes in screen coordinates, and mapping it as two points makes it relative to
  // the window. The label was placed at 5, 5 on its page, so a left edge beyond 5 and a top beyond
  // 15 show the page's own offset was added.
  GetWindowRect(first, &r);
  MapWindowPoints(nullptr, win32::windowHandle(w), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_GT(r.left, 5);
  EXPECT_GT(r.top, 5 + 10) << "below the row of tabs";

  plat::setControlState(w, 40, 1);
  EXPECT_EQ(plat::controlState(w, 40), 1);
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_TRUE(IsWindowVisible(second));
  // A control the program hid stays hidden when its page comes back.
  plat::showControl(w, 42, 0);
  // Page 0 and back to page 1: the label's hidden state must be remembered apart from the hiding
  // that comes with a change of page.
  plat::setControlState(w, 40, 0);
  plat::setControlState(w, 40, 1);
  EXPECT_FALSE(IsWindowVisible(second));
}

TEST_F(Win32Gui, ClientAreaSizesAndLimits) {
  // INT32_MIN for x and y asks for a centred window, as the checks on the outer rectangle show.
  // The size 355 by 288 is that of the client area, without frame and title.
  const plat::WindowDesc desc{
      9108, plat::WinTitled | plat::WinResizable, INT32_MIN, INT32_MIN, 355, 288, "sized", 0};
  ASSERT_EQ(plat::createWindow(desc), 1);
  // The window was not made through openWindow, so it is listed by hand for TearDown.
  windows_.push_back(9108);
  HWND hwnd = win32::windowHandle(9108);
  RECT client, outer;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 355);
  EXPECT_EQ(client.bottom, 288);
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

  // The second argument tells a menu bar, 0, from a menu that drops down or pops up, 1.
  ASSERT_EQ(plat::createMenu(9800, 0), 1);
  ASSERT_EQ(plat::createMenu(9801, 1), 1);
  plat::appendMenuEntry(9801, 46, plat::MenuText, "Entry", plat::MenuEnabled);
  plat::appendSubmenu(9800, 9801, "Menu");
  plat::attachMenuBar(9108, 9800);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 355);
  EXPECT_EQ(client.bottom, 288) << "the menu bar grows the window, not the client area";
  EXPECT_GT(plat::menuBarHeight(9108), 0);

  // The arguments are least width and height, then greatest width and height, in client size. A
  // greatest width of 0 sets no limit, while equal heights of 288 fix the height, so the later
  // resize to 400 by 288 is allowed.
  plat::setSizeLimits(9108, 355, 288, 0, 288);
  MINMAXINFO info{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT limit{0, 0, 355, 288};
  // The system's limits are for the outer window. TRUE adds the menu bar to the frame, so the
  // expected values need the bar attached above.
  AdjustWindowRectEx(&limit, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  EXPECT_EQ(info.ptMinTrackSize.x, limit.right - limit.left);
  EXPECT_EQ(info.ptMinTrackSize.y, limit.bottom - limit.top);
  EXPECT_EQ(info.ptMaxTrackSize.y, limit.bottom - limit.top);

  plat::resizeWindow(9108, 400, 288);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 288);
}

TEST_F(Win32Gui, OtherThreadsWorkThroughTheOwner) {
  std::mutex m;
  // Guarded by m while the owner thread runs. It is read without the lock only after the join.
  std::vector<plat::Event> seen;
  // ready is 0 until the owner has tried to create its window, then 1 on success or -1 on failure,
  // so the wait below ends in both cases.
  std::atomic<int> ready{0}, stop{0};
  std::atomic<DWORD> ownerThread{0};
  std::thread owner([&] {
    ownerThread = GetCurrentThreadId();
    const plat::WindowDesc desc{9109, plat::WinBorderless, 50, 50, 200, 100, "owned elsewhere", 0};
    ready = plat::createWindow(desc) ? 1 : -1;
    // The short waits let the loop notice stop within about 20 ms. This loop also has to keep
    // pumping, because calls from the test's thread are carried out by the window's thread.
    while (!stop) {
      plat::Event ev{};
      if (plat::waitEvent(ev, 20)) {
        std::lock_guard<std::mutex> g(m);
        seen.push_back(ev);
      }
    }
    // Win32 lets only the creating thread destroy a window, so this happens here and the number is
    // not put in windows_.
    plat::destroyWindow(9109);
  });
  while (!ready) Sleep(5);
  ASSERT_EQ(ready, 1);
  ASSERT_EQ(addControl(9109, 10, plat::CtlEntry, 10, 10, 80, 20, "x"), 1);
  EXPECT_EQ(GetWindowThreadProcessId(control(9109, 10), nullptr), ownerThread.load())
      << "the control belongs to its window's thread";
  plat::showWindow(9109, 1, 0);
  plat::setFocus(9109, 10);
  EXPECT_EQ(plat::focusedControl(9109), 10);
  plat::startWindowTimer(9109, 3, 20);
  Sleep(200);
  plat::stopWindowTimer(9109, 3);
  stop = 1;
  owner.join();
  EXPECT_EQ(countOf(seen, plat::EventControl, 10, plat::ControlFocus), 1);
  EXPECT_GE(countOf(seen, plat::EventTimer, 3), 1);
  EXPECT_EQ(countOf(collectEvents(30), plat::EventTimer), 0) << "none come to the caller's loop";
}

TEST_F(Win32Gui, MenusChangeInPlaceAndPopupChoicesComeAsMenuEvents) {
  const int w = openWindow(9110, plat::WinTitled);
  ASSERT_EQ(plat::createMenu(9810, 0), 1);
  ASSERT_EQ(plat::createMenu(9811, 1), 1);
  plat::appendMenuEntry(9811, 46, plat::MenuText, "First", plat::MenuEnabled);
  plat::appendMenuEntry(9811, 70, plat::MenuSeparator, std::string(), plat::MenuEnabled);
  plat::appendMenuEntry(9811, 57, plat::MenuText, "Save\tCtrl+S", plat::MenuGreyed);
  plat::appendSubmenu(9810, 9811, "File");
  plat::attachMenuBar(w, 9810);
  // The handle is fetched once and used for all later checks, so changes must reach this very
  // menu; a rebuilt replacement would not show up in it.
  HMENU file = GetSubMenu(GetMenu(win32::windowHandle(w)), 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  // Reads an entry's text and state from the system's menu. FALSE makes the lookup go by command
  // id, not by position, so removing other entries does not disturb it.
  auto entry = [file](int id, std::wstring& text) {
    wchar_t buffer[64] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_STATE;
    item.dwTypeData = buffer;
    item.cch = 64;
    GetMenuItemInfoW(file, static_cast<UINT>(id), FALSE, &item);
    text = buffer;
    return item.fState;
  };
  std::wstring text;
  EXPECT_TRUE(entry(57, text) & MFS_GRAYED);
  EXPECT_EQ(text, L"Save\tCtrl+S");
  plat::checkMenuEntry(9811, 46, 1);
  plat::updateMenuEntry(9811, 46, "Renamed", plat::MenuGreyed);
  const UINT state = entry(46, text);
  EXPECT_EQ(text, L"Renamed");
  EXPECT_TRUE(state & MFS_GRAYED);
  EXPECT_TRUE(state & MFS_CHECKED) << "an update keeps the tick";
  plat::removeMenuEntry(9811, 57);
  plat::removeMenuEntry(9811, 99);  // missing: nothing happens
  EXPECT_EQ(GetMenuItemCount(file), 2);

  // The user picks the first entry of a popup with the keyboard.
  ASSERT_EQ(plat::createMenu(9812, 1), 1);
  plat::appendMenuEntry(9812, 84, plat::MenuText, "Quick timer", plat::MenuEnabled);
  plat::appendMenuEntry(9812, 108, plat::MenuText, "Exit", plat::MenuEnabled);
  plat::showWindow(w, 1, 0);
  // popupMenu keeps its caller until the menu closes, so the keys are posted from another thread,
  // once a visible window of the system's menu class #32768 exists.
  std::thread user([] {
    HWND menu = nullptr;
    for (int i = 0; i < 500 && !menu; ++i) {
      menu = FindWindowW(L"#32768", nullptr);
      if (!menu || !IsWindowVisible(menu)) {
        menu = nullptr;
        Sleep(10);
      }
    }
    if (!menu) return;
    // Down moves to the first entry, as nothing is selected when the menu opens, and Return picks
    // it. That is id 84; the choice is then collected as an ordinary event after popupMenu has
    // returned.
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  });
  plat::popupMenu(9812, w, 100, 100);
  user.join();
  std::vector<int> ids;
  for (const plat::Event& e : collectEvents(100))
    if (e.type == plat::EventMenu && e.window == w) ids.push_back(e.control);
  EXPECT_EQ(ids, std::vector<int>{84});
}

TEST_F(Win32Gui, SystemDragReturnsAfterTheRelease) {
  const int w = openWindow(9111, plat::WinBorderless, 100, 100);
  plat::moveWindow(w, 200, 200);
  plat::showWindow(w, 1, 0);
  collectEvents(50);
  // Absolute mouse input runs from 0 to 65535 across the primary screen, not in pixels. On a
  // screen 1024 wide, x 250 becomes 250 * 65535 / 1023 = 16015.
  auto mouse = [](DWORD flags, int x, int y) {
    const int sw = GetSystemMetrics(SM_CXSCREEN) - 1, sh = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x * 65535 / sw;
    input.mi.dy = y * 65535 / sh;
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
  };
  mouse(0, 250, 250);
  mouse(MOUSEEVENTF_LEFTDOWN, 250, 250);
  plat::Event ev{};
  int pressed = 0;
  // Moves and other events may come ahead of the press, so up to 20 waits are made until the left
  // button event of this window turns up.
  for (int i = 0; i < 20 && !pressed; ++i)
    pressed = plat::waitEvent(ev, 100) && ev.type == plat::EventLeftDown && ev.window == w;
  ASSERT_TRUE(pressed) << "the press did not reach the window";
  EXPECT_EQ(ev.x, 50);
  EXPECT_EQ(ev.y, 50);
  std::atomic<int> released{0};
  std::thread user([&mouse, &released] {
    Sleep(100);
    mouse(0, 270, 260);
    Sleep(100);
    mouse(0, 280, 290);
    Sleep(100);
    // Set before the button goes up. A drag that returns because of the release is then certain to
    // find 1 here, and one that ended early finds 0.
    released = 1;
    mouse(MOUSEEVENTF_LEFTUP, 280, 290);
  });
  plat::beginSystemDrag(w);
  // Copied before the join: once the thread has finished, released is 1 whatever the drag did.
  const int afterRelease = released;
  user.join();
  EXPECT_EQ(afterRelease, 1) << "the drag ended before the button was released";
  plat::Rect r{};
  ASSERT_EQ(plat::windowRect(w, r), 1);
  // The pointer went from 250, 250 to 280, 290, so the window moves by 30 and 40, from 200, 200 to
  // 230, 240.
  EXPECT_EQ(r.left, 230);
  EXPECT_EQ(r.top, 240);
}

TEST_F(Win32Gui, TrayIconLivesFromAddToRemove) {
  const int w = openWindow(9112);
  if (!plat::addTrayIcon(w, 9207, 7)) GTEST_SKIP() << "no notification area";
  EXPECT_EQ(plat::trayIconExists(9207), 1);
  plat::setTrayTooltip(9207, std::string(100, 'x'));  // longer than the field: cut
  plat::setTrayImage(9207, 5);
  EXPECT_EQ(plat::showTrayBalloon(9207, "Title", "Text", plat::BalloonWarning, 1), 1);
  plat::removeTrayIcon(9207);
  EXPECT_EQ(plat::trayIconExists(9207), 0);
  EXPECT_EQ(plat::showTrayBalloon(9207, "Title", "Text", plat::BalloonInfo, 0), 0);
}

TEST(Win32Shell, ProgramsDocumentsAndShortcuts) {
  TempFolder temp;
  EXPECT_EQ(plat::runProgram("cmd.exe /c exit 0", temp.folder()), 1);
  EXPECT_EQ(plat::runProgram("\"" + temp.folder() + "missing.exe\" -x", temp.folder()), 0);
  EXPECT_EQ(plat::openDocument(temp.folder() + "missing.txt", std::string(), temp.folder()), 0);
  plat::ShortcutSpec link{};
  link.target = "C:\\windows\\notepad.exe";
  link.linkFile = temp.folder() + "Tallbell.lnk";
  link.workingFolder = temp.folder();
  link.arguments = "-Portable";
  link.description = "Tallbell";
  EXPECT_EQ(plat::writeShortcut(link), 1);
  std::ifstream in(link.linkFile, std::ios::binary);
  char header[4] = {};
  in.read(header, 4);
  EXPECT_EQ(header[0], 0x4C) << "a shell link file starts with its header size, 0x4C";
}

// The power calls never reach the system while the test switch is on.
TEST(Win32Power, TestSwitchLogsInsteadOfActing) {
  TempFolder temp;
  const std::string log = temp.folder() + "power.log";
  // Naming a log file in this variable is the switch: the power calls then write a line to it and
  // report success.
  SetEnvironmentVariableW(L"TALLBELL_POWER_LOG", win32::widen(log).c_str());
  plat::enableShutdownPrivilege();
  EXPECT_EQ(plat::suspendSystem(0), 1);
  EXPECT_EQ(plat::suspendSystem(1), 1);
  EXPECT_EQ(plat::shutDownSystem(), 1);
  // With this set as well, the calls return 0 and log a refusal in place of the action.
  SetEnvironmentVariableW(L"TALLBELL_POWER_REFUSE", L"1");
  EXPECT_EQ(plat::suspendSystem(0), 0);
  EXPECT_EQ(plat::shutDownSystem(), 0);
  // A null value removes a variable. Both are cleared so that the switch does not stay on for the
  // rest of the process.
  SetEnvironmentVariableW(L"TALLBELL_POWER_REFUSE", nullptr);
  SetEnvironmentVariableW(L"TALLBELL_POWER_LOG", nullptr);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "privilege shutdown\npower standby\npower hibernate\npower shutdown\n"
            "power refused\npower refused\n");
}

TEST(Win32Power, WakeTimerFiresAtItsLocalTime) {
  plat::WakeTimer* t = plat::createWakeTimer("Tallbell test wake timer");
  ASSERT_NE(t, nullptr);
  // Two seconds from now, on a whole second.
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME f;
  SystemTimeToFileTime(&now, &f);
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  // File times count in units of 100 ns, so 20000000 is two seconds. Adding to the 64-bit value
  // carries into minutes, hours and days, which adding to the seconds field would not.
  u.QuadPart += 20000000ULL;
  f.dwLowDateTime = u.LowPart;
  f.dwHighDateTime = u.HighPart;
  SYSTEMTIME due;
  FileTimeToSystemTime(&f, &due);
  // The milliseconds are dropped, so the timer is due between one and two seconds from now. At
  // 12:00:00.900 it is set for 12:00:02, 1.1 s away, still well beyond the 200 ms wait below.
  const plat::LocalTime when{due.wYear,   due.wMonth,  due.wDay, due.wHour,
                             due.wMinute, due.wSecond, 0};
  const int armed = plat::setWakeTimer(t, when);
  ASSERT_NE(armed, 0);
  EXPECT_EQ(plat::waitWakeTimer(t, 200), 0) << "not before its time";
  plat::Signal* s = plat::createSignal();
  plat::setSignal(s);
  EXPECT_EQ(plat::waitWakeTimerOrSignal(t, s, -1), 0) << "the set signal ends the wait";
  // The signal stays set until it is reset. Without this the next wait would end at once with 0
  // and not reach the timer.
  plat::resetSignal(s);
  EXPECT_EQ(plat::waitWakeTimerOrSignal(t, s, 3000), 1);
  plat::destroySignal(s);
  plat::closeWakeTimer(t);
}

}  // namespace

#endif  // _WIN32
