// The user's input from the driver. Each piece waits in the queue of the
// thread that owns the window and takes effect when that thread takes it, so
// the program has handled everything before it (a focus event, say) first.
// Input for a hidden or disabled window is lost, as a user cannot reach it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "base/text.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/headless/objects.h"

namespace headless {

namespace {

// The event starts out zeroed, so the fields a caller doesn't set, such as control, detail, x and
// y, read as 0.
plat::Event windowEvent(int type, int window) {
  plat::Event ev{};
  ev.type = type;
  ev.window = window;
  return ev;
}

// The window the input is for, if a user can reach it now.
Window* reachableLocked(int window) {
  // The queued steps below call this again when they run, because the window may have been closed,
  // hidden or disabled since the input was queued. A null result makes the step end without doing
  // anything.
  Window* w = findWindowLocked(window);
  return w && w->visible && w->enabled ? w : nullptr;
}

// Mouse input passes through a click-through window.
Window* pointableLocked(int window) {
  // Keys, typing and closing use reachableLocked instead, so click-through stops the pointer but
  // not the keyboard.
  Window* w = reachableLocked(window);
  return w && !(w->style & plat::WinClickThrough) ? w : nullptr;
}

// The user functions that take a window return such a text on failure. An empty text means the
// input was queued, not that it had an effect.
std::string noWindow(int window) { return "no window " + std::to_string(window); }

std::string noControl(int window, int control) {
  return "no control " + std::to_string(control) + " in window " + std::to_string(window);
}

// The characters of a UTF-8 text, one text each.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    // Starting one past i guarantees progress even on a stray continuation byte. Bytes of the form
    // 10xxxxxx belong to the character before them: for "é" (C3 A9), j moves from 1 to 2 and both
    // bytes form one piece.
    size_t j = i + 1;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// Controls that take the focus when clicked: everything but the static ones.
bool takesFocus(int kind) {
  return kind != plat::CtlLabel && kind != plat::CtlFrame && kind != plat::CtlImage;
}

// Labels and images click only when flagged clickable. userKey uses this test too, but leaves
// those two kinds out even when they are flagged.
bool raisesClick(const Control& c) {
  switch (c.kind) {
    case plat::CtlButton:
    case plat::CtlToggleButton:
    case plat::CtlOption:
    case plat::CtlCheckBox:
    case plat::CtlImageButton:
    case plat::CtlImageToggle:
      return true;
    case plat::CtlLabel:
    case plat::CtlImage:
      return (c.flags & plat::CtlClickable) != 0;
    default:
      return false;
  }
}

const char* kindWord(int kind) {
  // Indexed by kind minus CtlLabel, so the words must stay in the order of the kind constants from
  // CtlLabel to CtlList. A new kind within that range needs its word at the same position.
  static const char* const words[] = {
      "label", "entry",  "digits", "button",      "toggle",      "option", "check",   "dropdown",
      "spin",  "slider", "tabs",   "imagebutton", "imagetoggle", "frame",  "textbox", "image",
      "list"};
  return kind >= plat::CtlLabel && kind <= plat::CtlList ? words[kind - plat::CtlLabel]
                                                         : "unknown";
}

}  // namespace

// Returns 1 when a key was recognised, else 0. Case does not matter: "Ctrl+Shift+s" gives key 'S'
// with ModCtrl and ModShift. After a failure, modifiers may still hold those read before the bad
// part, so callers must check the result first.
int parseKeyCombo(const std::string& combo, int& key, int& modifiers) {
  key = 0;
  modifiers = 0;
  std::string rest = lowerAscii(combo);
  for (;;) {
    const size_t plus = rest.find('+');
    // A plus at the very end is not a separator. "ctrl+" therefore stays whole, matches no key
    // name below and is refused, while a leading plus gives an empty modifier name and fails at
    // once.
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string mod = rest.substr(0, plus);
    if (mod == "ctrl")
      modifiers |= plat::ModCtrl;
    else if (mod == "alt")
      modifiers |= plat::ModAlt;
    else if (mod == "shift")
      modifiers |= plat::ModShift;
    else
      return 0;
    rest = rest.substr(plus + 1);
  }
  static const struct {
    const char* name;
    int key;
  } named[] = {{"return", plat::KeyReturn},   {"enter", plat::KeyReturn},
               {"escape", plat::KeyEscape},   {"esc", plat::KeyEscape},
               {"space", plat::KeySpace},     {"tab", plat::KeyTab},
               {"apps", plat::KeyContextMenu}};
  for (const auto& n : named)
    if (rest == n.name) key = n.key;
  // Letters are turned into their upper-case code, which is also the form mnemonicOf returns, so
  // userKey can compare the two directly. Digits sort below 'a' in ASCII and keep their own code.
  if (!key && rest.size() == 1 &&
      ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= '0' && rest[0] <= '9')))
    key = rest[0] >= 'a' ? rest[0] - 'a' + 'A' : rest[0];
  if (!key && rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'f') {
    // atoi ignores trailing characters and leading zeros, so the number is written back and
    // compared: "f1x" and "f05" are refused, while "f12" gives KeyF1 + 11. This relies on the
    // function key codes being consecutive.
    const int n = std::atoi(rest.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == rest.substr(1)) key = plat::KeyF1 + n - 1;
  }
  return key ? 1 : 0;
}

// The smallest frame of the same page that holds the control, or 0.
int enclosingFrameLocked(const Window& w, const Control& c) {
  // 0 doubles as "no frame yet", which lets the first frame that fits be taken whatever its area.
  // Between frames of equal area the one met first stays.
  int best = 0;
  long bestArea = 0;
  for (const auto& [id, f] : w.controls) {
    if (f.kind != plat::CtlFrame || f.tabs != c.tabs || f.page != c.page) continue;
    // The control must lie wholly inside, but shared edges count as inside: x 10 and width 80 fit
    // a frame with x 10 and width 80, as 90 is not greater than 90.
    if (c.x < f.x || c.y < f.y || c.x + c.width > f.x + f.width || c.y + c.height > f.y + f.height)
      continue;
    // One factor is widened before multiplying, so the product is computed as a long rather than
    // an int.
    const long area = static_cast<long>(f.width) * f.height;
    if (!best || area < bestArea) {
      best = id;
      bestArea = area;
    }
  }
  return best;
}

// A clicked option is checked and the other options of its group are not; a
// group is the options of one page inside the same frame.
void checkOptionLocked(Window& w, Control& option) {
  // Options outside any frame get 0 here and so form a group of their own. An option in a nested
  // frame belongs to that inner frame, not to the outer one.
  const int frame = enclosingFrameLocked(w, option);
  for (auto& [id, o] : w.controls) {
    if (o.kind != plat::CtlOption || o.tabs != option.tabs || o.page != option.page) continue;
    // Compared by address, so option must be a reference to the element in w.controls and not to a
    // copy; a copy would leave the clicked option unchecked.
    if (&o == &option) o.state = 1;
    else if (enclosingFrameLocked(w, o) == frame) o.state = 0;
  }
}

// What a click does to a reachable control: focus, state, click event.
void clickLocked(Window& t, Control& c) {
  // The state changes before the click event is queued, so a program that reads the control while
  // handling the event finds the new state.
  if (takesFocus(c.kind)) setFocusLocked(t, c.id, 0);
  if (c.kind == plat::CtlToggleButton || c.kind == plat::CtlImageToggle ||
      c.kind == plat::CtlCheckBox)
    c.state = c.state ? 0 : 1;
  // Clicking an option that is already checked leaves it checked and still raises the click. The
  // options cleared by it get no event of their own.
  if (c.kind == plat::CtlOption) checkOptionLocked(t, c);
  if (raisesClick(c)) {
    plat::Event ev = windowEvent(plat::EventControl, t.id);
    ev.control = c.id;
    ev.detail = plat::ControlClicked;
    queueLocked(t, ev);
  }
}

// Tab and Shift+Tab: the focus moves to the next (previous) control that
// takes the focus and is shown and enabled, in creation order, round the end.
void tabLocked(Window& w, int backwards) {
  // Pairs sort by order first and by id where orders are equal, which keeps the tab sequence
  // fixed.
  std::vector<std::pair<int, int>> stops;  // order, id
  for (const auto& [id, c] : w.controls)
    if (takesFocus(c.kind) && c.enabled && controlShownLocked(w, c)) stops.emplace_back(c.order, id);
  // Without this return, the modulo below would divide by zero and the index would have nothing to
  // point at.
  if (stops.empty()) return;
  std::sort(stops.begin(), stops.end());
  const int n = static_cast<int>(stops.size());
  // Stays -1 when nothing has the focus or the focused control is no longer a stop, for example
  // because it was disabled or hidden.
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (stops[static_cast<size_t>(i)].second == w.focus) at = i;
  // With no current stop, Tab starts at the first one and Shift+Tab at the last. Going back adds n
  // - 1 instead of subtracting 1, so the sum never turns negative: with 4 stops and at = 0, (0 +
  // 3) % 4 gives 3.
  int next = 0;
  if (at < 0) next = backwards ? n - 1 : 0;
  else next = (at + (backwards ? n - 1 : 1)) % n;
  setFocusLocked(w, stops[static_cast<size_t>(next)].second, 1);
}

// The upper-case mnemonic letter of a text ("&S" in "&Start"), 0 without one.
int mnemonicOf(const std::string& text) {
  // The bound leaves room for the character after the ampersand, so a lone "&" at the end is
  // ignored, and an empty text gives 0.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // A doubled ampersand stands for a literal one, and both characters are skipped: "A&&B &Close"
    // yields 'C', not 'B'.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // The conversion matters because toupper is undefined for negative char values. Bytes of 0x80
    // and above belong to multi-byte characters and count as no mnemonic.
    const unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return c < 0x80 ? std::toupper(c) : 0;
  }
  return 0;
}

// The window is looked up now so that a bad id can be reported. What the key does is decided later
// in the queued step, where the first match wins: shortcut, Tab, Alt+F4, then mnemonic. A key that
// matches none of them just activates the window.
std::string userKey(int window, int key, int modifiers) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  // The step captures the window's id rather than the pointer, which could dangle by the time the
  // step runs. It calls the Locked helpers without locking, so it has to run with clockMutex held.
  queueInputLocked(*w, [window, key, modifiers](ThreadRec&) {
    Window* t = reachableLocked(window);
    if (!t) return;
    // Keys reach only the active window.
    activateLocked(window);
    // Modifiers must match exactly, so a Ctrl+S shortcut does not fire on Ctrl+Shift+S. Because
    // shortcuts come first, a window can claim Tab or Alt+F4 for itself.
    for (const Shortcut& s : t->shortcuts) {
      if (s.key == key && s.modifiers == modifiers) {
        plat::Event ev = windowEvent(plat::EventMenu, window);
        ev.control = s.id;
        queueLocked(*t, ev);
        return;
      }
    }
    if (key == plat::KeyTab && (modifiers == 0 || modifiers == plat::ModShift)) {
      tabLocked(*t, modifiers == plat::ModShift);
      return;
    }
    constexpr int keyF4 = plat::KeyF1 + 3;
    if (key == keyF4 && modifiers == plat::ModAlt) {
      // This merely asks: the program receives the close event and decides what happens to the
      // window.
      queueLocked(*t, windowEvent(plat::EventClose, window));
      return;
    }
    // Alt and a button's mnemonic letter click it, as in a dialog.
    if (modifiers != plat::ModAlt) return;
    for (auto& [id, c] : t->controls) {
      if (!raisesClick(c) || c.kind == plat::CtlLabel || c.kind == plat::CtlImage) continue;
      // Disabled and hidden controls are passed over, so when two controls share a letter, the
      // first usable one is clicked.
      if (mnemonicOf(c.text) != key || !c.enabled || !controlShownLocked(*t, c)) continue;
      clickLocked(*t, c);
      return;
    }
  });
  return "";
}

// Queues one step that focuses the field, followed by one step per character, so "ab" makes three.
// Other input or program actions can take effect between them. Errors are returned for a missing
// window or control, or one that is not editable; a disabled or hidden field is found out later
// and the text is dropped silently.
std::string userType(int window, int control, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  Control* c = findControlLocked(window, control);
  if (!c) return noControl(window, control);
  if (!isEditable(*c)) return "control " + std::to_string(control) + " takes no text";
  // The keystrokes count only if the first step reached the control: typing
  // at a disabled field must not land in another one.
  auto reached = std::make_shared<bool>(false);
  // The flag is shared between this step and the keystroke steps, which run after userType may
  // have returned; the shared pointer keeps it alive until the last of them is gone.
  queueInputLocked(*w, [window, control, reached](ThreadRec&) {
    Window* t = reachableLocked(window);
    Control* f = t ? findControlLocked(window, control) : nullptr;
    if (!f || !f->enabled || !controlShownLocked(*t, *f)) return;
    *reached = true;
    activateLocked(window);
    // A field that has the focus already gets its text selected, as by a
    // user who selects it all before typing over it.
    if (t->focus == control) {
      // The selection is counted in characters, not bytes, hence charCount: "é" ends at 1 although
      // it takes two bytes.
      f->selStart = 0;
      f->selEnd = static_cast<int>(charCount(f->text));
    } else {
      setFocusLocked(*t, control, 1);
    }
  });
  // Each keystroke goes to the control that has the focus when the thread
  // takes it; the program may have moved the focus meanwhile.
  auto typed = [window, reached](const std::string& ch) {
    // An empty ch marks the step that deletes the selection instead of typing. The flag must be
    // read inside the inner function, because it is still false when the steps are being built.
    return [window, reached, ch](ThreadRec&) {
      Window* t = reachableLocked(window);
      if (!*reached || !t) return;
      auto it = t->controls.find(t->focus);
      if (it == t->controls.end() || !it->second.enabled) return;
      if (ch.empty())
        deleteSelectionLocked(*t, it->second);
      else
        typeCharLocked(*t, it->second, ch);
    };
  };
  const std::vector<std::string> chars = characters(text);
  // Typing an empty text clears the field: the first step has its content selected, and this
  // single step deletes the selection.
  if (chars.empty()) queueInputLocked(*w, typed(""));
  for (const std::string& ch : chars) queueInputLocked(*w, typed(ch));
  return "";
}

// The control is looked up twice: here to report a bad id to the driver, and again in the step,
// since the program may have removed, disabled or hidden it in between.
std::string userClick(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  if (!findControlLocked(window, control)) return noControl(window, control);
  queueInputLocked(*w, [window, control](ThreadRec&) {
    Window* t = pointableLocked(window);
    Control* c = t ? findControlLocked(window, control) : nullptr;
    if (!c || !c->enabled || !controlShownLocked(*t, *c)) return;
    activateLocked(window);
    clickLocked(*t, *c);
  });
  return "";
}

// x and y are relative to the window's position. The button name is checked before the lock is
// taken, so an unknown one changes nothing and moves no cursor.
std::string userMouse(int window, const std::string& button, int x, int y) {
  int type = 0;
  if (button == "left")
    type = plat::EventLeftDown;
  else if (button == "double")
    type = plat::EventLeftDouble;
  else if (button == "right")
    type = plat::EventRightDown;
  else if (button == "middle")
    type = plat::EventMiddleDown;
  else if (button == "move")
    type = plat::EventMouseMove;
  else if (button == "release")
    type = plat::EventLeftUp;
  else
    return "unknown mouse button " + button;
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  // The cursor position in screen coordinates changes at once, while the event waits its turn in
  // the queue. A program asking for the cursor may therefore see it move before it gets the event.
  cursorX = w->x + x;
  cursorY = w->y + y;
  // A confined pointer stops at the edges of its rectangle (right and bottom
  // exclusive), and the window hears of the point where it stopped.
  if (cursorClipped) {
    // With left 0 and right 200, a cursor at 250 stops at 199; for a window at x 50 the event then
    // reports 149. The outer max makes the left and top edges win if the rectangle is empty.
    cursorX = std::max(cursorClip.left, std::min(cursorX, cursorClip.right - 1));
    cursorY = std::max(cursorClip.top, std::min(cursorY, cursorClip.bottom - 1));
    x = cursorX - w->x;
    y = cursorY - w->y;
  }
  queueInputLocked(*w, [window, type, x, y](ThreadRec&) {
    Window* t = pointableLocked(window);
    if (!t) return;
    // A press on an inactive window activates it.
    if (type != plat::EventMouseMove && type != plat::EventLeftUp) activateLocked(window);
    plat::Event ev = windowEvent(type, window);
    ev.x = x;
    ev.y = y;
    queueLocked(*t, ev);
  });
  return "";
}

// Unlike a button press, turning the wheel does not activate the window.
std::string userWheel(int window, int notches, int x, int y) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  cursorX = w->x + x;
  cursorY = w->y + y;
  queueInputLocked(*w, [window, notches, x, y](ThreadRec&) {
    Window* t = pointableLocked(window);
    if (!t) return;
    plat::Event ev = windowEvent(plat::EventWheel, window);
    // The sign of notches carries the direction: 2 gives 240 and -1 gives -120.
    ev.detail = notches * 120;
    ev.x = x;
    ev.y = y;
    queueLocked(*t, ev);
  });
  return "";
}

// The drag starts at the middle of the window. Its distance travels with the press in a single
// queue entry, so no separate move or release events are queued here.
std::string userDrag(int window, int dx, int dy) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  cursorX = w->x + w->width / 2;
  cursorY = w->y + w->height / 2;
  queueInputLocked(*w, [window, dx, dy](ThreadRec&) {
    Window* t = pointableLocked(window);
    if (!t) return;
    activateLocked(window);
    Queued q{windowEvent(plat::EventLeftDown, window), 1, dx, dy};
    // The size is read again when the step runs, as the window may have been resized since the
    // call. The point is relative to the window, unlike the cursor position set above.
    q.ev.x = t->width / 2;
    q.ev.y = t->height / 2;
    queueLocked(t->thread, q);
  });
  return "";
}

// Accepts just the five kinds whose state is a chosen value. Options and check boxes are refused
// and have to go through userClick.
std::string userSelect(int window, int control, int value) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  Control* c = findControlLocked(window, control);
  if (!c) return noControl(window, control);
  if (c->kind != plat::CtlDropDown && c->kind != plat::CtlList && c->kind != plat::CtlTabs &&
      c->kind != plat::CtlSlider &&
      c->kind != plat::CtlSpin)
    return "control " + std::to_string(control) + " has no choice";
  queueInputLocked(*w, [window, control, value](ThreadRec&) {
    Window* t = pointableLocked(window);
    Control* f = t ? findControlLocked(window, control) : nullptr;
    if (!f || !f->enabled || !controlShownLocked(*t, *f)) return;
    activateLocked(window);
    setFocusLocked(*t, control, 0);
    // The state is compared before and after setting, rather than with the requested value, so
    // choosing what is already chosen moves the focus but raises no change event.
    const int before = f->state;
    setControlStateLocked(*f, value);
    if (f->state == before) return;
    plat::Event ev = windowEvent(plat::EventControl, window);
    ev.control = control;
    ev.detail = plat::ControlChanged;
    queueLocked(*t, ev);
  });
  return "";
}

// Moves the pointer without telling any window: no event is queued, and the coordinates are those
// of the screen.
void userPointer(int x, int y) {
  std::lock_guard<std::mutex> g(clockMutex);
  cursorX = x;
  cursorY = y;
}

std::string userClose(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return noWindow(window);
  // Uses reachableLocked, so a click-through window can still be asked to close, while a hidden or
  // disabled one ignores it.
  queueInputLocked(*w, [window](ThreadRec&) {
    if (Window* t = reachableLocked(window)) queueLocked(*t, windowEvent(plat::EventClose, window));
  });
  return "";
}

// Passes 0 instead of a window id. This takes effect immediately rather than waiting behind input
// already queued.
void userActivateOther() {
  std::lock_guard<std::mutex> g(clockMutex);
  activateLocked(0);
}

void userDisplayChanged() {
  std::lock_guard<std::mutex> g(clockMutex);
  // Sent to hidden and disabled windows too, since this is a notice from the system and not
  // something a user does to a window.
  for (auto& [id, w] : windows) queueLocked(w, windowEvent(plat::EventDisplayChanged, id));
}

std::vector<std::string> describeWindows() {
  std::lock_guard<std::mutex> g(clockMutex);
  std::vector<std::string> lines;
  for (const auto& [id, w] : windows) {
    lines.push_back("window " + std::to_string(id) + " visible=" + std::to_string(w.visible) +
                    " x=" + std::to_string(w.x) + " y=" + std::to_string(w.y) +
                    " w=" + std::to_string(w.width) + " h=" + std::to_string(w.height) +
                    " topmost=" + std::to_string(w.topmost) + " alpha=" + std::to_string(w.alpha) +
                    " title=" + quote(w.title));
  }
  return lines;
}

// Returns 0 for an unknown window and leaves lines untouched. Otherwise the descriptions are
// appended, so earlier content stays. The visible value comes from controlShownLocked, the same
// test that decides whether input reaches a control.
int describeControls(int window, std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return 0;
  for (const auto& [id, c] : w->controls) {
    lines.push_back("control " + std::to_string(id) + " kind=" + kindWord(c.kind) +
                    " text=" + quote(controlTextLocked(c)) + " state=" + std::to_string(c.state) +
                    " enabled=" + std::to_string(c.enabled) +
                    " visible=" + std::to_string(controlShownLocked(*w, c) ? 1 : 0) +
                    " focus=" + std::to_string(w->focus == id ? 1 : 0));
  }
  return 1;
}

int describeLayout(int window, std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return 0;
  auto n = [](int v) { return std::to_string(v); };
  for (const auto& [id, c] : w->controls) {
    // The tests are not exclusive: if several alignment flags are set, the last one wins, so right
    // beats centre and centre beats left. "-" means none is set.
    std::string align = "-";
    if (c.flags & plat::CtlAlignLeft) align = "left";
    if (c.flags & plat::CtlAlignCentre) align = "centre";
    if (c.flags & plat::CtlAlignRight) align = "right";
    lines.push_back("layout " + n(id) + " kind=" + kindWord(c.kind) + " tabs=" + n(c.tabs) +
                    " page=" + n(c.page) + " x=" + n(c.x) + " y=" + n(c.y) + " w=" + n(c.width) +
                    " h=" + n(c.height) + " align=" + align +
                    " clickable=" + n((c.flags & plat::CtlClickable) ? 1 : 0) + " min=" + n(c.minValue) +
                    " max=" + n(c.maxValue) + " maxlength=" + n(c.maxLength) +
                    " items=" + n(static_cast<int>(c.items.size())) + " dropwidth=" + n(c.dropWidth) +
                    " image=" + n(c.image) + " anchors=" + n(c.anchors) + " text=" + quote(c.text) +
                    " tooltip=" + quote(c.tooltip) + " cue=" + quote(c.cue) + " font=" + n(c.font));
  }
  return 1;
}

// Items are numbered from 0 within their control. A result of 1 means the window exists, even if
// none of its controls has items and no line was added.
int describeItems(int window, std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return 0;
  for (const auto& [id, c] : w->controls) {
    for (size_t i = 0; i < c.items.size(); ++i)
      lines.push_back("item " + std::to_string(id) + " " + std::to_string(i) + " " +
                      quote(c.items[i]));
  }
  return 1;
}

}  // namespace headless
