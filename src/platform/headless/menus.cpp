// Menus and keyboard shortcuts of the headless backend. A popped-up menu is
// printed for the script and stays open until the driver chooses an entry;
// the program does not wait for it.
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/headless/objects.h"

namespace headless {

namespace {

// Both variables are read and written only under clockMutex. popupMenu sets them together;
// userChoose clears openMenu alone, so openOwner means something only while openMenu is non-zero.
int openMenu = 0;   // the menu popped up last, 0 when closed
int openOwner = 0;  // its owner window

Menu* findMenuLocked(int menu) {
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : &it->second;
}

// Position of the entry with id in menu m, or -1.
int entryIndex(const Menu& m, int id) {
  // Entries that open a submenu are skipped, so an id never resolves to one. Separators do match,
  // which is why userChoose and userMenuBar test the kind themselves. With duplicate ids the first
  // entry wins.
  for (size_t i = 0; i < m.entries.size(); ++i)
    if (m.entries[i].id == id && !m.entries[i].submenu) return static_cast<int>(i);
  return -1;
}

// The menu (m or one of its submenus) that holds the entry with id; as on
// Windows, entries named by id are looked for in submenus too.
Menu* menuHoldingLocked(int menu, int id, int depth = 0) {
  Menu* m = findMenuLocked(menu);
  // The starting menu has depth 0, so nine levels (0 to 8) are searched. The limit also ends the
  // recursion when two menus contain each other, since appendSubmenu refuses only a menu placed
  // directly in itself.
  if (!m || depth > 8) return nullptr;
  // A menu's own entries win over an equal id in a submenu; submenus are then searched depth
  // first, in entry order.
  if (entryIndex(*m, id) >= 0) return m;
  for (const MenuEntry& e : m->entries)
    if (e.submenu)
      if (Menu* sub = menuHoldingLocked(e.submenu, id, depth + 1)) return sub;
  return nullptr;
}

std::string entryLine(const MenuEntry& e) {
  // Tested before the kind because appendSubmenu sets only the submenu number and the text.
  if (e.submenu) return "menu-sub " + std::to_string(e.submenu) + " " + quote(e.text);
  if (e.kind == plat::MenuSeparator) return "menu-separator " + std::to_string(e.id);
  return "menu-entry " + std::to_string(e.id) +
         (e.state == plat::MenuGreyed ? " state=greyed" : " state=enabled") +
         " checked=" + std::to_string(e.checked) + " " + quote(e.text);
}

// The user's choice of entry id reaches the owner window's thread as input.
void queueMenuEventLocked(Window& w, int owner, int id) {
  // The lambda captures the window number, not w, because the window may be gone by the time its
  // thread takes the input. It is looked up again then, and the choice is dropped if nothing is
  // found.
  queueInputLocked(w, [owner, id](ThreadRec&) {
    Window* o = findWindowLocked(owner);
    if (!o) return;
    plat::Event ev{};
    ev.type = plat::EventMenu;
    ev.window = owner;
    ev.control = id;
    queueLocked(*o, ev);
  });
}

}  // namespace

// The result points into the menu's entry list, so use it before releasing clockMutex: appending
// or removing entries can invalidate it.
MenuEntry* findMenuEntryLocked(int menu, int id) {
  Menu* m = menuHoldingLocked(menu, id);
  return m ? &m->entries[entryIndex(*m, id)] : nullptr;
}

std::string userChoose(int id, int none) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (!openMenu) return "no menu is open";
  if (none) {
    openMenu = 0;
    return "";
  }
  MenuEntry* e = findMenuEntryLocked(openMenu, id);
  if (!e || e->kind == plat::MenuSeparator)
    return "no entry " + std::to_string(id) + " in the open menu";
  // A greyed entry cannot be chosen; the menu stays open.
  if (e->state == plat::MenuGreyed) return "entry " + std::to_string(id) + " is greyed";
  Window* w = findWindowLocked(openOwner);
  // Errors above leave the menu open for another try. From here it is closed, even if the owner
  // window no longer exists and the script gets an error text.
  openMenu = 0;
  if (!w) return "no window " + std::to_string(openOwner);
  const int owner = openOwner;
  queueMenuEventLocked(*w, owner, id);
  return "";
}

std::string userMenuBar(int window, int id) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  if (!w) return "no window " + std::to_string(window);
  if (!w->visible || !w->enabled) return "window " + std::to_string(window) + " is not usable";
  if (!w->menuBar) return "window " + std::to_string(window) + " has no menu bar";
  // attachMenuBar stores any number, so a bar whose menu does not exist ends up here as a missing
  // entry.
  MenuEntry* e = findMenuEntryLocked(w->menuBar, id);
  if (!e || e->kind == plat::MenuSeparator)
    return "no entry " + std::to_string(id) + " in the menu bar";
  if (e->state == plat::MenuGreyed) return "entry " + std::to_string(id) + " is greyed";
  queueMenuEventLocked(*w, window, id);
  return "";
}

// Lists one level only; a submenu appears as a "menu-sub" line whose number can be described in
// turn. An unknown menu returns 0 and leaves lines untouched.
int describeMenu(int menu, std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> g(clockMutex);
  Menu* m = findMenuLocked(menu);
  if (!m) return 0;
  for (const MenuEntry& e : m->entries) lines.push_back(entryLine(e));
  return 1;
}

}  // namespace headless

namespace plat {

using namespace headless;

int createMenu(int menu, int popup) {
  std::lock_guard<std::mutex> g(clockMutex);
  // Zero stands for "no menu" in openMenu, menuBar and submenu, so only positive numbers are
  // accepted. A number already in use is refused and its menu keeps its entries.
  if (menu <= 0 || menus.count(menu)) return 0;
  menus[menu].popup = popup ? 1 : 0;
  return 1;
}

void appendMenuEntry(int menu, int id, int kind, const std::string& text, int state) {
  std::lock_guard<std::mutex> g(clockMutex);
  Menu* m = findMenuLocked(menu);
  if (!m) return;
  MenuEntry e;
  e.id = id;
  e.kind = kind;
  e.text = kind == MenuSeparator ? std::string() : text;
  e.state = state;
  m->entries.push_back(e);
}

void appendSubmenu(int menu, int submenu, const std::string& title) {
  std::lock_guard<std::mutex> g(clockMutex);
  Menu* m = findMenuLocked(menu);
  // The submenu must already exist, but it is linked by number, so entries appended to it later
  // show up here too.
  if (!m || !findMenuLocked(submenu) || submenu == menu) return;
  MenuEntry e;
  e.submenu = submenu;
  e.text = title;
  m->entries.push_back(e);
}

void removeMenuEntry(int menu, int id) {
  std::lock_guard<std::mutex> g(clockMutex);
  Menu* m = menuHoldingLocked(menu, id);
  // menuHoldingLocked returns only a menu in which entryIndex finds the id, so the index cannot be
  // -1 here.
  if (m) m->entries.erase(m->entries.begin() + entryIndex(*m, id));
}

void updateMenuEntry(int menu, int id, const std::string& text, int state) {
  std::lock_guard<std::mutex> g(clockMutex);
  MenuEntry* e = findMenuEntryLocked(menu, id);
  if (!e) return;
  e->text = text;
  e->state = state;
}

void checkMenuEntry(int menu, int id, int on) {
  std::lock_guard<std::mutex> g(clockMutex);
  // Any non-zero value is stored as 1, because entryLine prints the field as it is.
  if (MenuEntry* e = findMenuEntryLocked(menu, id)) e->checked = on ? 1 : 0;
}

void attachMenuBar(int window, int menu) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->menuBar = menu;
}

int menuBarHeight(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  Window* w = findWindowLocked(window);
  return w && w->menuBar ? 20 : 0;
}

void popupMenu(int menu, int owner, int x, int y) {
  std::lock_guard<std::mutex> g(clockMutex);
  Menu* m = findMenuLocked(menu);
  // With an unknown menu or owner nothing is printed, and a menu popped up earlier stays open.
  // Otherwise the new menu replaces the earlier one without any event for it.
  if (!m || !findWindowLocked(owner)) return;
  openMenu = menu;
  openOwner = owner;
  emit("menu " + std::to_string(menu) + " owner=" + std::to_string(owner) +
       " x=" + std::to_string(x) + " y=" + std::to_string(y));
  for (const MenuEntry& e : m->entries) emit(entryLine(e));
}

void addShortcut(int window, int key, int modifiers, int id) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->shortcuts.push_back(Shortcut{key, modifiers, id});
}

void removeShortcuts(int window) {
  std::lock_guard<std::mutex> g(clockMutex);
  if (Window* w = findWindowLocked(window)) w->shortcuts.clear();
}

}  // namespace plat
