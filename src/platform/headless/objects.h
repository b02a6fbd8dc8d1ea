// The GUI objects of the headless backend: windows with their controls,
// timers and shortcuts, menus, and one event queue per window-owning thread.
// Everything here is guarded by clockMutex.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/headless/internal.h"

namespace headless {

constexpr int screenWidth = 1920, screenHeight = 1080;
constexpr int taskbarHeight = 40;

struct Control {
  int id = 0, kind = 0, flags = 0, maxLength = 0, minValue = 0, maxValue = 0;
  int tabs = 0, page = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text, tooltip, cue;
  int state = 0, enabled = 1, visible = 1;
  int selStart = 0, selEnd = 0;  // in characters; equal: the caret
  std::vector<std::string> items;
  int image = 0, font = 0, dropWidth = 0;
  int picture = 0;  // image handle of setControlPicture (0: none)
  int order = 0;    // creation order in its window, the order Tab walks
  // Anchors and the geometry they are measured from.
  int anchors = 0, baseX = 0, baseY = 0, baseW = 0, baseH = 0, baseWinW = 0, baseWinH = 0;
};

struct Timer {
  int ms = 0;
  int64_t due = 0;  // program tick of the next event
};

struct Shortcut {
  int key, modifiers, id;
};

struct ThreadRec;

struct Window {
  int id = 0, style = 0, owner = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle = client area
  std::string title;
  int visible = 0, enabled = 1, topmost = 0, layered = 0, alpha = 255, flashed = 0;
  uint32_t colour = 0;
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  int menuBar = 0;
  int focus = 0;  // focused control, 0 none
  int created = 0;  // controls created so far (the next control's order)
  int watchesTaskbar = 0;
  ThreadRec* thread = nullptr;  // the thread that created it
  std::map<int, Control> controls;
  std::vector<Shortcut> shortcuts;
  std::map<int, Timer> timers;
};

// An event waiting in a thread's queue; the press of a driver's drag carries
// the distance the window moves if the program starts a system drag for it.
struct Queued {
  plat::Event ev;
  int drag = 0, dx = 0, dy = 0;
};

// A piece of user input, applied by the owner thread when it takes it.
using Input = std::function<void(ThreadRec&)>;

struct ThreadRec {
  Waiter waiter;
  // Notifications and posted events: served before input, as a window
  // system serves sent and posted messages before input messages.
  std::deque<Queued> events;
  std::deque<Input> input;
  bool waiting = false;  // inside waitEvent
  int64_t wakeAt = -1;   // program tick its wait ends at (-1: none)
  bool alive = true;     // the thread has not ended
  int windows = 0;       // windows it owns
  // The drag whose press the thread handles right now (0: none).
  int dragWindow = 0, dragDx = 0, dragDy = 0;
};

struct MenuEntry {
  int id = 0, kind = plat::MenuText;
  std::string text;
  int state = plat::MenuEnabled, checked = 0;
  int submenu = 0;  // a submenu entry names its menu
};

struct Menu {
  int popup = 0;
  std::vector<MenuEntry> entries;
};

extern std::map<int, Window> windows;
extern std::map<int, Menu> menus;
extern int activeWindow;  // 0: another program's window is active
extern int cursorX, cursorY;
extern int cursorShown;  // display counter: 0 shown, below 0 hidden
extern plat::Rect cursorClip;
extern int cursorClipped;

ThreadRec& selfThreadLocked();
ThreadRec* mainThreadLocked();
Window* findWindowLocked(int id);
Control* findControlLocked(int window, int control);
// Queues a notification for the thread that owns the window.
void queueLocked(const Window& w, const plat::Event& ev);
void queueLocked(ThreadRec* t, const Queued& q);
void queueInputLocked(const Window& w, Input input);
// Makes window the active one; the window that loses the activation is told.
void activateLocked(int window);
// Moves the keyboard focus of w to control (0: none) and raises the focus
// events; user 1 selects the whole text of an entry that gets it, as a user
// who tabs into a field finds it.
void setFocusLocked(Window& w, int control, int user);
// The control is shown, including its tab page.
bool controlShownLocked(const Window& w, const Control& c);
void setWindowPosLocked(Window& w, int x, int y);
void setWindowSizeLocked(Window& w, int width, int height);
bool isEntry(int kind);
// The user can type into the control.
bool isEditable(const Control& c);
// A character typed into c (one UTF-8 character); it replaces the selection.
// Returns false when the control refuses it (digits only, the length limit).
bool typeCharLocked(Window& w, Control& c, const std::string& ch);
// Deletes the selected text; false when nothing was selected.
bool deleteSelectionLocked(Window& w, Control& c);
void setControlStateLocked(Control& c, int state);
std::string controlTextLocked(const Control& c);
// Menu entry with id in menu or its submenus.
MenuEntry* findMenuEntryLocked(int menu, int id);

}  // namespace headless
