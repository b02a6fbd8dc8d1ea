// Controls on Windows: standard and common controls as children of the
// program's windows, their notifications as events, tooltips, tab pages and
// anchoring.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui.h"
#include "platform/win32/native.h"

#include <commctrl.h>  // after windows.h, which it relies on

using win32::narrow;
using win32::widen;

namespace {

struct ControlRecord {
  HWND hwnd = nullptr;
  HWND arrows = nullptr;  // the up-down arrows of a spin field
  int kind = 0;
  int flags = 0;
  int tabs = 0, page = 0;
  RECT given{};    // as the program placed it (on its page for page controls)
  int wanted = 1;  // shown unless the program hid it
  int anchors = 0;
  RECT base{};  // client coordinates of the window when it was anchored
  int baseWidth = 0, baseHeight = 0;
  int hasTip = 0;
  std::wstring lastText;  // entries: the text of the last change seen
  int order = 0;          // creation order, the order Tab walks
};

struct ControlSet {
  std::map<int, ControlRecord> controls;
  HWND tooltip = nullptr;
};

std::mutex controlsMutex;
std::map<int, ControlSet> controlSets;  // window number -> its controls; guarded by controlsMutex
int controlsCreated = 0;                 // guarded by controlsMutex

// The edit control whose text the program is setting on this thread; its
// change notification is not the user's and raises no event.
// NOTE: SetWindowTextW sends EN_CHANGE before it returns, on the control's
// own thread, so the mark is set there around the call.
thread_local HWND settingText = nullptr;

int readControl(int window, int control, ControlRecord& out) {
  std::lock_guard<std::mutex> g(controlsMutex);
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return 0;
  auto it = set->second.controls.find(control);
  if (it == set->second.controls.end()) return 0;
  out = it->second;
  return 1;
}

// Runs fn with the record of a control; nothing when either does not exist.
template <typename F>
void withControl(int window, int control, F fn) {
  ControlRecord rec;
  if (readControl(window, control, rec)) fn(rec);
}

int isEdit(int kind) {
  return kind == plat::CtlEntry || kind == plat::CtlDigitEntry || kind == plat::CtlSpin ||
         kind == plat::CtlTextBox;
}
int isCheckable(int kind) {
  return kind == plat::CtlToggleButton || kind == plat::CtlOption || kind == plat::CtlCheckBox ||
         kind == plat::CtlImageToggle;
}

// Multi-line edits keep line ends as CR LF.
std::wstring withCrLf(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}
std::string withoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::wstring windowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

// Top-left corner of a tab control's page area in its window's client coordinates.
POINT pageOrigin(HWND parent, HWND tabs) {
  if (!tabs) return POINT{0, 0};
  RECT r;
  GetWindowRect(tabs, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return POINT{r.left, r.top};
}

HWND controlHandle(int window, int control) {
  ControlRecord rec;
  return readControl(window, control, rec) ? rec.hwnd : nullptr;
}

int selectedPage(HWND tabs) {
  const LRESULT page = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
  return page < 0 ? 0 : static_cast<int>(page);
}

// Shows the controls of the tab control's selected page and hides the rest.
void showPages(int window, int tabs) {
  HWND tabHandle = controlHandle(window, tabs);
  if (!tabHandle) return;
  const int page = selectedPage(tabHandle);
  struct Change {
    HWND hwnd, arrows;
    int show;
  };
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    for (const auto& entry : controlSets[window].controls) {
      const ControlRecord& c = entry.second;
      if (c.tabs == tabs) changes.push_back(Change{c.hwnd, c.arrows, c.wanted && c.page == page});
    }
  }
  for (const Change& c : changes) {
    ShowWindow(c.hwnd, c.show ? SW_SHOWNA : SW_HIDE);
    if (c.arrows) ShowWindow(c.arrows, c.show ? SW_SHOWNA : SW_HIDE);
  }
}

// Splits a spin field's rectangle, which its entry covers on entry, between
// the entry and its arrows at the right, the arrows no wider than the entry
// can spare: it keeps room for the digits of the field's range (two at least).
// NOTE: arrows aligned to their buddy (UDS_ALIGNRIGHT) take their full width
// out of the buddy, which leaves a 30 px field room for one digit.
void fitArrows(HWND entry, HWND arrows) {
  RECT r, client;
  GetWindowRect(entry, &r);
  MapWindowPoints(nullptr, GetParent(entry), reinterpret_cast<POINT*>(&r), 2);
  GetClientRect(entry, &client);
  int low = 0, high = 0;
  SendMessageW(arrows, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
               reinterpret_cast<LPARAM>(&high));
  std::wstring widest(std::max<size_t>(2, std::max(std::to_wstring(low).size(),
                                                   std::to_wstring(high).size())), L'0');
  if (low < 0) widest[0] = L'-';
  HDC dc = GetDC(entry);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(entry, WM_GETFONT, 0, 0)));
  SIZE text{};
  GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(entry, dc);
  const LRESULT margins = SendMessageW(entry, EM_GETMARGINS, 0, 0);
  const int width = r.right - r.left;
  // The caret takes a pixel beside the text.
  const int needed = text.cx + LOWORD(margins) + HIWORD(margins) + (width - client.right) + 1;
  const int arrowsWidth = std::clamp(width - needed, 8, GetSystemMetrics(SM_CXVSCROLL));
  SetWindowPos(entry, nullptr, 0, 0, width - arrowsWidth, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(arrows, nullptr, r.right - arrowsWidth, r.top, arrowsWidth, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts a control where the program placed it: page controls relative to
// their tab control's page area.
void placeControl(int window, const ControlRecord& c) {
  const POINT origin =
      pageOrigin(GetParent(c.hwnd), c.tabs ? controlHandle(window, c.tabs) : nullptr);
  const int height = c.given.bottom - c.given.top + (c.kind == plat::CtlDropDown ? 200 : 0);
  SetWindowPos(c.hwnd, nullptr, c.given.left + origin.x, c.given.top + origin.y,
               c.given.right - c.given.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (c.arrows) fitArrows(c.hwnd, c.arrows);
}

// Places the controls of a tab control's pages again after its row of tabs
// came or went (the page area starts below the row).
void placePages(int window, int tabs) {
  std::vector<std::pair<int, ControlRecord>> pages;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    for (const auto& entry : controlSets[window].controls)
      if (entry.second.tabs == tabs) pages.emplace_back(entry.first, entry.second);
  }
  for (const auto& page : pages) {
    placeControl(window, page.second);
    if (page.second.anchors) plat::anchorControl(window, page.first, page.second.anchors);
  }
}

// Frames and tab controls stay below the controls placed on them, whatever
// the order of creation.
void restack(int window) {
  std::vector<HWND> frames, tabs;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    for (const auto& entry : controlSets[window].controls) {
      if (entry.second.kind == plat::CtlFrame) frames.push_back(entry.second.hwnd);
      if (entry.second.kind == plat::CtlTabs) tabs.push_back(entry.second.hwnd);
    }
  }
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  for (HWND hwnd : frames) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, flags);
  for (HWND hwnd : tabs) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, flags);
}

int contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The smallest frame on the same page that holds the control, or 0.
int enclosingFrame(const ControlSet& set, const ControlRecord& c) {
  int best = 0;
  long bestArea = 0;
  for (const auto& entry : set.controls) {
    const ControlRecord& f = entry.second;
    if (f.kind != plat::CtlFrame || f.tabs != c.tabs || f.page != c.page) continue;
    if (!contains(f.given, c.given)) continue;
    const long area =
        static_cast<long>(f.given.right - f.given.left) * (f.given.bottom - f.given.top);
    if (!best || area < bestArea) {
      best = entry.first;
      bestArea = area;
    }
  }
  return best;
}

// A clicked option is checked and the other options of its group are not;
// a group is the options of one page inside the same frame.
void checkOption(int window, int option) {
  std::vector<std::pair<HWND, int>> states;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    const ControlSet& set = controlSets[window];
    auto self = set.controls.find(option);
    if (self == set.controls.end()) return;
    const ControlRecord& c = self->second;
    const int frame = enclosingFrame(set, c);
    for (const auto& entry : set.controls) {
      const ControlRecord& o = entry.second;
      if (o.kind != plat::CtlOption || o.tabs != c.tabs || o.page != c.page) continue;
      if (entry.first != option && enclosingFrame(set, o) != frame) continue;
      states.emplace_back(o.hwnd, entry.first == option);
    }
  }
  for (const auto& s : states)
    SendMessageW(s.first, BM_SETCHECK, s.second ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Digit entries: ES_NUMBER refuses typed non-digits, and pasted text that is
// not digits through and through is refused whole.
LRESULT CALLBACK digitEntryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
  if (message == WM_PASTE) {
    std::wstring digits;
    int refused = 0;
    if (OpenClipboard(hwnd)) {
      HANDLE data = GetClipboardData(CF_UNICODETEXT);
      const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
      if (text) {
        for (; *text; ++text) {
          if (*text >= L'0' && *text <= L'9') digits += *text;
          else refused = 1;
        }
        GlobalUnlock(data);
      }
      CloseClipboard();
    }
    if (refused) MessageBeep(MB_OK);
    else if (!digits.empty())
      SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(digits.c_str()));
    return 0;
  }
  if (message == WM_CHAR && wParam >= 0x20 && (wParam < L'0' || wParam > L'9')) return 0;
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void queueControlEvent(int window, int control, int detail) {
  plat::Event ev{};
  ev.type = plat::EventControl;
  ev.window = window;
  ev.control = control;
  ev.detail = detail;
  win32::queueEvent(ev);
}

// Creates the native control on its window's thread; returns 1 on success.
int buildControl(HWND parent, const plat::ControlDesc& d) {
  ControlRecord rec;
  rec.kind = d.kind;
  rec.flags = d.flags;
  rec.tabs = d.tabs;
  rec.page = d.page;
  rec.given = RECT{d.x, d.y, d.x + d.width, d.y + d.height};
  HWND tabs = d.tabs ? controlHandle(d.window, d.tabs) : nullptr;
  const POINT origin = pageOrigin(parent, tabs);
  const int onPage = !tabs || selectedPage(tabs) == d.page;

  const wchar_t* cls = L"STATIC";
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (onPage ? WS_VISIBLE : 0);
  DWORD ex = 0;
  int height = d.height;
  std::wstring text = widen(d.text);
  const DWORD editAlign = (d.flags & plat::CtlAlignCentre)  ? ES_CENTER
                          : (d.flags & plat::CtlAlignRight) ? ES_RIGHT
                                                            : ES_LEFT;
  switch (d.kind) {
    case plat::CtlLabel:
      style |= (d.flags & plat::CtlAlignCentre)  ? SS_CENTER
               : (d.flags & plat::CtlAlignRight) ? SS_RIGHT
                                                 : SS_LEFT;
      // One line of text sits in the middle of the label's height; wrapped
      // text breaks as measureText measures it, with "&" shown as it is.
      if (!(d.flags & plat::CtlWrap)) style |= SS_CENTERIMAGE;
      else style |= SS_EDITCONTROL | SS_NOPREFIX;
      if (d.flags & plat::CtlClickable) style |= SS_NOTIFY;
      if (d.flags & plat::CtlBorder) style |= WS_BORDER;
      break;
    case plat::CtlEntry:
    case plat::CtlDigitEntry:
    case plat::CtlSpin:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL | editAlign;
      ex |= WS_EX_CLIENTEDGE;
      if (d.kind == plat::CtlDigitEntry || (d.kind == plat::CtlSpin && d.minValue >= 0))
        style |= ES_NUMBER;
      if (d.flags & plat::CtlReadOnly) style |= ES_READONLY;
      break;
    case plat::CtlTextBox:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | editAlign;
      ex |= WS_EX_CLIENTEDGE;
      if (d.flags & plat::CtlReadOnly) style |= ES_READONLY;
      text = withCrLf(text);
      break;
    case plat::CtlButton:
    case plat::CtlImageButton:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case plat::CtlToggleButton:
    case plat::CtlImageToggle:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE;
      break;
    case plat::CtlOption:
      // The backend checks the options of a group itself (checkOption): the
      // program does not create a group's options one after the other.
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_RADIOBUTTON;
      break;
    case plat::CtlCheckBox:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
    case plat::CtlDropDown:
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      // The height of a combo box includes its dropped list.
      height += 200;
      text.clear();
      break;
    case plat::CtlList:
      cls = L"LISTBOX";
      style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      ex |= WS_EX_CLIENTEDGE;
      text.clear();
      break;
    case plat::CtlSlider:
      cls = TRACKBAR_CLASSW;
      style |= WS_TABSTOP | TBS_HORZ | TBS_NOTICKS;
      text.clear();
      break;
    case plat::CtlTabs:
      // The pages are named with addListItem.
      cls = WC_TABCONTROLW;
      style |= WS_TABSTOP;
      text.clear();
      break;
    case plat::CtlFrame:
      // NOTE: a frame paints only its border, and the parent (WS_CLIPCHILDREN)
      // leaves the area under its children alone; without WS_EX_TRANSPARENT the
      // parent would not paint its background under a frame either, and the
      // inside would show whatever was on the screen before.
      ex |= WS_EX_TRANSPARENT;
      if (!text.empty()) {
        cls = L"BUTTON";
        style |= BS_GROUPBOX;
      } else {
        style |= (d.flags & plat::CtlBorder) ? SS_BLACKFRAME : SS_ETCHEDFRAME;
      }
      break;
    case plat::CtlImage:
      style |= SS_ICON | SS_CENTERIMAGE;
      if (d.flags & plat::CtlClickable) style |= SS_NOTIFY;
      text.clear();
      break;
    default: return 0;
  }
  if ((d.flags & plat::CtlWrap) && lstrcmpW(cls, L"BUTTON") == 0) style |= BS_MULTILINE;

  HWND hwnd = CreateWindowExW(ex, cls, text.c_str(), style, d.x + origin.x, d.y + origin.y, d.width,
                              height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(d.id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return 0;
  rec.hwnd = hwnd;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::defaultFont()), FALSE);
  if (isEdit(d.kind) && d.maxLength > 0)
    SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(d.maxLength), 0);
  if (d.kind == plat::CtlDigitEntry) SetWindowSubclass(hwnd, digitEntryProc, 1, 0);

  switch (d.kind) {
    case plat::CtlSpin: {
      HWND prev = settingText;
      settingText = hwnd;
      rec.arrows =
          CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                          WS_CHILD | (onPage ? WS_VISIBLE : 0) | UDS_SETBUDDYINT |
                              UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK,
                          0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
      if (rec.arrows) {
        SendMessageW(rec.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hwnd), 0);
        SendMessageW(rec.arrows, UDM_SETRANGE32, static_cast<WPARAM>(d.minValue), d.maxValue);
        SendMessageW(rec.arrows, UDM_SETPOS32, 0, _wtoi(text.c_str()));
        // A pixel of margin, not the font's few, leaves a narrow field its digits.
        SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
        fitArrows(hwnd, rec.arrows);
      }
      settingText = prev;
      break;
    }
    case plat::CtlSlider:
      SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, d.minValue);
      SendMessageW(hwnd, TBM_SETRANGEMAX, TRUE, d.maxValue);
      SendMessageW(hwnd, TBM_SETPOS, TRUE, d.minValue);
      break;
    default: break;
  }
  if (isEdit(d.kind)) rec.lastText = windowText(hwnd);
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    rec.order = ++controlsCreated;
    controlSets[d.window].controls[d.id] = rec;
  }
  restack(d.window);
  return 1;
}

}  // namespace

namespace win32 {

int onTabPage(int window, HWND child) {
  std::lock_guard<std::mutex> g(controlsMutex);
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return 0;
  for (const auto& entry : set->second.controls)
    if (entry.second.hwnd == child) return entry.second.tabs != 0;
  return 0;
}

HWND nextTabStop(int window, HWND from, int backwards) {
  struct Stop {
    int order;
    HWND hwnd;
    int option;
  };
  std::vector<Stop> stops;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    auto set = controlSets.find(window);
    if (set == controlSets.end()) return nullptr;
    for (const auto& entry : set->second.controls)
      stops.push_back(Stop{entry.second.order, entry.second.hwnd, entry.second.kind == plat::CtlOption});
  }
  std::sort(stops.begin(), stops.end(),
            [](const Stop& a, const Stop& b) { return a.order < b.order; });
  const int n = static_cast<int>(stops.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (stops[static_cast<size_t>(i)].hwnd == from) at = i;
  for (int step = 1; step <= n; ++step) {
    const int i = at < 0 ? (backwards ? n - step : step - 1)
                         : ((at + (backwards ? -step : step)) % n + n) % n;
    const Stop& stop = stops[static_cast<size_t>(i)];
    // NOTE: a radio button drops WS_TABSTOP when it is unchecked (BM_SETCHECK),
    // leaving its group one tab stop for the arrow keys of the dialog manager,
    // which these windows do not run; every option stays a stop here.
    const int tabStop = stop.option || (GetWindowLongW(stop.hwnd, GWL_STYLE) & WS_TABSTOP);
    if (tabStop && IsWindowVisible(stop.hwnd) && IsWindowEnabled(stop.hwnd)) return stop.hwnd;
  }
  return nullptr;
}

HFONT defaultFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT f = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      f = CreateFontIndirectW(&metrics.lfMessageFont);
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

int controlNotification(HWND, int number, UINT message, WPARAM wParam, LPARAM lParam) {
  int id = 0, code = 0;
  HWND from = nullptr;
  if (message == WM_COMMAND) {
    id = LOWORD(wParam);
    code = HIWORD(wParam);
    from = reinterpret_cast<HWND>(lParam);
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    id = static_cast<int>(header->idFrom);
    code = static_cast<int>(header->code);
    from = header->hwndFrom;
  } else {
    from = reinterpret_cast<HWND>(lParam);
    if (!from) return 0;
    id = GetDlgCtrlID(from);
    code = LOWORD(wParam);
  }
  ControlRecord rec;
  if (!readControl(number, id, rec) || rec.hwnd != from) return 0;
  int detail = 0;
  switch (rec.kind) {
    case plat::CtlEntry:
    case plat::CtlDigitEntry:
    case plat::CtlSpin:
    case plat::CtlTextBox:
      if (message != WM_COMMAND) return 0;
      if (code == EN_CHANGE) {
        // NOTE: Wine's edit control also reports a change when a typed
        // character is refused at the length limit; a change is one only
        // when the text differs from the last one seen.
        const std::wstring text = windowText(from);
        int changed = 0;
        {
          std::lock_guard<std::mutex> g(controlsMutex);
          ControlRecord& r = controlSets[number].controls[id];
          changed = r.lastText != text;
          r.lastText = text;
        }
        if (from == settingText || !changed) return 1;
        detail = plat::ControlChanged;
      } else if (code == EN_SETFOCUS && rec.kind != plat::CtlTextBox) {
        noteFocusChild(number, from);
        detail = plat::ControlFocus;
      } else if (code == EN_KILLFOCUS && rec.kind != plat::CtlTextBox) {
        detail = plat::ControlBlur;
      } else {
        return 0;
      }
      break;
    case plat::CtlButton:
    case plat::CtlToggleButton:
    case plat::CtlCheckBox:
    case plat::CtlImageButton:
    case plat::CtlImageToggle:
    case plat::CtlOption:
      if (message != WM_COMMAND || code != BN_CLICKED) return 0;
      if (rec.kind == plat::CtlOption) checkOption(number, id);
      detail = plat::ControlClicked;
      break;
    case plat::CtlLabel:
    case plat::CtlImage:
      if (message != WM_COMMAND || code != STN_CLICKED || !(rec.flags & plat::CtlClickable))
        return 0;
      detail = plat::ControlClicked;
      break;
    case plat::CtlDropDown:
      if (message != WM_COMMAND || code != CBN_SELCHANGE) return 0;
      detail = plat::ControlChanged;
      break;
    case plat::CtlList:
      if (message != WM_COMMAND || code != LBN_SELCHANGE) return 0;
      detail = plat::ControlChanged;
      break;
    case plat::CtlSlider:
      if ((message != WM_HSCROLL && message != WM_VSCROLL) || code == TB_ENDTRACK) return 0;
      detail = plat::ControlChanged;
      break;
    case plat::CtlTabs:
      if (message != WM_NOTIFY || code != static_cast<int>(TCN_SELCHANGE)) return 0;
      showPages(number, id);
      detail = plat::ControlChanged;
      break;
    default: return 0;
  }
  queueControlEvent(number, id, detail);
  return 1;
}

void applyAnchors(int window, int width, int height) {
  struct Move {
    HWND hwnd, arrows;
    RECT r;
  };
  std::vector<Move> moves;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    auto set = controlSets.find(window);
    if (set == controlSets.end()) return;
    for (const auto& entry : set->second.controls) {
      const ControlRecord& c = entry.second;
      if (!c.anchors) continue;
      RECT r = c.base;
      const int dx = width - c.baseWidth, dy = height - c.baseHeight;
      if (c.anchors & plat::AnchorRight) {
        r.right += dx;
        if (!(c.anchors & plat::AnchorLeft)) r.left += dx;
      }
      if (c.anchors & plat::AnchorBottom) {
        r.bottom += dy;
        if (!(c.anchors & plat::AnchorTop)) r.top += dy;
      }
      moves.push_back(Move{c.hwnd, c.arrows, r});
    }
  }
  for (const Move& m : moves) {
    SetWindowPos(m.hwnd, nullptr, m.r.left, m.r.top, m.r.right - m.r.left, m.r.bottom - m.r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (m.arrows) fitArrows(m.hwnd, m.arrows);
  }
}

void forgetControls(int window) {
  std::lock_guard<std::mutex> g(controlsMutex);
  controlSets.erase(window);
}

}  // namespace win32

namespace plat {

int createControl(const ControlDesc& desc) {
  HWND parent = win32::windowHandle(desc.window);
  if (!parent || desc.id <= 0 || desc.id > 0xFFFF) return 0;
  if (controlExists(desc.window, desc.id)) return 0;
  int ok = 0;
  // NOTE: a control belongs to the thread that creates it, and its
  // notifications are handled there; it is made on its window's thread.
  win32::runOnWindowThread(parent, [&ok, parent, &desc] { ok = buildControl(parent, desc); });
  return ok;
}

// The messages of a drop-down list, or of a list box (the same in kind).
struct ListMessages {
  UINT add, reset, count, textLength, text, setSelection, getSelection;
};
static const ListMessages* listMessages(int kind) {
  static const ListMessages combo{CB_ADDSTRING,   CB_RESETCONTENT, CB_GETCOUNT, CB_GETLBTEXTLEN,
                                  CB_GETLBTEXT,   CB_SETCURSEL,    CB_GETCURSEL};
  static const ListMessages box{LB_ADDSTRING, LB_RESETCONTENT, LB_GETCOUNT, LB_GETTEXTLEN,
                                LB_GETTEXT,   LB_SETCURSEL,    LB_GETCURSEL};
  if (kind == CtlDropDown) return &combo;
  if (kind == CtlList) return &box;
  return nullptr;
}

// Item index of a drop-down list or list box as text.
static std::string listItem(const ControlRecord& c, const ListMessages& m, LRESULT index) {
  const LRESULT length = SendMessageW(c.hwnd, m.textLength, static_cast<WPARAM>(index), 0);
  if (length < 0) return std::string();
  std::wstring item(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(c.hwnd, m.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<size_t>(length));
  return narrow(item);
}

int controlExists(int window, int control) { return controlHandle(window, control) != nullptr; }

void setControlText(int window, int control, const std::string& text) {
  withControl(window, control, [&text](const ControlRecord& c) {
    std::wstring wide = widen(text);
    if (c.kind == CtlTextBox) wide = withCrLf(wide);
    win32::runOnWindowThread(GetParent(c.hwnd), [&c, &wide] {
      HWND prev = settingText;
      settingText = c.hwnd;
      if (c.kind == CtlDropDown) {
        const LRESULT index = SendMessageW(c.hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(wide.c_str()));
        SendMessageW(c.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      } else if (c.kind != CtlTabs) {
        SetWindowTextW(c.hwnd, wide.c_str());
      }
      settingText = prev;
    });
  });
}

std::string controlText(int window, int control) {
  std::string text;
  withControl(window, control, [&text](const ControlRecord& c) {
    if (const ListMessages* m = listMessages(c.kind)) {
      const LRESULT index = SendMessageW(c.hwnd, m->getSelection, 0, 0);
      if (index >= 0) text = listItem(c, *m, index);
      return;
    }
    text = narrow(windowText(c.hwnd));
    if (c.kind == CtlTextBox) text = withoutCr(text);
  });
  return text;
}

void setControlState(int window, int control, int state) {
  withControl(window, control, [window, control, state](const ControlRecord& c) {
    if (isCheckable(c.kind)) {
      SendMessageW(c.hwnd, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
    } else if (c.kind == CtlButton || c.kind == CtlImageButton) {
      SendMessageW(c.hwnd, BM_SETSTATE, state ? TRUE : FALSE, 0);
    } else if (c.kind == CtlSpin && c.arrows) {
      // The arrows write the number into the entry: not the user's change.
      win32::runOnWindowThread(GetParent(c.hwnd), [&c, state] {
        HWND prev = settingText;
        settingText = c.hwnd;
        SendMessageW(c.arrows, UDM_SETPOS32, 0, state);
        settingText = prev;
      });
    } else if (c.kind == CtlSlider) {
      SendMessageW(c.hwnd, TBM_SETPOS, TRUE, state);
    } else if (const ListMessages* m = listMessages(c.kind)) {
      SendMessageW(c.hwnd, m->setSelection, static_cast<WPARAM>(state), 0);
    } else if (c.kind == CtlTabs) {
      SendMessageW(c.hwnd, TCM_SETCURSEL, static_cast<WPARAM>(state), 0);
      showPages(window, control);
    }
  });
}

int controlState(int window, int control) {
  int state = 0;
  withControl(window, control, [&state](const ControlRecord& c) {
    if (isCheckable(c.kind)) {
      state = SendMessageW(c.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (c.kind == CtlButton || c.kind == CtlImageButton) {
      state = (SendMessageW(c.hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    } else if (c.kind == CtlSpin && c.arrows) {
      BOOL failed = FALSE;
      state = static_cast<int>(
          SendMessageW(c.arrows, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    } else if (c.kind == CtlSlider) {
      state = static_cast<int>(SendMessageW(c.hwnd, TBM_GETPOS, 0, 0));
    } else if (const ListMessages* m = listMessages(c.kind)) {
      state = static_cast<int>(SendMessageW(c.hwnd, m->getSelection, 0, 0));
    } else if (c.kind == CtlTabs) {
      state = static_cast<int>(SendMessageW(c.hwnd, TCM_GETCURSEL, 0, 0));
    }
  });
  return state;
}

void enableControl(int window, int control, int on) {
  withControl(window, control, [on](const ControlRecord& c) {
    EnableWindow(c.hwnd, on ? TRUE : FALSE);
    if (c.arrows) EnableWindow(c.arrows, on ? TRUE : FALSE);
  });
}

void showControl(int window, int control, int on) {
  HWND tabs = nullptr;
  ControlRecord c;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    auto set = controlSets.find(window);
    if (set == controlSets.end()) return;
    auto it = set->second.controls.find(control);
    if (it == set->second.controls.end()) return;
    it->second.wanted = on;
    c = it->second;
  }
  if (c.tabs) tabs = controlHandle(window, c.tabs);
  const int show = on && (!tabs || selectedPage(tabs) == c.page);
  ShowWindow(c.hwnd, show ? SW_SHOWNA : SW_HIDE);
  if (c.arrows) ShowWindow(c.arrows, show ? SW_SHOWNA : SW_HIDE);
}

void setControlBounds(int window, int control, int x, int y, int width, int height) {
  ControlRecord c;
  {
    std::lock_guard<std::mutex> g(controlsMutex);
    auto set = controlSets.find(window);
    if (set == controlSets.end()) return;
    auto it = set->second.controls.find(control);
    if (it == set->second.controls.end()) return;
    it->second.given = RECT{x, y, x + width, y + height};
    c = it->second;
  }
  placeControl(window, c);
  if (c.anchors) anchorControl(window, control, c.anchors);
}

void setFocus(int window, int control) {
  HWND parent = win32::windowHandle(window);
  HWND target = control ? controlHandle(window, control) : nullptr;
  if (!parent || (control && !target)) return;
  // NOTE: SetFocus works only for windows of the calling thread.
  win32::runOnWindowThread(parent, [window, parent, target] {
    if (target) {
      win32::noteFocusChild(window, target);
      SetFocus(target);
      return;
    }
    win32::noteFocusChild(window, nullptr);
    HWND focus = GetFocus();
    if (focus && IsChild(parent, focus)) SetFocus(parent);
  });
}

int focusedControl(int window) {
  HWND parent = win32::windowHandle(window);
  int id = 0;
  win32::runOnWindowThread(parent, [window, parent, &id] {
    HWND focus = GetFocus();
    if (!focus || !IsChild(parent, focus)) return;
    while (GetParent(focus) != parent) focus = GetParent(focus);
    const int candidate = GetDlgCtrlID(focus);
    if (controlHandle(window, candidate) == focus) id = candidate;
  });
  return id;
}

void setTooltip(int window, int control, const std::string& text) {
  HWND parent = win32::windowHandle(window);
  ControlRecord c;
  if (!parent || !readControl(window, control, c)) return;
  std::wstring wide = widen(text);
  // The tooltip window is made on the window's thread, which then serves it.
  win32::runOnWindowThread(parent, [window, control, parent, &c, &wide] {
    HWND tip = nullptr;
    {
      std::lock_guard<std::mutex> g(controlsMutex);
      tip = controlSets[window].tooltip;
    }
    if (!tip) {
      tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
      if (!tip) return;
      SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
      std::lock_guard<std::mutex> g(controlsMutex);
      controlSets[window].tooltip = tip;
    }
    // NOTE: the version-2 record size is accepted by every comctl32
    // version; the full size of newer headers only by version 6.
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(c.hwnd);
    info.lpszText = wide.data();
    if (wide.empty()) {
      SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    } else if (c.hasTip) {
      SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    } else {
      SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    std::lock_guard<std::mutex> g(controlsMutex);
    auto it = controlSets[window].controls.find(control);
    if (it != controlSets[window].controls.end()) it->second.hasTip = !wide.empty();
  });
}

// The hint shows while the entry is empty and has no focus.
void setCueText(int window, int control, const std::string& text) {
  HWND hwnd = controlHandle(window, control);
  if (hwnd)
    SendMessageW(hwnd, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(widen(text).c_str()));
}

void selectText(int window, int control, int start, int end) {
  HWND hwnd = controlHandle(window, control);
  if (hwnd) SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void addListItem(int window, int control, const std::string& text) {
  withControl(window, control, [window, control, &text](const ControlRecord& c) {
    std::wstring wide = widen(text);
    if (const ListMessages* m = listMessages(c.kind)) {
      SendMessageW(c.hwnd, m->add, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    } else if (c.kind == CtlTabs) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = wide.data();
      const LRESULT count = SendMessageW(c.hwnd, TCM_GETITEMCOUNT, 0, 0);
      SendMessageW(c.hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(count),
                   reinterpret_cast<LPARAM>(&item));
      if (count == 0) {
        placePages(window, control);
        showPages(window, control);
      }
    }
  });
}

void clearList(int window, int control) {
  withControl(window, control, [window, control](const ControlRecord& c) {
    if (const ListMessages* m = listMessages(c.kind)) {
      SendMessageW(c.hwnd, m->reset, 0, 0);
    } else if (c.kind == CtlTabs) {
      SendMessageW(c.hwnd, TCM_DELETEALLITEMS, 0, 0);
      placePages(window, control);
    }
  });
}

int listCount(int window, int control) {
  int count = 0;
  withControl(window, control, [&count](const ControlRecord& c) {
    if (const ListMessages* m = listMessages(c.kind))
      count = static_cast<int>(SendMessageW(c.hwnd, m->count, 0, 0));
    else if (c.kind == CtlTabs)
      count = static_cast<int>(SendMessageW(c.hwnd, TCM_GETITEMCOUNT, 0, 0));
  });
  return count < 0 ? 0 : count;
}

std::string listItemText(int window, int control, int index) {
  std::string text;
  withControl(window, control, [index, &text](const ControlRecord& c) {
    if (const ListMessages* m = listMessages(c.kind)) {
      text = listItem(c, *m, index);
    } else if (c.kind == CtlTabs) {
      wchar_t buffer[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 256;
      if (SendMessageW(c.hwnd, TCM_GETITEMW, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&item)))
        text = narrow(buffer);
    }
  });
  return text;
}

int controlSize(int window, int control, int& width, int& height) {
  width = height = 0;
  HWND hwnd = controlHandle(window, control);
  RECT r{};
  if (!hwnd || !GetWindowRect(hwnd, &r)) return 0;
  width = r.right - r.left;
  height = r.bottom - r.top;
  return 1;
}

void setDropDownWidth(int window, int control, int width) {
  HWND hwnd = controlHandle(window, control);
  if (hwnd) SendMessageW(hwnd, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void setControlImage(int window, int control, int image) {
  withControl(window, control, [image](const ControlRecord& c) {
    HICON icon = win32::imageIcon(image);
    if (!icon) return;
    if (c.kind == CtlImage) {
      SendMessageW(c.hwnd, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    } else if (c.kind == CtlImageButton || c.kind == CtlImageToggle) {
      SetWindowLongW(c.hwnd, GWL_STYLE, GetWindowLongW(c.hwnd, GWL_STYLE) | BS_ICON);
      SendMessageW(c.hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
  });
}

namespace {
// The icons setControlPicture made, by control window; each is released when
// the next picture replaces it. (The named images' icons are kept for the run.)
std::mutex pictureMutex;
std::map<HWND, HICON> pictureIcons;
}  // namespace

void setControlPicture(int window, int control, int image) {
  withControl(window, control, [image](const ControlRecord& c) {
    const bool button = c.kind == CtlImageButton || c.kind == CtlImageToggle;
    if (c.kind != CtlImage && !button) return;
    HICON icon = image ? win32::makeImageIcon(image) : nullptr;
    if (image && !icon) return;
    if (button) {
      if (icon) SetWindowLongW(c.hwnd, GWL_STYLE, GetWindowLongW(c.hwnd, GWL_STYLE) | BS_ICON);
      SendMessageW(c.hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    } else {
      SendMessageW(c.hwnd, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    HICON old = nullptr;
    {
      std::lock_guard<std::mutex> g(pictureMutex);
      auto it = pictureIcons.find(c.hwnd);
      if (it != pictureIcons.end()) old = it->second;
      if (icon) pictureIcons[c.hwnd] = icon;
      else if (it != pictureIcons.end()) pictureIcons.erase(it);
    }
    if (old) DestroyIcon(old);
  });
}

void setControlFont(int window, int control, int font) {
  HWND hwnd = controlHandle(window, control);
  HFONT handle = font ? win32::fontHandle(font) : win32::defaultFont();
  if (hwnd && handle) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
}

// Keeps the control's distance to the anchored edges of its window when the
// window changes size; measured from where the control is now.
void anchorControl(int window, int control, int anchors) {
  ControlRecord c;
  HWND parent = win32::windowHandle(window);
  if (!parent || !readControl(window, control, c)) return;
  RECT r;
  GetWindowRect(c.hwnd, &r);
  if (c.arrows) {
    RECT a;
    GetWindowRect(c.arrows, &a);
    UnionRect(&r, &r, &a);
  }
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  RECT client;
  GetClientRect(parent, &client);
  std::lock_guard<std::mutex> g(controlsMutex);
  auto it = controlSets[window].controls.find(control);
  if (it == controlSets[window].controls.end()) return;
  it->second.anchors = anchors;
  it->second.base = r;
  it->second.baseWidth = client.right;
  it->second.baseHeight = client.bottom;
}

void clearAnchors(int window) {
  std::lock_guard<std::mutex> g(controlsMutex);
  for (auto& entry : controlSets[window].controls) entry.second.anchors = 0;
}

void measureText(int window, int font, const std::string& text, int wrapWidth, int& width,
                 int& height) {
  HWND hwnd = win32::windowHandle(window);
  HDC dc = GetDC(hwnd);
  HFONT handle = font ? win32::fontHandle(font) : win32::defaultFont();
  HGDIOBJ old = handle ? SelectObject(dc, handle) : nullptr;
  const std::wstring wide = widen(text);
  RECT r{0, 0, wrapWidth, 0};
  const UINT flags =
      DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, flags);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  width = r.right - r.left;
  height = r.bottom - r.top;
}

int edgeWidth() { return GetSystemMetrics(SM_CXEDGE); }

int scrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

}  // namespace plat
