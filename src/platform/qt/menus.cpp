// Menus and keyboard shortcuts on Qt. Menus are numbered like windows and
// held as QMenus; a menu bar is a QMenuBar sharing the menu's actions. A
// shortcut is a key with modifiers that raises a menu event of its window;
// an application-wide event filter checks key presses against them.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <vector>

#include "platform/gui.h"
#include "platform/qt/internal.h"

namespace {

struct Shortcut {
  int key, modifiers, id;
};

std::map<int, QMenu*> menus;                          // GUI thread only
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

// Runs fn with the menu on the GUI thread; nothing when it does not exist.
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
  auto it = menus.find(menu);
  QWidget* top = topWidget(window);
  if (it == menus.end() || !top) return;
  auto* bar = new QMenuBar(top);
  for (QAction* a : it->second->actions()) bar->addAction(a);
  // The bar reports the choices of its menus, to the bar's window.
  QObject::connect(bar, &QMenuBar::triggered, bar, [window](QAction* a) {
    if (!a->menu()) queueWindowEvent(window, plat::EventMenu, a->data().toInt());
  });
  menuBarWindows[menu] = window;
  menuBars[menu] = bar;
  setMenuBarArea(window, bar);
}

void* menuObject(int menu) {
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : it->second;
}

}  // namespace qtb

namespace plat {

int createMenu(int menu, int popup) {
  (void)popup;
  qtb::onGui([menu] {
    auto it = menus.find(menu);
    if (it != menus.end()) it->second->deleteLater();
    auto oldBar = menuBars.find(menu);
    if (oldBar != menuBars.end()) oldBar->second->clear();
    menus[menu] = new QMenu;
  });
  return 1;
}

void appendMenuEntry(int menu, int id, int kind, const std::string& text, int state) {
  withMenu(menu, [&](QMenu* m) {
    if (kind == MenuSeparator) {
      m->addSeparator();
      return;
    }
    QAction* a = m->addAction(QString::fromStdString(text));
    a->setData(id);
    a->setEnabled(state != MenuGreyed);
    mirrorToBar(menu, a);
  });
}

void appendSubmenu(int menu, int submenu, const std::string& title) {
  qtb::onGui([&] {
    auto parent = menus.find(menu), sub = menus.find(submenu);
    if (parent == menus.end() || sub == menus.end()) return;
    sub->second->setTitle(QString::fromStdString(title));
    mirrorToBar(menu, parent->second->addMenu(sub->second));
  });
}

void removeMenuEntry(int menu, int id) {
  withMenu(menu, [menu, id](QMenu* m) {
    if (QAction* a = findEntry(m, id)) {
      m->removeAction(a);
      auto bar = menuBars.find(menu);
      if (bar != menuBars.end()) bar->second->removeAction(a);
      a->deleteLater();
    }
  });
}

void updateMenuEntry(int menu, int id, const std::string& text, int state) {
  withMenu(menu, [&](QMenu* m) {
    if (QAction* a = findEntry(m, id)) {
      a->setText(QString::fromStdString(text));
      a->setEnabled(state != MenuGreyed);
    }
  });
}

void checkMenuEntry(int menu, int id, int on) {
  withMenu(menu, [id, on](QMenu* m) {
    if (QAction* a = findEntry(m, id)) {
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
    auto it = menus.find(menu);
    if (it == menus.end() || !qtb::topWidget(owner)) return;
    QAction* chosen = it->second->exec(QPoint(x, y));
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
