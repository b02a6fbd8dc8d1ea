// Controls of the headless backend: records in their window, with the focus
// rules and the editing a user does in an entry.
#include <algorithm>

#include "base/text.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/image.h"
#include "platform/headless/objects.h"

namespace headless {

namespace {

// Builds an EventControl whose detail is the ControlEvent code. Value initialisation leaves value,
// x, y and time at zero here.
plat::Event controlEvent(int window, int control, int what) {
  plat::Event ev{};
  ev.type = plat::EventControl;
  ev.window = window;
  ev.control = control;
  ev.detail = what;
  return ev;
}

// Byte offset of character index i of a UTF-8 text.
size_t byteOffset(const std::string& s, int i) {
  // Each step passes one lead byte and then its continuation bytes (10xxxxxx). In "aéb", index 2
  // gives offset 3, because é takes two bytes. An index past the end gives the text's size, and a
  // negative one gives 0, so the result can go straight to substr.
  size_t b = 0;
  for (int n = 0; n < i && b < s.size(); ++n) {
    ++b;
    while (b < s.size() && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) ++b;
  }
  return b;
}

// The range counts only when maxValue is above minValue, so a control created with both at 0 has
// no limits. The test also keeps std::clamp from getting a lower bound above the upper one, which
// is undefined.
int clampValue(const Control& c, int v) {
  return c.maxValue > c.minValue ? std::clamp(v, c.minValue, c.maxValue) : v;
}

// An empty selection is the caret. Both ends count characters, not bytes, so they must go through
// byteOffset before they index the text.
void caretToEnd(Control& c) { c.selStart = c.selEnd = static_cast<int>(charCount(c.text)); }

// The selection as an ordered pair within the text.
void selection(const Control& c, int& s, int& e) {
  // selectText stores its ends as given, so the start may lie after the end: 5 and 2 come out here
  // as 2 and 5.
  const int n = static_cast<int>(charCount(c.text));
  s = std::clamp(std::min(c.selStart, c.selEnd), 0, n);
  e = std::clamp(std::max(c.selStart, c.selEnd), 0, n);
}

}  // namespace

bool isEntry(int kind) { return kind == plat::CtlEntry || kind == plat::CtlDigitEntry; }

// Looks at the kind and the read-only flag, not at whether the control is enabled or shown; a
// caller that cares about those has to test them itself.
bool isEditable(const Control& c) {
  if (c.flags & plat::CtlReadOnly) return false;
  return isEntry(c.kind) || c.kind == plat::CtlSpin || c.kind == plat::CtlTextBox;
}

// The caller must hold clockMutex. The pointer leads to the record inside the window's own map, so
// it must not be used after the lock is released. A missing window and a missing control both give
// null.
Control* findControlLocked(int window, int control) {
  Window* w = findWindowLocked(window);
  if (!w) return nullptr;
  auto it = w->controls.find(control);
  return it == w->controls.end() ? nullptr : &it->second;
}

// Climbs from the control through the tab controls that hold it, and every one on the way must be
// visible and have the right page selected. The window's own visibility is not considered.
bool controlShownLocked(const Window& w, const Control& c) {
  const Control* at = &c;
  // A control on a tab page shows only while its page is selected; the tab
  // control itself may sit on a page (depth-limited against a loop).
  for (int depth = 0; depth < 8; ++depth) {
    if (!at->visible) return false;
    if (!at->tabs) return true;
    auto it = w.controls.find(at->tabs);
    // For a control on page 1 of a tab control whose state is 0, the climb ends here. A tab
    // control that does not exist hides its controls as well.
    if (it == w.controls.end() || it->second.state != at->page) return false;
    at = &it->second;
  }
  // Reached after eight levels without finding a control placed directly on the window, which is
  // how a loop of tab controls ends: as hidden.
  return false;
}

// Moves the focus and queues ControlBlur for the old entry before ControlFocus for the new one.
// Control 0 takes the focus away. The caller must hold clockMutex.
void setFocusLocked(Window& w, int control, int user) {
  // Focusing the focused control again raises no events and leaves its selection as it is.
  if (w.focus == control) return;
  auto next = w.controls.find(control);
  // An unknown non-zero id is refused before anything changes, so the old control keeps the focus
  // and gets no blur.
  if (control && next == w.controls.end()) return;
  const int old = w.focus;
  w.focus = control;
  auto prev = w.controls.find(old);
  if (prev != w.controls.end() && isEntry(prev->second.kind))
    queueLocked(w, controlEvent(w.id, old, plat::ControlBlur));
  // With control 0 the work ends here, after the old entry's blur has been queued.
  if (next == w.controls.end()) return;
  // The user's focus selects the whole text of a field, spin fields included.
  if (user && (isEntry(next->second.kind) || next->second.kind == plat::CtlSpin)) {
    next->second.selStart = 0;
    next->second.selEnd = static_cast<int>(charCount(next->second.text));
  }
  if (isEntry(next->second.kind)) queueLocked(w, controlEvent(w.id, control, plat::ControlFocus));
}

// Puts one typed character, given as its UTF-8 bytes, in place of the selection. A refused
// character returns false, changes nothing and raises no event.
bool typeCharLocked(Window& w, Control& c, const std::string& ch) {
  if (!isEditable(c)) return false;
  const bool digitsOnly = c.kind == plat::CtlDigitEntry || c.kind == plat::CtlSpin;
  if (digitsOnly && !(ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) return false;
  int s = 0, e = 0;
  selection(c, s, e);
  const int n = static_cast<int>(charCount(c.text));
  // The limit counts the text after the character replaced the selection.
  if (c.maxLength > 0 && n - (e - s) + 1 > c.maxLength) return false;
  // Both offsets are taken from the old text before the assignment. With "12345" and characters 1
  // to 3 selected, typing 9 gives "1945" with the caret at 2; under a limit of 5 this passes,
  // since 5 - 2 + 1 is 4.
  c.text = c.text.substr(0, byteOffset(c.text, s)) + ch + c.text.substr(byteOffset(c.text, e));
  c.selStart = c.selEnd = s + 1;
  // Only the state is clamped and the typed text stays: with a range of 0 to 100, a text of 150
  // gives state 100.
  if (c.kind == plat::CtlSpin) c.state = clampValue(c, readNumber(c.text));
  queueLocked(w, controlEvent(w.id, c.id, plat::ControlChanged));
  return true;
}

// An empty selection returns false without an event, so to remove a single character a caller has
// to select it first.
bool deleteSelectionLocked(Window& w, Control& c) {
  if (!isEditable(c)) return false;
  int s = 0, e = 0;
  selection(c, s, e);
  if (s == e) return false;
  c.text = c.text.substr(0, byteOffset(c.text, s)) + c.text.substr(byteOffset(c.text, e));
  c.selStart = c.selEnd = s;
  if (c.kind == plat::CtlSpin) c.state = clampValue(c, readNumber(c.text));
  queueLocked(w, controlEvent(w.id, c.id, plat::ControlChanged));
  return true;
}

// Queues no event, so a state set by the program does not come back to it as a user's action.
void setControlStateLocked(Control& c, int state) {
  switch (c.kind) {
    case plat::CtlSpin:
      c.state = clampValue(c, state);
      // The text is rewritten from the clamped number so that text and state agree after a change
      // by the program.
      c.text = std::to_string(c.state);
      caretToEnd(c);
      break;
    case plat::CtlSlider:
      c.state = clampValue(c, state);
      break;
    case plat::CtlDropDown:
    case plat::CtlList:
      // An index without an item clears the selection.
      c.state = state >= 0 && state < static_cast<int>(c.items.size()) ? state : -1;
      break;
    case plat::CtlTabs:
      // A bad index keeps the current page, whereas the lists above lose their selection.
      if (state >= 0 && state < static_cast<int>(c.items.size())) c.state = state;
      break;
    default:
      // The other kinds store the number as it is, without reducing it to 0 or 1.
      c.state = state;
      break;
  }
}

std::string controlTextLocked(const Control& c) {
  // A drop-down list or a list reads as its selected item.
  if ((c.kind == plat::CtlDropDown || c.kind == plat::CtlList) && c.state >= 0 &&
      c.state < static_cast<int>(c.items.size()))
    return c.items[c.state];
  // Lists with nothing selected end up here too and give the text set for the control itself.
  return c.text;
}

}  // namespace headless

namespace plat {

using namespace headless;

// Fails with 0 for a missing window, an id already used in that window, or an id that is not
// positive. Id 0 has to stay free because focus and tabs use it for "none".
int createControl(const ControlDesc& desc) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(desc.window);
  if (!w || desc.id <= 0 || w->controls.count(desc.id)) return 0;
  Control& c = w->controls[desc.id];
  c.id = desc.id;
  // Numbers the window's controls in the order of their creation, starting after the window's
  // current count.
  c.order = ++w->created;
  c.kind = desc.kind;
  c.flags = desc.flags;
  c.maxLength = desc.maxLength;
  c.minValue = desc.minValue;
  c.maxValue = desc.maxValue;
  c.tabs = desc.tabs;
  c.page = desc.page;
  c.x = desc.x;
  c.y = desc.y;
  c.width = desc.width;
  c.height = desc.height;
  c.text = desc.text;
  caretToEnd(c);
  // A new list has no items yet, so no index could be valid.
  if (c.kind == CtlDropDown || c.kind == CtlList) c.state = -1;
  // The starting value is read from the text; this must follow the assignment of minValue and
  // maxValue, which clampValue uses.
  if (c.kind == CtlSpin || c.kind == CtlSlider) c.state = clampValue(c, readNumber(c.text));
  return 1;
}

int controlExists(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  return findControlLocked(window, control) ? 1 : 0;
}

// Raises no ControlChanged, so a handler may set a text without triggering itself, and does not
// apply maxLength. A list with a selected item still reads as that item afterwards.
void setControlText(int window, int control, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  if (!c) return;
  c->text = text;
  caretToEnd(*c);
  if (c->kind == CtlSpin) c->state = clampValue(*c, readNumber(text));
}

std::string controlText(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  return c ? controlTextLocked(*c) : std::string();
}

void setControlState(int window, int control, int state) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) setControlStateLocked(*c, state);
}

int controlState(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  // A missing control gives 0, the same as a control whose state is 0; controlExists tells them
  // apart.
  return c ? c->state : 0;
}

// Changes just the flag: a control that has the focus keeps it when disabled, and likewise when
// showControl hides it.
void enableControl(int window, int control, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->enabled = on ? 1 : 0;
}

void showControl(int window, int control, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->visible = on ? 1 : 0;
}

int controlSize(int window, int control, int& width, int& height) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  width = c ? c->width : 0;
  height = c ? c->height : 0;
  return c ? 1 : 0;
}

void setControlBounds(int window, int control, int x, int y, int width, int height) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  Control* c = findControlLocked(window, control);
  // This covers the window too, since findControlLocked finds no control without its window; w is
  // therefore valid below.
  if (!c) return;
  c->x = x;
  c->y = y;
  c->width = width;
  c->height = height;
  // Anchors then work from the new place.
  c->baseX = x;
  c->baseY = y;
  c->baseW = width;
  c->baseH = height;
  c->baseWinW = w->width;
  c->baseWinH = w->height;
}

void setFocus(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  // Passing 0 for user leaves the field's selection alone, but the blur and focus events are
  // queued as for the user.
  if (Window* w = findWindowLocked(window)) setFocusLocked(*w, control, 0);
}

int focusedControl(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  return w ? w->focus : 0;
}

void setTooltip(int window, int control, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->tooltip = text;
}

void setCueText(int window, int control, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->cue = text;
}

void selectText(int window, int control, int start, int end) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  if (!c) return;
  const int n = static_cast<int>(charCount(c->text));
  // An end of -1 selects to the end; a start of -1 removes the selection.
  if (start < 0) {
    // The caret lands where the old selection ended: one from 2 to 5 leaves it at 5.
    c->selStart = c->selEnd;
    return;
  }
  c->selStart = std::min(start, n);
  c->selEnd = end < 0 ? n : std::min(end, n);
}

void addListItem(int window, int control, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->items.push_back(text);
}

void clearList(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  if (!c) return;
  c->items.clear();
  // The old index would point at a removed item. Other kinds, tab controls included, keep their
  // state.
  if (c->kind == CtlDropDown || c->kind == CtlList) c->state = -1;
}

int listCount(int window, int control) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string listItemText(int window, int control, int index) {
  std::lock_guard<std::mutex> g(clockMutex);
  Control* c = findControlLocked(window, control);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return std::string();
  return c->items[index];
}

void setDropDownWidth(int window, int control, int width) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->dropWidth = width;
}

void setControlImage(int window, int control, int image) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->image = image;
}

void setControlPicture(int window, int control, int image) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->picture = image;
}

}  // namespace plat

namespace headless {

// A picture handle goes before a numbered image, so setting the picture to 0 brings the numbered
// one back. Both are copied under the lock, and namedImage is called after it is released.
int controlImage(int window, int control) {
  int picture = 0, named = 0;
  {
    std::lock_guard<std::mutex> g(clockMutex);
    Control* c = findControlLocked(window, control);
    if (!c) return 0;
    picture = c->picture;
    named = c->image;
  }
  return picture ? picture : plat::namedImage(named);
}

}  // namespace headless

namespace plat {

using namespace headless;

void setControlFont(int window, int control, int font) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Control* c = findControlLocked(window, control)) c->font = font;
}

void anchorControl(int window, int control, int anchors) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  Control* c = findControlLocked(window, control);
  if (!c) return;
  // The present bounds and window size become the reference for anchoring; calling this again
  // replaces the earlier reference.
  c->anchors = anchors;
  c->baseX = c->x;
  c->baseY = c->y;
  c->baseW = c->width;
  c->baseH = c->height;
  c->baseWinW = w->width;
  c->baseWinH = w->height;
}

void clearAnchors(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  // Controls stay where they are now; their original bounds are not restored.
  if (Window* w = findWindowLocked(window))
    for (auto& [id, c] : w->controls) c.anchors = 0;
}

void measureText(int, int font, const std::string& text, int wrapWidth, int& width, int& height) {
  // Without a real text engine behind the controls, text is measured with
  // fixed proportions of the font's height: an average character is half as
  // wide as the font is high, a line 1.2 times as high. Lines wrap at blanks.
  int h = fontPixelHeight(font);
  if (h <= 0) h = 12;
  const int charW = (h + 1) / 2, lineH = (h * 6 + 4) / 5;
  int lines = 0, widest = 0;
  size_t start = 0;
  // The <= lets an empty text count as one line, and a text ending in a newline as having one more
  // empty line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string para = text.substr(start, nl - start);
    int lineW = 0;
    size_t i = 0;
    bool first = true;
    do {
      size_t sp = para.find(' ', i);
      if (sp == std::string::npos) sp = para.size();
      const int wordW = static_cast<int>(charCount(para.substr(i, sp - i))) * charW;
      const int withWord = first ? wordW : lineW + charW + wordW;
      // At height 12 and wrapWidth 40, "aaa bbb cc" breaks before bbb, as 18 + 6 + 18 is 42; cc
      // then fits with 36, so the result is 36 wide and 30 high. The blank at a break is not
      // counted. A word is not split, so one that is too long makes the result wider than
      // wrapWidth.
      if (!first && wrapWidth > 0 && withWord > wrapWidth) {
        widest = std::max(widest, lineW);
        ++lines;
        lineW = wordW;
      } else {
        lineW = withWord;
      }
      first = false;
      i = sp + 1;
    } while (i <= para.size());
    widest = std::max(widest, lineW);
    ++lines;
    start = nl + 1;
  }
  width = widest;
  height = lines * lineH;
}

// Fixed pixel values, so layouts built on them do not depend on the system's settings.
int edgeWidth() { return 2; }
int scrollBarWidth() { return 17; }

}  // namespace plat
