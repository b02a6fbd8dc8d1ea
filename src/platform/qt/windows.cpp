// Top-level windows on Qt: the program's numbered windows, the widget events
// that become the owner thread's events, window timers, the desktop geometry
// and the cursor. Everything here runs on the GUI thread; the plat calls carry
// themselves there with onGui.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <set>

#include "platform/clock.h"
#include "platform/gui.h"
#include "platform/qt/internal.h"

namespace {

class TopWindow;
class ClientArea;

struct WindowRecord {
  int style = 0;
  qtb::EventQueue* owner = nullptr;
  TopWindow* top = nullptr;
  ClientArea* client = nullptr;
  QWidget* bar = nullptr;
  std::map<int, int> timers;  // program timer id -> Qt timer id
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  int alpha = 255;  // constant alpha of a layered window
  WId shownAs = 0;  // the native window the last show mapped
};

std::map<int, WindowRecord> windows;  // GUI thread only

WindowRecord* findRecord(int window) {
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : &it->second;
}

// The client area: controls are its children; mouse input on it becomes events.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, int windowNumber) : QWidget(parent), number(windowNumber) {
    setAutoFillBackground(false);
  }
  int number;
  int dragging = 0;          // a system drag follows the mouse
  QPoint dragStart;          // global pointer position where it began
  QPoint windowStart;        // the window's position then
  std::function<void()> dragDone;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    int type = 0;
    if (e->button() == Qt::LeftButton) type = plat::EventLeftDown;
    else if (e->button() == Qt::RightButton) type = plat::EventRightDown;
    else if (e->button() == Qt::MiddleButton) type = plat::EventMiddleDown;
    if (type) qtb::queueWindowEvent(number, type, 0, 0, p.x(), p.y());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    // The second press of a double click is a double click only, as on Windows.
    if (e->button() == Qt::LeftButton)
      qtb::queueWindowEvent(number, plat::EventLeftDouble, 0, 0, p.x(), p.y());
    else mousePressEvent(e);
  }
  ~ClientArea() override {
    // A window destroyed during a drag ends it, so that the waiting caller returns.
    if (dragging) endDrag();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Without mouse tracking Qt reports moves only while a button is held;
    // the program hears of those with the left button (its own drags).
    if (!dragging) {
      if (e->buttons() & Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        qtb::queueWindowEvent(number, plat::EventMouseMove, 0, 0, p.x(), p.y());
      }
      return;
    }
    // NOTE: a release outside the grab (another client took the pointer)
    // arrives as a move without the button.
    if (!(e->buttons() & Qt::LeftButton)) return endDrag();
    window()->move(windowStart + e->globalPosition().toPoint() - dragStart);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (dragging) return endDrag();
    const QPoint p = e->position().toPoint();
    qtb::queueWindowEvent(number, plat::EventLeftUp, 0, 0, p.x(), p.y());
  }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint p = e->position().toPoint();
    qtb::queueWindowEvent(number, plat::EventWheel, 0, e->angleDelta().y(), p.x(), p.y());
  }
  void paintEvent(QPaintEvent*) override;

 public:
  void endDrag() {
    dragging = 0;
    releaseMouse();
    if (dragDone) {
      auto done = std::move(dragDone);
      dragDone = nullptr;
      done();
    }
  }
};

// The top-level window: close requests, activation and timers.
class TopWindow : public QWidget {
 public:
  TopWindow(int windowNumber, Qt::WindowFlags flags) : QWidget(nullptr, flags), number(windowNumber) {}
  int number;
  int keyboardMoving = 0;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The program decides what a close request means; the window stays.
    e->ignore();
    qtb::queueWindowEvent(number, plat::EventClose);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
      qtb::queueWindowEvent(number, plat::EventOtherActivated);
    QWidget::changeEvent(e);
  }
  void timerEvent(QTimerEvent* e) override {
    WindowRecord* rec = findRecord(number);
    if (!rec) return;
    for (const auto& [id, qtId] : rec->timers)
      if (qtId == e->timerId()) qtb::queueWindowEvent(number, plat::EventTimer, id);
  }
  void resizeEvent(QResizeEvent*) override {
    layoutClient();
    qtb::frameTargetResized(number, width(), height());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!keyboardMoving) return QWidget::keyPressEvent(e);
    QPoint step;
    switch (e->key()) {
      case Qt::Key_Left: step = QPoint(-8, 0); break;
      case Qt::Key_Right: step = QPoint(8, 0); break;
      case Qt::Key_Up: step = QPoint(0, -8); break;
      case Qt::Key_Down: step = QPoint(0, 8); break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape: keyboardMoving = 0; releaseKeyboard(); return;
      default: return;
    }
    move(pos() + step);
  }

 public:
  // Puts the client area below the menu bar and lets anchored controls follow.
  void layoutClient() {
    WindowRecord* rec = findRecord(number);
    if (!rec || !rec->client) return;
    const int barHeight = rec->bar ? rec->bar->sizeHint().height() : 0;
    if (rec->bar) rec->bar->setGeometry(0, 0, width(), barHeight);
    rec->client->setGeometry(0, barHeight, width(), height() - barHeight);
    qtb::applyAnchors(number, width(), height() - barHeight);
  }
};

void ClientArea::paintEvent(QPaintEvent*) {
  // The latest frame, which the display thread may have put into the
  // window itself since the last one that came this way.
  const QImage frame = qtb::latestFrame(number);
  if (frame.isNull()) return;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, frame);
}

// The numbers of the windows in `windows`, for calls answered without a trip
// to the GUI thread (windowExists, a posted frame's result).
std::mutex knownMutex;
std::set<int> known;  // guarded by knownMutex

// Runs fn with the window's record on the GUI thread; nothing when it does not exist.
template <typename F>
void withWindow(int window, F fn) {
  qtb::onGui([&] {
    WindowRecord* rec = findRecord(window);
    if (rec) fn(*rec);
  });
}

Qt::WindowFlags flagsOf(int style) {
  Qt::WindowFlags f = Qt::Window;
  if (style & plat::WinBorderless) f |= Qt::FramelessWindowHint;
  else if (style & plat::WinTitled)
    f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
         Qt::CustomizeWindowHint;
  else f |= Qt::FramelessWindowHint;
  if (style & (plat::WinTool | plat::WinNoTaskbar)) f |= Qt::Tool;
  if (style & plat::WinClickThrough) f |= Qt::WindowTransparentForInput;
  if ((style & plat::WinResizable) && (style & plat::WinTitled)) f |= Qt::WindowMinMaxButtonsHint;
  return f;
}

// Called after every show of a top-level window.
// NOTE: once the stays-on-top hint of a shown window changed, Qt's X11 backend
// makes a new native window at its next show, and the new one takes input
// over its whole area: Qt believes the empty input shape of a click-through
// window is still set, as it was on the old native window. Turning the flag
// off and on sets it again on the new one.
void afterShow(WindowRecord& rec) {
  QWindow* w = rec.top->windowHandle();
  if (!w) return;
  const WId native = w->winId();
  if (rec.shownAs && native != rec.shownAs && (w->flags() & Qt::WindowTransparentForInput)) {
    w->setFlag(Qt::WindowTransparentForInput, false);
    w->setFlag(Qt::WindowTransparentForInput, true);
  }
  rec.shownAs = native;
  if ((rec.style & plat::WinLayered) && !rec.bar) qtb::frameTargetShown(rec.top->number, rec.top);
}

// Applies the size limits to the top-level widget (fixed size unless resizable).
void applyLimits(WindowRecord& rec) {
  const int extra = rec.bar ? rec.bar->sizeHint().height() : 0;
  if (!(rec.style & plat::WinResizable)) {
    rec.top->setFixedSize(rec.top->size());
    return;
  }
  rec.top->setMinimumSize(rec.minWidth, rec.minHeight ? rec.minHeight + extra : 0);
  rec.top->setMaximumSize(rec.maxWidth ? rec.maxWidth : QWIDGETSIZE_MAX,
                          rec.maxHeight ? rec.maxHeight + extra : QWIDGETSIZE_MAX);
}

// Grows a window from its centre to its full size, or shrinks it to its
// centre, in even steps of size over the time given (a step every 16 ms),
// then gives it back its full size (and hides it, when shrinking) and its
// size limits. A timer of its own drives it: Qt's animation classes would
// bring some 130 kB of their code into memory for the two animations the
// program makes.
class WindowAnimation : public QObject {
 public:
  WindowAnimation(TopWindow* window, int windowNumber, QRect fullSize, int showing, int length)
      : QObject(window), top(window), number(windowNumber), full(fullSize), show(showing),
        ms(length), start(std::chrono::steady_clock::now()) {
    step(0);
    timer = startTimer(16, Qt::PreciseTimer);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const int at = static_cast<int>(std::min<long long>(elapsed.count(), ms));
    if (at < ms) return step(at);
    killTimer(timer);
    finish();
    deleteLater();
  }

 private:
  // The size at `at` ms: the full size times the share of the time gone
  // (growing) or left (shrinking), at least a pixel, about the centre.
  void step(int at) {
    const double gone = static_cast<double>(at) / ms;
    const double k = show ? gone : 1.0 - gone;
    const int w = std::max(1, static_cast<int>(full.width() * k));
    const int h = std::max(1, static_cast<int>(full.height() * k));
    top->setGeometry(full.center().x() - w / 2, full.center().y() - h / 2, w, h);
  }
  void finish() {
    WindowRecord* r = findRecord(number);
    if (!r) return;
    // NOTE: a geometry set right after hiding the window did not stay on
    // X11 (the window kept its last animated size); the size comes back
    // first, unpainted, and the window goes in the same pass.
    top->setUpdatesEnabled(false);
    top->setGeometry(full);
    if (!show) top->hide();
    top->setUpdatesEnabled(true);
    applyLimits(*r);
  }

  TopWindow* top;
  int number;
  QRect full;
  int show, ms;
  std::chrono::steady_clock::time_point start;
  int timer = 0;
};

}  // namespace

namespace qtb {

int windowKnown(int window) {
  std::lock_guard<std::mutex> g(knownMutex);
  return known.count(window) ? 1 : 0;
}

QWidget* clientWidget(int window) {
  WindowRecord* rec = findRecord(window);
  return rec ? rec->client : nullptr;
}

QWidget* topWidget(int window) {
  WindowRecord* rec = findRecord(window);
  return rec ? rec->top : nullptr;
}

int windowNumberOf(QWidget* w) {
  if (!w) return 0;
  auto* top = dynamic_cast<TopWindow*>(w->window());
  return top ? top->number : 0;
}

void queueWindowEvent(int window, int type, int control, int detail, int x, int y) {
  WindowRecord* rec = findRecord(window);
  if (!rec) return;
  plat::Event ev{};
  ev.type = type;
  ev.window = window;
  ev.control = control;
  ev.detail = detail;
  ev.x = x;
  ev.y = y;
  pushEvent(rec->owner, ev);
}

void setMenuBarArea(int window, QWidget* bar) {
  WindowRecord* rec = findRecord(window);
  if (!rec) return;
  const int before = rec->bar ? rec->bar->sizeHint().height() : 0;
  rec->bar = bar;
  if (bar) bar->setParent(rec->top);
  const int after = bar ? bar->sizeHint().height() : 0;
  const QSize client(rec->top->width(), rec->top->height() - before);
  rec->top->setMinimumSize(0, 0);
  rec->top->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  rec->top->resize(client.width(), client.height() + after);
  applyLimits(*rec);
  if (bar) bar->show();
  rec->top->layoutClient();
}

// NOTE: QWidget::setWindowFlag on a shown window destroys and re-creates the
// native window, which hides it and loses its empty input shape (click-
// through); the flag goes to the native window itself instead.
void setTopFlag(QWidget* top, int flag, int on) {
  const auto f = static_cast<Qt::WindowType>(flag);
  if (QWindow* w = top->windowHandle()) {
    w->setFlag(f, on != 0);
    top->overrideWindowFlags(w->flags());
  } else {
    top->setWindowFlag(f, on != 0);
  }
}

int setWindowFrame(int window, const QImage& frame) {
  WindowRecord* rec = findRecord(window);
  if (!rec) return 0;
  qtb::noteFrame(window, frame);
  rec->top->setWindowOpacity(1.0);
  const int extra = rec->bar ? rec->bar->sizeHint().height() : 0;
  const QSize size(frame.width(), frame.height() + extra);
  if (rec->top->size() != size) {
    // The window takes the image's size and keeps its position.
    rec->top->setMinimumSize(0, 0);
    rec->top->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    rec->top->resize(size);
  }
  rec->client->update();
  return 1;
}

}  // namespace qtb

namespace plat {

int createWindow(const WindowDesc& desc) {
  if (desc.id == 0) return 0;
  qtb::EventQueue* owner = qtb::threadQueue();
  int ok = 0;
  qtb::onGui([&] {
    if (windows.count(desc.id)) return;
    WindowRecord& rec = windows[desc.id];
    // Its controls get widgets when it is first shown.
    qtb::deferControls(desc.id);
    rec.style = desc.style;
    rec.owner = owner;
    rec.top = new TopWindow(desc.id, flagsOf(desc.style));
    rec.client = new ClientArea(rec.top, desc.id);
    rec.top->setWindowTitle(QString::fromStdString(desc.title));
    if ((desc.style & WinTitled) && !(desc.style & WinDialogFrame))
      rec.top->setWindowIcon(qtb::programIcon());
    if (desc.style & WinLayered) {
      rec.top->setAttribute(Qt::WA_TranslucentBackground);
      rec.top->setAttribute(Qt::WA_NoSystemBackground);
    }
    rec.top->resize(desc.width, desc.height);
    int x = desc.x, y = desc.y;
    if (x == INT32_MIN && y == INT32_MIN) {
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      x = screen.x() + (screen.width() - desc.width) / 2;
      y = screen.y() + (screen.height() - desc.height) / 2;
    }
    rec.top->move(x, y);
    rec.top->layoutClient();
    applyLimits(rec);
    if (QWidget* ownerTop = qtb::topWidget(desc.owner)) {
      // An owned window stays above its owner, as on Windows.
      rec.top->winId();
      if (rec.top->windowHandle() && ownerTop->windowHandle())
        rec.top->windowHandle()->setTransientParent(ownerTop->windowHandle());
    }
    {
      std::lock_guard<std::mutex> g(knownMutex);
      known.insert(desc.id);
    }
    ok = 1;
  });
  return ok;
}

void destroyWindow(int window) {
  qtb::onGui([window] {
    WindowRecord* rec = findRecord(window);
    if (!rec) return;
    TopWindow* top = rec->top;
    qtb::forgetControls(window);
    qtb::forgetShortcuts(window);
    qtb::forgetFrameTarget(window);
    windows.erase(window);
    {
      std::lock_guard<std::mutex> g(knownMutex);
      known.erase(window);
    }
    top->hide();
    delete top;
  });
}

int windowExists(int window) { return qtb::windowKnown(window); }

void showWindow(int window, int show, int activate) {
  withWindow(window, [&](WindowRecord& rec) {
    if (!show) {
      rec.top->hide();
      return;
    }
    qtb::buildControls(window);
    qtb::buildMenuBar(window);
    rec.top->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    rec.top->show();
    afterShow(rec);
    if (activate) {
      rec.top->raise();
      rec.top->activateWindow();
    }
  });
}

void animateWindow(int window, int show, int ms) {
  // The window grows from (or shrinks to) its centre on the GUI thread; the
  // caller waits for the animation's length, as the Windows call blocks.
  QRect full;
  int exists = 0;
  withWindow(window, [&](WindowRecord& rec) {
    exists = 1;
    if (show) qtb::buildMenuBar(window);
    full = rec.top->geometry();
    if (show && rec.top->isVisible()) exists = 0;
    if (!show && !rec.top->isVisible()) exists = 0;
  });
  if (!exists) return;
  if (ms <= 0) {
    showWindow(window, show, 1);
    return;
  }
  withWindow(window, [&](WindowRecord& rec) {
    TopWindow* top = rec.top;
    // The size limits (a fixed size unless resizable) would keep the window
    // from growing or shrinking; they come back when the animation ends.
    top->setMinimumSize(0, 0);
    top->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (show) {
      qtb::buildControls(window);
      top->setGeometry(full.center().x(), full.center().y(), 1, 1);
      top->show();
      top->raise();
      top->activateWindow();
    }
    new WindowAnimation(top, window, full, show, ms);
  });
  sleepMs(ms);
}

void activateWindow(int window) {
  withWindow(window, [](WindowRecord& rec) {
    rec.top->raise();
    rec.top->activateWindow();
  });
}

int foregroundWindow() {
  int number = 0;
  qtb::onGui([&] { number = qtb::windowNumberOf(QApplication::activeWindow()); });
  return number;
}

void enableWindow(int window, int on) {
  withWindow(window, [on](WindowRecord& rec) { rec.top->setEnabled(on != 0); });
}

// Posted: the countdown sets the dial's title every second and never reads
// it back, and a read of it comes behind in the same queue.
void setWindowTitle(int window, const std::string& title) {
  qtb::postGui([window, title = QString::fromStdString(title)] {
    if (WindowRecord* rec = findRecord(window)) rec->top->setWindowTitle(title);
  });
}

int windowRect(int window, Rect& r) {
  int ok = 0;
  withWindow(window, [&](WindowRecord& rec) {
    qtb::buildMenuBar(window);
    const QRect g = rec.top->frameGeometry();
    r = Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    ok = 1;
  });
  return ok;
}

void moveWindow(int window, int x, int y) {
  withWindow(window, [x, y](WindowRecord& rec) { rec.top->move(x, y); });
}

void resizeWindow(int window, int width, int height) {
  withWindow(window, [width, height](WindowRecord& rec) {
    const int extra = rec.bar ? rec.bar->sizeHint().height() : 0;
    if (!(rec.style & WinResizable)) rec.top->setFixedSize(width, height + extra);
    else rec.top->resize(width, height + extra);
  });
}

void setSizeLimits(int window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  withWindow(window, [=](WindowRecord& rec) {
    rec.minWidth = minWidth;
    rec.minHeight = minHeight;
    rec.maxWidth = maxWidth;
    rec.maxHeight = maxHeight;
    applyLimits(rec);
  });
}

void setTopmost(int window, int on) {
  withWindow(window, [on](WindowRecord& rec) {
    if (rec.top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == (on != 0)) return;
    qtb::setTopFlag(rec.top, Qt::WindowStaysOnTopHint, on);
  });
}

void flashWindow(int window, int invert) {
  withWindow(window, [invert](WindowRecord& rec) {
    if (invert) QApplication::alert(rec.top);
  });
}

void setLayered(int window, int on) {
  withWindow(window, [on](WindowRecord& rec) {
    if (on) rec.style |= WinLayered;
    else rec.style &= ~WinLayered;
    if (!on) rec.top->setWindowOpacity(1.0);
  });
  if (!on) qtb::frameTargetGone(window);
}

void setLayeredAlpha(int window, int alpha) {
  withWindow(window, [window, alpha](WindowRecord& rec) {
    rec.alpha = std::clamp(alpha, 0, 255);
    if (!qtb::hasFrame(window)) rec.top->setWindowOpacity(rec.alpha / 255.0);
  });
}

void setDialogFrame(int window) {
  withWindow(window, [](WindowRecord& rec) {
    rec.style |= WinDialogFrame;
    rec.top->setWindowIcon(QIcon());
  });
}

void setWindowColour(int window, uint32_t colour) {
  withWindow(window, [colour](WindowRecord& rec) {
    QPalette pal = rec.client->palette();
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    rec.client->setPalette(pal);
    rec.client->setAutoFillBackground(true);
  });
}

void beginSystemDrag(int window) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  // Notified under the lock: the caller's wait ends and frees both at once.
  auto finish = [&] {
    std::lock_guard<std::mutex> g(m);
    done = true;
    cv.notify_all();
  };
  int started = 0;
  withWindow(window, [&](WindowRecord& rec) {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    // NOTE: a window manager's own move (startSystemMove) gives no word of
    // its end, and the call must return only after the button is released;
    // the window therefore follows the pointer itself, with the mouse grabbed.
    ClientArea* c = rec.client;
    c->dragging = 1;
    c->dragStart = QCursor::pos();
    c->windowStart = rec.top->pos();
    c->dragDone = finish;
    c->grabMouse();
    started = 1;
  });
  if (!started) return;
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return done; });
}

void beginKeyboardMove(int window) {
  withWindow(window, [](WindowRecord& rec) {
    rec.top->keyboardMoving = 1;
    rec.top->grabKeyboard();
  });
}

int windowVisible(int window) {
  int yes = 0;
  withWindow(window, [&](WindowRecord& rec) { yes = rec.top->isVisible() ? 1 : 0; });
  return yes;
}

void repaintWindow(int window) {
  withWindow(window, [](WindowRecord& rec) { rec.top->repaint(); });
}

void screenSize(int& width, int& height) {
  qtb::onGui([&] {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    width = g.width();
    height = g.height();
  });
}

Rect workArea() {
  Rect r{};
  qtb::onGui([&] {
    const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    r = Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  });
  return r;
}

int screenDpiY() {
  int dpi = 96;
  qtb::onGui([&] { dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY()); });
  return dpi;
}

void cursorPos(int& x, int& y) {
  qtb::onGui([&] {
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
  });
}

void showCursor(int on) {
  qtb::onGui([on] {
    if (on) QGuiApplication::restoreOverrideCursor();
    else QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  });
}

// NOTE: X11 confines the pointer only to a window of an active grab; a
// rectangle of the screen cannot be enforced here, so the pointer stays free.
void clipCursor(const Rect*) {}

// The pointer is never confined (see clipCursor), so the whole screen.
void cursorClipRect(Rect& r) {
  int w = 0, h = 0;
  screenSize(w, h);
  r = Rect{0, 0, w, h};
}

int clientOrigin(int window, int& x, int& y) {
  x = y = 0;
  int ok = 0;
  withWindow(window, [&](WindowRecord& rec) {
    qtb::buildMenuBar(window);
    const QPoint p = rec.client->mapToGlobal(QPoint(0, 0));
    x = p.x();
    y = p.y();
    ok = 1;
  });
  return ok;
}

uint32_t buttonFaceColour() {
  uint32_t colour = 0xF0F0F0;
  qtb::onGui([&] {
    const QColor c = QApplication::palette().color(QPalette::Button);
    colour = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
             (static_cast<uint32_t>(c.blue()) << 16);
  });
  return colour;
}

void startWindowTimer(int window, int timer, int ms) {
  withWindow(window, [&](WindowRecord& rec) {
    auto it = rec.timers.find(timer);
    if (it != rec.timers.end()) rec.top->killTimer(it->second);
    rec.timers[timer] = rec.top->startTimer(ms > 0 ? ms : 1, Qt::PreciseTimer);
  });
}

void stopWindowTimer(int window, int timer) {
  withWindow(window, [&](WindowRecord& rec) {
    auto it = rec.timers.find(timer);
    if (it == rec.timers.end()) return;
    rec.top->killTimer(it->second);
    rec.timers.erase(it);
  });
}

}  // namespace plat
