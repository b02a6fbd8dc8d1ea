// The notification-area icon of the headless backend: its image, tooltip and
// balloons are printed for the script, and the driver clicks it.
#include "platform/tray.h"

#include <climits>
#include <cstdint>
#include <map>

#include "base/text.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/headless/objects.h"

namespace headless {

namespace {

struct Icon {
  int window = 0, image = 0;
  std::string tooltip;
  int64_t changedAt[2] = {INT64_MIN / 2, INT64_MIN / 2};  // program ticks of the last two image changes
};
std::map<int, Icon> icons;  // guarded by clockMutex
// Every request the program made of the notification area (add, remove,
// image, tooltip, balloon), answered or not; guarded by clockMutex.
long shellCalls = 0;

// Where the icon sits on the screen: in the taskbar, near its right end.
constexpr int iconX = screenWidth - 80, iconY = screenHeight - taskbarHeight / 2;

Icon* findIconLocked(int icon) {
  auto it = icons.find(icon);
  return it == icons.end() ? nullptr : &it->second;
}

const char* balloonWord(int kind) {
  switch (kind) {
    case plat::BalloonInfo:
      return "info";
    case plat::BalloonWarning:
      return "warning";
    case plat::BalloonError:
      return "error";
  }
  return "none";
}

}  // namespace

std::string userTray(const std::string& button) {
  int what = 0;
  if (button == "left")
    what = plat::TrayLeftDown;
  else if (button == "double")
    what = plat::TrayLeftDouble;
  else if (button == "right")
    what = plat::TrayRightDown;
  else if (button == "middle")
    what = plat::TrayMiddleDown;
  else if (button == "right-double")
    what = plat::TrayRightDouble;
  else
    return "unknown tray button " + button;
  std::lock_guard<std::mutex> g(clockMutex);
  if (icons.empty()) return "no tray icon";
  const int icon = icons.begin()->first;
  Window* w = findWindowLocked(icons.begin()->second.window);
  if (!w) return "no window " + std::to_string(icons.begin()->second.window);
  cursorX = iconX;
  cursorY = iconY;
  // The notification area serves the icon whether or not its window is shown.
  // The press happens now, however long the icon's thread takes to hear of it.
  const uint64_t at = static_cast<uint64_t>(ticksLocked());
  queueInputLocked(*w, [icon, what, at](ThreadRec&) {
    Icon* i = findIconLocked(icon);
    Window* o = i ? findWindowLocked(i->window) : nullptr;
    if (!o) return;
    plat::Event ev{};
    ev.type = plat::EventTray;
    ev.window = o->id;
    ev.control = icon;
    ev.detail = what;
    ev.time = at;
    queueLocked(*o, ev);
  });
  return "";
}

void userShellRestart() {
  std::lock_guard<std::mutex> g(clockMutex);
  // The new shell starts without anybody's icons and tells the windows that
  // asked so.
  icons.clear();
  for (auto& [id, w] : windows) {
    if (!w.watchesTaskbar) continue;
    plat::Event ev{};
    ev.type = plat::EventTaskbarCreated;
    ev.window = id;
    queueLocked(w, ev);
  }
}

std::string describeTray() {
  std::lock_guard<std::mutex> g(clockMutex);
  if (icons.empty())
    return "tray icon=- image=0 tooltip=\"\" blinking=0 calls=" + std::to_string(shellCalls);
  const auto& [id, i] = *icons.begin();
  // An icon whose image changed twice within the last three seconds blinks.
  const int blinking = ticksLocked() - i.changedAt[0] <= 3000 ? 1 : 0;
  return "tray icon=" + std::to_string(id) + " image=" + std::to_string(i.image) +
         " tooltip=" + quote(i.tooltip) + " blinking=" + std::to_string(blinking) +
         " calls=" + std::to_string(shellCalls);
}

}  // namespace headless

namespace plat {

using namespace headless;

int addTrayIcon(int window, int icon, int image) {
  std::lock_guard<std::mutex> g(clockMutex);
  ++shellCalls;
  if (icons.count(icon) || !findWindowLocked(window)) return 0;
  icons[icon] = Icon{window, image, ""};
  emit("tray add " + std::to_string(icon) + " image=" + std::to_string(image));
  return 1;
}

void removeTrayIcon(int icon) {
  std::lock_guard<std::mutex> g(clockMutex);
  ++shellCalls;
  if (icons.erase(icon)) emit("tray remove " + std::to_string(icon));
}

int trayIconExists(int icon) {
  std::lock_guard<std::mutex> g(clockMutex);
  return icons.count(icon) ? 1 : 0;
}

void setTrayImage(int icon, int image) {
  std::lock_guard<std::mutex> g(clockMutex);
  ++shellCalls;
  Icon* i = findIconLocked(icon);
  if (!i || i->image == image) return;
  i->image = image;
  i->changedAt[0] = i->changedAt[1];
  i->changedAt[1] = ticksLocked();
  emit("tray image " + std::to_string(image));
}

void setTrayTooltip(int icon, const std::string& text) {
  std::lock_guard<std::mutex> g(clockMutex);
  ++shellCalls;
  Icon* i = findIconLocked(icon);
  const std::string cut = cutChars(text, 63);
  if (!i || i->tooltip == cut) return;
  i->tooltip = cut;
  emit("tray tooltip " + quote(cut));
}

int showTrayBalloon(int icon, const std::string& title, const std::string& text, int balloonIcon,
                    int realtime) {
  std::lock_guard<std::mutex> g(clockMutex);
  ++shellCalls;
  if (!findIconLocked(icon)) return 0;
  // The notification record holds at most 63 characters of title and 255 of text.
  emit(std::string("balloon ") + balloonWord(balloonIcon) + " realtime=" + (realtime ? "1" : "0") +
       " " + quote(cutChars(title, 63)) + " " + quote(cutChars(text, 255)));
  return 1;
}

void watchTaskbarRestart(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->watchesTaskbar = 1;
}

}  // namespace plat
