// Shared pieces of the Qt backend; never included by the program.
//
// Every Qt object lives on one GUI thread that the backend owns (the
// process's first thread); the program's threads, its main thread included,
// never touch Qt. A call from a program thread is carried to the GUI thread
// and waited for (onGui), so its effect is complete when it returns, as a
// sent message is on Windows; the few setters that no one waits for (a
// title, a tooltip, a frame) are posted instead (postGui), in the same
// queue. Events go the other way: the GUI thread puts them into the queue of
// the thread that owns the window, and that thread takes them out in
// waitEvent. The hand-over uses the backend's own mutexes,
// so that the order of effects is visible to ThreadSanitizer as well.
#pragma once
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/gui.h"

class QWidget;
class QFont;
class QPixmap;
class QIcon;
class QImage;

namespace qtb {

// The first moment (UTC seconds) at or after `now` when the local wall clock
// may show `due`: that moment itself, or the next change of the UTC offset
// before it, or an hour on; `now` when `due` has come.
time_t localTimeDeadline(time_t now, const plat::LocalTime& due);

// An eventfd that is readable while the signal is set (made on first use,
// kept with the signal), for waits that poll it beside other descriptors;
// -1 when none can be made.
int signalFd(plat::Signal* s);

// The events of one program thread, filled by the GUI thread.
struct EventQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<plat::Event> events;
};
// The calling thread's queue (made on first use, never freed: detached
// threads may end while the GUI thread still holds a pointer to theirs).
EventQueue* threadQueue();
// The program's main thread's queue; posted custom events go there.
EventQueue* mainQueue();
void pushEvent(EventQueue* q, const plat::Event& ev);

// Runs fn on the GUI thread and returns after it ran (at once when the
// caller is the GUI thread).
void onGui(const std::function<void()>& fn);
// Queues fn for the GUI thread and returns at once (runs it at once on the
// GUI thread), for calls whose effect nobody waits for: a window's title, a
// tooltip, a frame. Calls run in the order they were queued, waited-for or
// posted, so any call that happens after this one, on any thread, sees its
// effect.
void postGui(std::function<void()> fn);
// 1 on the GUI thread.
int onGuiThread();

// Runs the program on a thread of its own while the calling thread serves
// Qt; returns the exit code when Qt's loop ends.
int runGui(int argc, char** argv, const std::function<void()>& program);

// --- windows.cpp (GUI thread only, but windowKnown) ----------------------
// 1 when the window exists; any thread, without a trip to the GUI thread.
int windowKnown(int window);
// The widget of the program's window (its client area, below any menu bar), or null.
QWidget* clientWidget(int window);
// The top-level widget of the window, or null.
QWidget* topWidget(int window);
// The program's number of a widget's top-level window, 0 when not the program's.
int windowNumberOf(QWidget* w);
// Queues an event for the thread that owns the window.
void queueWindowEvent(int window, int type, int control = 0, int detail = 0, int x = 0,
                      int y = 0);
// Shows a premultiplied frame on a layered window, which takes its size;
// returns 0 when the window does not exist.
int setWindowFrame(int window, const QImage& frame);
// Turns one window flag of a top-level widget on or off.
void setTopFlag(QWidget* top, int flag, int on);
// Grows or shrinks the window by the menu bar (height) above its client area.
void setMenuBarArea(int window, QWidget* bar);

// --- overlay.cpp: frames the display thread puts into the X window itself
// (GUI thread only, each of them) ---------------------------------------
// After a show of a layered window without a menu bar: on X11, notes its
// native window, so that frames of its size may skip the GUI thread.
void frameTargetShown(int window, QWidget* top);
// The window's size changed.
void frameTargetResized(int window, int width, int height);
// Its native window is about to go, or it is no longer layered.
void frameTargetGone(int window);
// The window is destroyed.
void forgetFrameTarget(int window);
// A frame shown through the GUI thread.
void noteFrame(int window, const QImage& frame);
// 1 when the window has had a frame (then its opacity stays 1).
int hasFrame(int window);
// The latest frame of the window, by either path; null when none.
QImage latestFrame(int window);

// --- controls.cpp (GUI thread only) --------------------------------------
void forgetControls(int window);
// Keeps the controls of a new window as records, without widgets, until
// buildControls (its first show).
void deferControls(int window);
// Builds the widgets of the window's controls and replays the calls made on
// them so far; nothing when they are built.
void buildControls(int window);
// The program's number of a control widget (0 when not one) and its window.
int controlNumberOf(QWidget* w, int& window);
// Moves anchored controls after the window's client area changed size.
void applyAnchors(int window, int width, int height);

// --- menus.cpp (GUI thread only) -----------------------------------------
// Checks a key press against the shortcuts of the window; queues the menu
// event and returns 1 on a match.
int takeShortcut(int window, int key, int modifiers, int autoRepeat);
// Builds the menu bar attached to the window, if it waits to be built; the
// window's size includes it from then on.
void buildMenuBar(int window);
// Forgets the shortcuts and the menu bar of a destroyed window.
void forgetShortcuts(int window);
// Qt's QMenu* of a menu number (made from its record if this is its first
// use), or null.
void* menuObject(int menu);

// --- image.cpp (GUI thread only) -----------------------------------------
// The Qt font of a font number, or the default one.
QFont fontOf(int font);
// The default font of controls: the message font (Liberation Sans 9 pt at 96 dpi).
QFont defaultFont();
// An icon or pixmap of an image number (straight alpha); null pixmap for
// none, the program's icon for an image number without an image.
QPixmap imagePixmap(int image);
QIcon imageIcon(int image);
// The icon of the image named number (tray icons, button images).
QIcon namedIcon(int number);
QIcon programIcon();

// --- media.cpp -------------------------------------------------------------
// The "mci extensions" list of the file types that GStreamer can decode
// (extension, device type); found 0 when GStreamer cannot start.
std::vector<std::pair<std::string, std::string>> gstreamerExtensions(int& found);

}  // namespace qtb
