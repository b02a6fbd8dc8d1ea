// Windows and event queues of the headless backend. Windows are records in
// memory; each thread that owns windows has its own queue, and posted events
// always go to the main thread's queue. The driver's user input waits in the
// owner thread's queue too and takes effect when that thread takes it.
#include "platform/gui.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/internal.h"
#include "platform/headless/objects.h"

namespace headless {

std::map<int, Window> windows;
std::map<int, Menu> menus;
int activeWindow = 0;
int cursorX = screenWidth / 2, cursorY = screenHeight / 2;
int cursorShown = 0;  // ShowCursor-style display counter
plat::Rect cursorClip{};
int cursorClipped = 0;
std::condition_variable idleChanged;

namespace {

// Never freed: detached threads may still use their records while the
// process ends.
auto& threadRecs = *new std::vector<std::unique_ptr<ThreadRec>>;
ThreadRec* mainRec = nullptr;

// Marks the calling thread's record dead when the thread ends, so that a
// window it left behind does not keep the program from counting as idle.
struct SelfRecord {
  ThreadRec* rec = nullptr;
  ~SelfRecord() {
    if (!rec) return;
    std::lock_guard<std::mutex> g(clockMutex);
    rec->alive = false;
    rec->waiting = false;
    idleChanged.notify_all();
  }
};
thread_local SelfRecord self;

// A thread whose wait has run out (a window timer or its timeout came due,
// a clock skip passed it) has work to do even while it has not woken yet.
bool threadIdle(const ThreadRec& t) {
  return t.waiting && t.events.empty() && t.input.empty() &&
         (t.wakeAt < 0 || t.wakeAt > ticksLocked());
}

plat::Event windowEvent(int type, int window) {
  plat::Event ev{};
  ev.type = type;
  ev.window = window;
  return ev;
}

// Hides a shown window; the active window loses the activation with it.
void hideLocked(Window& w) {
  if (!w.visible) return;
  w.visible = 0;
  emit("window " + std::to_string(w.id) + " hidden");
  if (activeWindow == w.id) {
    activeWindow = 0;
    queueLocked(w, windowEvent(plat::EventOtherActivated, w.id));
  }
}

void showLocked(Window& w) {
  if (w.visible) return;
  w.visible = 1;
  emit("window " + std::to_string(w.id) + " shown");
}

// Applies the anchors of the window's controls after a size change.
void applyAnchorsLocked(Window& w) {
  for (auto& [id, c] : w.controls) {
    if (!c.anchors) continue;
    const int dx = w.width - c.baseWinW, dy = w.height - c.baseWinH;
    c.x = c.baseX;
    c.width = c.baseW;
    if (c.anchors & plat::AnchorRight) {
      if (c.anchors & plat::AnchorLeft)
        c.width = c.baseW + dx;
      else
        c.x = c.baseX + dx;
    }
    c.y = c.baseY;
    c.height = c.baseH;
    if (c.anchors & plat::AnchorBottom) {
      if (c.anchors & plat::AnchorTop)
        c.height = c.baseH + dy;
      else
        c.y = c.baseY + dy;
    }
  }
}

}  // namespace

ThreadRec& selfThreadLocked() {
  if (!self.rec) {
    threadRecs.push_back(std::make_unique<ThreadRec>());
    self.rec = threadRecs.back().get();
  }
  return *self.rec;
}

ThreadRec* mainThreadLocked() { return mainRec; }

void markMainThread() {
  std::lock_guard<std::mutex> g(clockMutex);
  mainRec = &selfThreadLocked();
}

bool programIdleLocked() {
  if (!mainRec || !threadIdle(*mainRec)) return false;
  for (const auto& t : threadRecs)
    if (t->alive && t->windows > 0 && !threadIdle(*t)) return false;
  return true;
}

Window* findWindowLocked(int id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

void queueLocked(ThreadRec* t, const Queued& q) {
  if (!t) return;
  t->events.push_back(q);
  t->waiter.cv.notify_one();
}

void queueLocked(const Window& w, const plat::Event& ev) {
  Queued q{ev};
  if (!q.ev.time) q.ev.time = static_cast<uint64_t>(ticksLocked());
  queueLocked(w.thread, q);
}

void queueInputLocked(const Window& w, Input input) {
  w.thread->input.push_back(std::move(input));
  w.thread->waiter.cv.notify_one();
}

void activateLocked(int window) {
  if (window == activeWindow) return;
  const int old = activeWindow;
  activeWindow = window;
  if (Window* o = findWindowLocked(old))
    queueLocked(*o, windowEvent(plat::EventOtherActivated, old));
}

void setWindowPosLocked(Window& w, int x, int y) {
  if (w.x == x && w.y == y) return;
  w.x = x;
  w.y = y;
  emit("window " + std::to_string(w.id) + " moved " + std::to_string(x) + " " + std::to_string(y));
}

void setWindowSizeLocked(Window& w, int width, int height) {
  // The size limits bind every change of size, as they do on Windows for
  // windows with a frame.
  if (w.minW > 0) width = std::max(width, w.minW);
  if (w.minH > 0) height = std::max(height, w.minH);
  if (w.maxW > 0) width = std::min(width, w.maxW);
  if (w.maxH > 0) height = std::min(height, w.maxH);
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (w.width == width && w.height == height) return;
  w.width = width;
  w.height = height;
  applyAnchorsLocked(w);
  emit("window " + std::to_string(w.id) + " resized " + std::to_string(width) + " " +
       std::to_string(height));
}

}  // namespace headless

namespace plat {

using namespace headless;

int createWindow(const WindowDesc& desc) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (desc.id <= 0 || windows.count(desc.id)) return 0;
  Window& w = windows[desc.id];
  w.id = desc.id;
  w.style = desc.style;
  w.owner = desc.owner;
  w.width = std::max(desc.width, 0);
  w.height = std::max(desc.height, 0);
  if (desc.x == INT32_MIN && desc.y == INT32_MIN) {
    w.x = (screenWidth - w.width) / 2;
    w.y = (screenHeight - w.height) / 2;
  } else {
    w.x = desc.x;
    w.y = desc.y;
  }
  w.title = desc.title;
  w.layered = (desc.style & WinLayered) ? 1 : 0;
  w.thread = &selfThreadLocked();
  w.thread->windows++;
  emit("window " + std::to_string(w.id) + " created");
  return 1;
}

void destroyWindow(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  if (activeWindow == window) activeWindow = 0;
  ThreadRec* t = w->thread;
  // Events still queued for the window go with it.
  auto& q = t->events;
  q.erase(std::remove_if(q.begin(), q.end(),
                         [window](const Queued& e) {
                           return e.ev.window == window && e.ev.type != EventCustom;
                         }),
          q.end());
  if (t->dragWindow == window) t->dragWindow = 0;
  t->windows--;
  windows.erase(window);
  emit("window " + std::to_string(window) + " destroyed");
  idleChanged.notify_all();
}

int windowExists(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  return findWindowLocked(window) ? 1 : 0;
}

void showWindow(int window, int show, int activate) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  if (show) {
    showLocked(*w);
    if (activate) activateLocked(window);
  } else {
    hideLocked(*w);
  }
}

void animateWindow(int window, int show, int ms) {
  {
    // NOTE: as on Windows, animating a window into the state it is already
    // in fails at once.
    std::lock_guard<std::mutex> g(clockMutex);
    Window* w = findWindowLocked(window);
    if (!w || (w->visible != 0) == (show != 0)) return;
  }
  sleepMs(ms);
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  if (show) {
    // Showing with an animation activates the window.
    showLocked(*w);
    activateLocked(window);
  } else {
    hideLocked(*w);
  }
}

void activateWindow(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (findWindowLocked(window)) activateLocked(window);
}

int foregroundWindow() {
  std::lock_guard<std::mutex> g(clockMutex);
  return activeWindow;
}

void enableWindow(int window, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->enabled = on ? 1 : 0;
}

void setWindowTitle(int window, const std::string& title) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w || w->title == title) return;
  w->title = title;
  emit("window " + std::to_string(window) + " title " + quote(title));
}

int windowRect(int window, Rect& r) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return 0;
  r = Rect{w->x, w->y, w->x + w->width, w->y + w->height};
  return 1;
}

void moveWindow(int window, int x, int y) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) setWindowPosLocked(*w, x, y);
}

void resizeWindow(int window, int width, int height) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) setWindowSizeLocked(*w, width, height);
}

void setSizeLimits(int window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  w->minW = minWidth;
  w->minH = minHeight;
  w->maxW = maxWidth;
  w->maxH = maxHeight;
}

void setTopmost(int window, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  on = on ? 1 : 0;
  if (!w || w->topmost == on) return;
  w->topmost = on;
  emit("window " + std::to_string(window) + " topmost " + std::to_string(on));
}

void flashWindow(int window, int invert) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  // Inverting flips the caption between its two looks; otherwise it returns
  // to the normal one.
  const int flashed = invert ? !w->flashed : 0;
  if (flashed == w->flashed) return;
  w->flashed = flashed;
  emit("window " + std::to_string(window) + " flash " + std::to_string(flashed));
}

void setLayered(int window, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  w->layered = on ? 1 : 0;
  if (!on) w->alpha = 255;  // an ordinary window is opaque
}

void setLayeredAlpha(int window, int alpha) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  // NOTE: as on Windows, only a layered window takes an opacity.
  if (!w || !w->layered) return;
  alpha = std::clamp(alpha, 0, 255);
  if (w->alpha == alpha) return;
  w->alpha = alpha;
  emit("window " + std::to_string(window) + " alpha " + std::to_string(alpha));
}

void setDialogFrame(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->style |= WinDialogFrame;
}

void setWindowColour(int window, uint32_t colour) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->colour = colour;
}

void beginSystemDrag(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  ThreadRec* t = w->thread;
  // Only the press of a driver's drag, while its thread handles it, moves
  // the window; any other press is released at once.
  if (t->dragWindow != window) return;
  t->dragWindow = 0;
  cursorX += t->dragDx;
  cursorY += t->dragDy;
  setWindowPosLocked(*w, w->x + t->dragDx, w->y + t->dragDy);
}

void beginKeyboardMove(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (findWindowLocked(window)) emit("window " + std::to_string(window) + " keyboard move");
}

int windowVisible(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  return w && w->visible ? 1 : 0;
}

void repaintWindow(int) {}

void screenSize(int& width, int& height) {
  width = screenWidth;
  height = screenHeight;
}

Rect workArea() { return Rect{0, 0, screenWidth, screenHeight - taskbarHeight}; }

int screenDpiY() { return 96; }

void cursorPos(int& x, int& y) {
  std::lock_guard<std::mutex> g(clockMutex);
  x = cursorX;
  y = cursorY;
}

void showCursor(int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  cursorShown += on ? 1 : -1;
}

void clipCursor(const Rect* r) {
  std::lock_guard<std::mutex> g(clockMutex);
  cursorClipped = r ? 1 : 0;
  if (r) cursorClip = *r;
}

void cursorClipRect(Rect& r) {
  std::lock_guard<std::mutex> g(clockMutex);
  r = cursorClipped ? cursorClip : Rect{0, 0, screenWidth, screenHeight};
}

// A window's outer rectangle is its client area here.
int clientOrigin(int window, int& x, int& y) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  x = w ? w->x : 0;
  y = w ? w->y : 0;
  return w ? 1 : 0;
}

// The classic light grey of button faces.
uint32_t buttonFaceColour() { return 0x00F0F0F0; }


int waitEvent(Event& ev, int ms) {
  std::unique_lock<std::mutex> lock(clockMutex);
  ThreadRec& t = selfThreadLocked();
  // Whatever the last event was, its handling is over: a drag's press that
  // the program did not hand to the system moves nothing.
  t.dragWindow = 0;
  const int64_t deadline = ms < 0 ? -1 : ticksLocked() + ms;
  for (;;) {
    if (!t.events.empty()) {
      const Queued q = t.events.front();
      t.events.pop_front();
      if (q.drag) {
        t.dragWindow = q.ev.window;
        t.dragDx = q.dx;
        t.dragDy = q.dy;
      }
      ev = q.ev;
      return 1;
    }
    if (!t.input.empty()) {
      // User input takes effect now, in order with the events the thread
      // has handled before it; what it raises is served next.
      const Input input = std::move(t.input.front());
      t.input.pop_front();
      input(t);
      continue;
    }
    // Window timers come last, as they do on Windows; a timer that fell
    // behind by more than one period fires once.
    const int64_t now = ticksLocked();
    Window* dueWindow = nullptr;
    int dueTimer = 0;
    int64_t dueAt = -1, next = -1;
    for (auto& [id, w] : windows) {
      if (w.thread != &t) continue;
      for (auto& [timer, tm] : w.timers) {
        if (tm.due <= now && (dueAt < 0 || tm.due < dueAt)) {
          dueWindow = &w;
          dueTimer = timer;
          dueAt = tm.due;
        }
        if (next < 0 || tm.due < next) next = tm.due;
      }
    }
    if (dueWindow) {
      Timer& tm = dueWindow->timers[dueTimer];
      tm.due += tm.ms;
      if (tm.due <= now) tm.due = now + tm.ms;
      ev = Event{};
      ev.type = EventTimer;
      ev.window = dueWindow->id;
      ev.control = dueTimer;
      return 1;
    }
    if (deadline >= 0 && now >= deadline) {
      ev = Event{};
      ev.type = EventTimeout;
      return 0;
    }
    const int64_t wake = deadline < 0 ? next : (next < 0 ? deadline : std::min(deadline, next));
    t.waiting = true;
    t.wakeAt = wake;
    idleChanged.notify_all();
    waitOnce(lock, t.waiter, wake);
    t.waiting = false;
  }
}

void postMainEvent(int number, int control, int value) {
  Event ev{};
  ev.type = EventCustom;
  ev.detail = number;
  ev.control = control;
  ev.value = value;
  std::lock_guard<std::mutex> g(clockMutex);
  queueLocked(mainRec, Queued{ev});
}

void startWindowTimer(int window, int timer, int ms) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return;
  // NOTE: Windows raises periods below 10 ms to 10 ms.
  ms = std::max(ms, 10);
  const int64_t due = ticksLocked() + ms;
  w->timers[timer] = Timer{ms, due};
  // The owner may sleep without a deadline; it must learn of the new one.
  ThreadRec& t = *w->thread;
  if (t.waiting && (t.wakeAt < 0 || due < t.wakeAt)) t.wakeAt = due;
  t.waiter.cv.notify_one();
}

void stopWindowTimer(int window, int timer) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->timers.erase(timer);
}

}  // namespace plat

namespace headless {

// "cursor x=X y=Y shown=N clipped=0|1 clip=L,T,R,B" (shown is the
// display counter: 0 shown, below 0 hidden).
std::string describeCursor() {
  std::lock_guard<std::mutex> g(clockMutex);
  return "cursor x=" + std::to_string(cursorX) + " y=" + std::to_string(cursorY) +
         " shown=" + std::to_string(cursorShown) + " clipped=" + std::to_string(cursorClipped) +
         " clip=" + std::to_string(cursorClip.left) + "," + std::to_string(cursorClip.top) + "," +
         std::to_string(cursorClip.right) + "," + std::to_string(cursorClip.bottom);
}

}  // namespace headless
