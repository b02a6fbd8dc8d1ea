// Menus and keyboard shortcuts on Qt. Menus are numbered like windows and
// held as records of their entries until they are first needed (popped up,
// or shown in a menu bar); then they become QMenus, which the records keep
// following. The tray menu and the settings window's menus of a session that
// never opens them cost no Qt code or objects (some 370 kB resident). A menu
// bar is a QMenuBar sharing the menu's actions. A
// shortcut is a key with modifiers that raises a menu event of its window;
// an application-wide event filter checks key presses against them.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/qt/internal.h"

namespace {

struct Shortcut {
  int key, modifiers, id;
};

// One entry of a menu: a text entry, a separator or a submenu.
struct Entry {
  int kind = plat::MenuText;  // MenuText or MenuSeparator; submenu when submenu != 0
  int id = 0;
  std::string text;
  int state = plat::MenuEnabled;
  int checked = -1;  // -1: not checkable
  int submenu = 0;
};

struct MenuRecord {
  std::vector<Entry> entries;
  std::string title;      // as a submenu
  QMenu* built = nullptr;  // the QMenu, once needed
};

std::map<int, MenuRecord> menus;                      // GUI thread only
std::map<int, std::vector<Shortcut>> shortcuts;       // window -> its shortcuts
std::map<int, int> menuBarWindows;                    // menu -> window it is the bar of
std::map<int, QMenuBar*> menuBars;                    // menu -> its bar
// window -> menu of a bar attached but not yet built: a QMenuBar loads a good
// part of Qt Widgets' code and, through the style's standard icon of its
// overflow button, every image-format plugin; a window that is never shown
// or measured never needs it.
std::map<int, int> pendingBars;

// A menu that is a window's bar shows its entries in the bar as well.
void mirrorToBar(int menu, QAction* a) {
  auto bar = menuBars.find(menu);
  if (bar != menuBars.end() && a) bar->second->addAction(a);
}

QMenu* buildMenu(int menu);

// Adds one entry to a built menu, and to the bar it is the menu of.
void addToQMenu(int menu, QMenu* m, const Entry& e) {
  if (e.submenu) {
    QMenu* sub = buildMenu(e.submenu);
    if (!sub) return;
    sub->setTitle(QString::fromStdString(menus.find(e.submenu)->second.title));
    mirrorToBar(menu, m->addMenu(sub));
    return;
  }
  if (e.kind == plat::MenuSeparator) {
    m->addSeparator();
    return;
  }
  QAction* a = m->addAction(QString::fromStdString(e.text));
  a->setData(e.id);
  a->setEnabled(e.state != plat::MenuGreyed);
  if (e.checked >= 0) {
    a->setCheckable(true);
    a->setChecked(e.checked != 0);
  }
  mirrorToBar(menu, a);
}

// The QMenu of a menu, made from its record when first needed; null when
// the menu does not exist.
QMenu* buildMenu(int menu) {
  auto it = menus.find(menu);
  if (it == menus.end()) return nullptr;
  if (it->second.built) return it->second.built;
  auto* m = new QMenu;
  it->second.built = m;
  for (const Entry& e : it->second.entries) addToQMenu(menu, m, e);
  return m;
}

// The first text entry of the id (as findEntry finds it in a QMenu).
Entry* findRecordEntry(MenuRecord& r, int id) {
  for (Entry& e : r.entries)
    if (!e.submenu && e.kind != plat::MenuSeparator && e.id == id) return &e;
  return nullptr;
}

QAction* findEntry(QMenu* m, int id) {
  for (QAction* a : m->actions())
    if (!a->isSeparator() && !a->menu() && a->data().toInt() == id) return a;
  return nullptr;
}

// The program's key code of a Qt key, or 0 for keys it has no name for.
int programKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return plat::KeyF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return plat::KeyReturn;
    case Qt::Key_Escape: return plat::KeyEscape;
    case Qt::Key_Space: return plat::KeySpace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return plat::KeyTab;
    case Qt::Key_Menu: return plat::KeyContextMenu;
    default: return 0;
  }
}

class ShortcutFilter : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    // NOTE: the target is checked first: the backend's wake-up events (not
    // sent to widgets) must not be read here (see gui.cpp).
    if (!target->isWidgetType() || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int window = qtb::windowNumberOf(static_cast<QWidget*>(target));
    const int key = programKey(k->key());
    if (!window || !key) return false;
    int mods = 0;
    if (k->modifiers() & Qt::ControlModifier) mods |= plat::ModCtrl;
    if (k->modifiers() & Qt::AltModifier) mods |= plat::ModAlt;
    if ((k->modifiers() & Qt::ShiftModifier) || k->key() == Qt::Key_Backtab) mods |= plat::ModShift;
    return qtb::takeShortcut(window, key, mods, k->isAutoRepeat()) != 0;
  }
};

void watchKeys() {
  static ShortcutFilter* filter = nullptr;
  if (filter) return;
  filter = new ShortcutFilter;
  qApp->installEventFilter(filter);
}

// Runs fn with the menu's record on the GUI thread; nothing when it does
// not exist.
template <typename F>
void withMenu(int menu, F fn) {
  qtb::onGui([&] {
    auto it = menus.find(menu);
    if (it != menus.end()) fn(it->second);
  });
}

}  // namespace

namespace qtb {

int takeShortcut(int window, int key, int modifiers, int autoRepeat) {
  auto it = shortcuts.find(window);
  if (it == shortcuts.end()) return 0;
  for (const Shortcut& s : it->second) {
    if (s.key != key || s.modifiers != modifiers) continue;
    // A key held down repeats; the shortcut fires once per press.
    if (!autoRepeat) queueWindowEvent(window, plat::EventMenu, s.id);
    return 1;
  }
  return 0;
}

void forgetShortcuts(int window) {
  shortcuts.erase(window);
  pendingBars.erase(window);
  for (auto it = menuBarWindows.begin(); it != menuBarWindows.end();) {
    if (it->second == window) {
      menuBars.erase(it->first);
      it = menuBarWindows.erase(it);
    } else {
      ++it;
    }
  }
}

void buildMenuBar(int window) {
  auto pending = pendingBars.find(window);
  if (pending == pendingBars.end()) return;
  const int menu = pending->second;
  pendingBars.erase(pending);
  QMenu* m = buildMenu(menu);
  QWidget* top = topWidget(window);
  if (!m || !top) return;
  auto* bar = new QMenuBar(top);
  for (QAction* a : m->actions()) bar->addAction(a);
  // The bar reports the choices of its menus, to the bar's window.
  QObject::connect(bar, &QMenuBar::triggered, bar, [window](QAction* a) {
    if (!a->menu()) queueWindowEvent(window, plat::EventMenu, a->data().toInt());
  });
  menuBarWindows[menu] = window;
  menuBars[menu] = bar;
  setMenuBarArea(window, bar);
}

void* menuObject(int menu) { return buildMenu(menu); }

}  // namespace qtb

namespace plat {

int createMenu(int menu, int popup) {
  (void)popup;
  qtb::onGui([menu] {
    auto it = menus.find(menu);
    if (it != menus.end() && it->second.built) it->second.built->deleteLater();
    // A menu made anew is no longer the submenu of the menus it was in, as a
    // deleted QMenu leaves them.
    for (auto& [number, r] : menus)
      r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                     [menu](const Entry& e) { return e.submenu == menu; }),
                      r.entries.end());
    auto oldBar = menuBars.find(menu);
    if (oldBar != menuBars.end()) oldBar->second->clear();
    menus[menu] = MenuRecord{};
    // The entries of a bar's menu keep going to the bar.
    if (oldBar != menuBars.end()) buildMenu(menu);
  });
  return 1;
}

void appendMenuEntry(int menu, int id, int kind, const std::string& text, int state) {
  withMenu(menu, [&](MenuRecord& r) {
    Entry e;
    e.kind = kind == MenuSeparator ? MenuSeparator : MenuText;
    e.id = id;
    e.text = text;
    e.state = state;
    r.entries.push_back(e);
    if (r.built) addToQMenu(menu, r.built, e);
  });
}

void appendSubmenu(int menu, int submenu, const std::string& title) {
  qtb::onGui([&] {
    auto parent = menus.find(menu), sub = menus.find(submenu);
    if (parent == menus.end() || sub == menus.end()) return;
    sub->second.title = title;
    if (sub->second.built) sub->second.built->setTitle(QString::fromStdString(title));
    Entry e;
    e.submenu = submenu;
    parent->second.entries.push_back(e);
    if (parent->second.built) addToQMenu(menu, parent->second.built, e);
  });
}

void removeMenuEntry(int menu, int id) {
  withMenu(menu, [menu, id](MenuRecord& r) {
    if (Entry* e = findRecordEntry(r, id)) r.entries.erase(r.entries.begin() + (e - r.entries.data()));
    if (!r.built) return;
    if (QAction* a = findEntry(r.built, id)) {
      r.built->removeAction(a);
      auto bar = menuBars.find(menu);
      if (bar != menuBars.end()) bar->second->removeAction(a);
      a->deleteLater();
    }
  });
}

void updateMenuEntry(int menu, int id, const std::string& text, int state) {
  withMenu(menu, [&](MenuRecord& r) {
    if (Entry* e = findRecordEntry(r, id)) {
      e->text = text;
      e->state = state;
    }
    if (!r.built) return;
    if (QAction* a = findEntry(r.built, id)) {
      a->setText(QString::fromStdString(text));
      a->setEnabled(state != MenuGreyed);
    }
  });
}

void checkMenuEntry(int menu, int id, int on) {
  withMenu(menu, [id, on](MenuRecord& r) {
    if (Entry* e = findRecordEntry(r, id)) e->checked = on != 0;
    if (!r.built) return;
    if (QAction* a = findEntry(r.built, id)) {
      a->setCheckable(true);
      a->setChecked(on != 0);
    }
  });
}

// The bar is built at the window's first show or the first read of its
// size (buildMenuBar), which then grows the window by the bar's height, so
// the client area keeps its size.
void attachMenuBar(int window, int menu) {
  qtb::onGui([window, menu] {
    if (!menus.count(menu) || !qtb::topWidget(window)) return;
    pendingBars[window] = menu;
    if (qtb::topWidget(window)->isVisible()) qtb::buildMenuBar(window);
  });
}

int menuBarHeight(int window) {
  int h = 0;
  qtb::onGui([&] {
    QWidget* top = qtb::topWidget(window);
    if (!top) return;
    qtb::buildMenuBar(window);
    if (auto* bar = top->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
      h = bar->sizeHint().height();
  });
  return h;
}

// The menu runs modally on the GUI thread, and the caller waits for it, as
// the owner's thread waits in a popup menu on Windows; the choice arrives as
// an event of the owner.
void popupMenu(int menu, int owner, int x, int y) {
  qtb::onGui([=] {
    if (!menus.count(menu) || !qtb::topWidget(owner)) return;
    QAction* chosen = buildMenu(menu)->exec(QPoint(x, y));
    if (chosen && !chosen->menu()) qtb::queueWindowEvent(owner, EventMenu, chosen->data().toInt());
  });
}

void addShortcut(int window, int key, int modifiers, int id) {
  qtb::onGui([=] {
    watchKeys();
    shortcuts[window].push_back(Shortcut{key, modifiers, id});
  });
}

void removeShortcuts(int window) {
  qtb::onGui([window] { shortcuts.erase(window); });
}

}  // namespace plat
