// Menus and keyboard shortcuts on Windows. Menus are numbered like windows;
// a shortcut is a key with modifiers that raises a menu event of its window.
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui.h"
#include "platform/win32/native.h"

using win32::widen;

namespace {

struct Shortcut {
  int key, modifiers, id;
};

std::mutex menusMutex;
std::map<int, HMENU> menus;                      // guarded by menusMutex
std::map<int, HWND> menuBarOwners;               // menu bar number -> its window
std::map<int, std::vector<Shortcut>> shortcuts;  // window number -> its shortcuts

HMENU menuHandle(int menu) {
  std::lock_guard<std::mutex> g(menusMutex);
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : it->second;
}

// Menu bars show a change only once they are drawn again.
void redrawMenuBars() {
  std::vector<HWND> owners;
  {
    std::lock_guard<std::mutex> g(menusMutex);
    for (const auto& entry : menuBarOwners) owners.push_back(entry.second);
  }
  for (HWND hwnd : owners)
    if (IsWindow(hwnd)) DrawMenuBar(hwnd);
}

UINT stateFlags(int state) { return state == plat::MenuGreyed ? MFS_GRAYED : MFS_ENABLED; }

// The modifiers held down now, as the thread's input state knows them.
int heldModifiers(const MSG& msg) {
  int mods = 0;
  if (GetKeyState(VK_CONTROL) < 0) mods |= plat::ModCtrl;
  // NOTE: WM_SYSKEYDOWN says in bit 29 of lParam that Alt is held.
  if (GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29))))
    mods |= plat::ModAlt;
  if (GetKeyState(VK_SHIFT) < 0) mods |= plat::ModShift;
  return mods;
}

}  // namespace

namespace win32 {

int takeShortcut(const MSG& msg) {
  const int window = windowNumberOf(msg.hwnd);
  if (!window) return 0;
  const int key = static_cast<int>(msg.wParam);
  const int mods = heldModifiers(msg);
  int id = -1;
  {
    std::lock_guard<std::mutex> g(menusMutex);
    auto it = shortcuts.find(window);
    if (it == shortcuts.end()) return 0;
    for (const Shortcut& s : it->second)
      if (s.key == key && s.modifiers == mods) {
        id = s.id;
        break;
      }
  }
  if (id < 0) return 0;
  // A key held down repeats; the shortcut fires once per press.
  const int repeat = (msg.lParam & (1 << 30)) != 0;
  if (!repeat) {
    plat::Event ev{};
    ev.type = plat::EventMenu;
    ev.window = window;
    ev.control = id;
    queueEvent(ev);
  }
  return 1;
}

void forgetShortcuts(int window) {
  std::lock_guard<std::mutex> g(menusMutex);
  shortcuts.erase(window);
}

}  // namespace win32

namespace plat {

int createMenu(int menu, int popup) {
  HMENU handle = popup ? CreatePopupMenu() : CreateMenu();
  if (!handle) return 0;
  std::lock_guard<std::mutex> g(menusMutex);
  auto it = menus.find(menu);
  if (it != menus.end()) DestroyMenu(it->second);
  menus[menu] = handle;
  return 1;
}

void appendMenuEntry(int menu, int id, int kind, const std::string& text, int state) {
  HMENU handle = menuHandle(menu);
  if (!handle) return;
  std::wstring caption = widen(text);
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE;
  item.wID = static_cast<UINT>(id);
  item.fState = stateFlags(state);
  if (kind == MenuSeparator) {
    item.fType = MFT_SEPARATOR;
  } else {
    item.fType = MFT_STRING;
    item.fMask |= MIIM_STRING;
    item.dwTypeData = caption.data();
  }
  InsertMenuItemW(handle, static_cast<UINT>(GetMenuItemCount(handle)), TRUE, &item);
  redrawMenuBars();
}

// The submenu's entry carries the submenu's number as its id, so that it can
// be removed by id like any other entry.
void appendSubmenu(int menu, int submenu, const std::string& title) {
  HMENU handle = menuHandle(menu);
  HMENU sub = menuHandle(submenu);
  if (!handle || !sub) return;
  std::wstring caption = widen(title);
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
  item.fType = MFT_STRING;
  item.wID = static_cast<UINT>(submenu);
  item.hSubMenu = sub;
  item.dwTypeData = caption.data();
  InsertMenuItemW(handle, static_cast<UINT>(GetMenuItemCount(handle)), TRUE, &item);
  redrawMenuBars();
}

void removeMenuEntry(int menu, int id) {
  HMENU handle = menuHandle(menu);
  if (!handle) return;
  RemoveMenu(handle, static_cast<UINT>(id), MF_BYCOMMAND);
  redrawMenuBars();
}

void updateMenuEntry(int menu, int id, const std::string& text, int state) {
  HMENU handle = menuHandle(menu);
  if (!handle) return;
  std::wstring caption = widen(text);
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING | MIIM_STATE;
  item.dwTypeData = caption.data();
  // Keep the tick: the state word holds it too.
  MENUITEMINFOW old{};
  old.cbSize = sizeof old;
  old.fMask = MIIM_STATE;
  GetMenuItemInfoW(handle, static_cast<UINT>(id), FALSE, &old);
  item.fState = stateFlags(state) | (old.fState & MFS_CHECKED);
  SetMenuItemInfoW(handle, static_cast<UINT>(id), FALSE, &item);
  redrawMenuBars();
}

void checkMenuEntry(int menu, int id, int on) {
  HMENU handle = menuHandle(menu);
  if (handle)
    CheckMenuItem(handle, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Attaches the menu bar and grows the window by its height, so the client
// area keeps its size.
void attachMenuBar(int window, int menu) {
  HWND hwnd = win32::windowHandle(window);
  HMENU handle = menuHandle(menu);
  if (!hwnd || !handle) return;
  RECT client;
  GetClientRect(hwnd, &client);
  SetMenu(hwnd, handle);
  DrawMenuBar(hwnd);
  {
    std::lock_guard<std::mutex> g(menusMutex);
    menuBarOwners[menu] = hwnd;
  }
  resizeWindow(window, client.right - client.left, client.bottom - client.top);
}

int menuBarHeight(int window) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd || !GetMenu(hwnd)) return 0;
  MENUBARINFO info{};
  info.cbSize = sizeof info;
  if (GetMenuBarInfo(hwnd, OBJID_MENU, 0, &info)) return info.rcBar.bottom - info.rcBar.top;
  return GetSystemMetrics(SM_CYMENU);
}

// NOTE: a popup menu of a window that is not in the foreground does not
// close when the user clicks elsewhere; making the owner the foreground
// window first and posting it a message afterwards (WM_NULL) fixes both
// halves of that, which the notification area needs most.
void popupMenu(int menu, int owner, int x, int y) {
  HWND hwnd = win32::windowHandle(owner);
  HMENU handle = menuHandle(menu);
  if (!hwnd || !handle) return;
  win32::runOnWindowThread(hwnd, [hwnd, handle, x, y] {
    SetForegroundWindow(hwnd);
    const UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    const BOOL chosen = TrackPopupMenuEx(handle, flags, x, y, hwnd, nullptr);
    PostMessageW(hwnd, WM_NULL, 0, 0);
    // The choice comes through the owner's loop like a menu bar's.
    if (chosen) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  });
}

void addShortcut(int window, int key, int modifiers, int id) {
  std::lock_guard<std::mutex> g(menusMutex);
  shortcuts[window].push_back(Shortcut{key, modifiers, id});
}

void removeShortcuts(int window) { win32::forgetShortcuts(window); }

}  // namespace plat
