// The thread design of the Qt backend: the GUI thread, the calls carried to
// it, and the per-thread event queues that waitEvent reads.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui.h"
#include "platform/qt/internal.h"

namespace {

// One call for the GUI thread: either waited for (fn, done) or posted, in
// which case the task owns its call and is deleted after it ran.
struct Task {
  const std::function<void()>* fn = nullptr;
  std::function<void()> owned;
  bool done = false;
};

std::mutex taskMutex;
std::condition_variable taskDone;
std::deque<Task*> tasks;  // guarded by taskMutex
std::thread::id guiThreadId;
std::atomic<qtb::EventQueue*> mainEvents{nullptr};

// Runs the calls that wait for the GUI thread, one at a time and without the
// lock, so that a call may open a nested loop (a message box) that serves the
// calls arriving behind it.
void runTasks() {
  for (;;) {
    Task* t = nullptr;
    {
      std::lock_guard<std::mutex> g(taskMutex);
      if (tasks.empty()) return;
      t = tasks.front();
      tasks.pop_front();
    }
    if (!t->fn) {
      t->owned();
      delete t;
      continue;
    }
    (*t->fn)();
    {
      std::lock_guard<std::mutex> g(taskMutex);
      t->done = true;
    }
    taskDone.notify_all();
  }
}

// The GUI thread's receiver of the wake-ups that say a call is waiting. It
// receives nothing else, so it does not look at the event.
// NOTE: the event was made on the calling thread and handed over by Qt's own
// (uninstrumented) lock; reading it here would look like a race to
// ThreadSanitizer, while the tasks themselves come through taskMutex.
class Waker : public QObject {
 public:
  bool event(QEvent*) override {
    runTasks();
    return true;
  }
};
Waker* waker = nullptr;  // made before the program's threads start

// Queues a task and wakes the GUI thread only when the queue was empty: a
// task behind others is run by the same runTasks pass that the first one's
// wake-up starts, so the calls a thread makes in a row cost the GUI thread a
// single wake-up.
void queueTask(Task* t) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(taskMutex);
    wake = tasks.empty();
    tasks.push_back(t);
  }
  if (wake) QCoreApplication::postEvent(waker, new QEvent(QEvent::User));
}

}  // namespace

namespace qtb {

EventQueue* threadQueue() {
  thread_local EventQueue* q = new EventQueue;
  return q;
}

EventQueue* mainQueue() { return mainEvents.load(); }

void pushEvent(EventQueue* q, const plat::Event& ev) {
  if (!q) return;
  {
    std::lock_guard<std::mutex> g(q->mutex);
    q->events.push_back(ev);
  }
  q->ready.notify_one();
}

int onGuiThread() { return std::this_thread::get_id() == guiThreadId ? 1 : 0; }

void onGui(const std::function<void()>& fn) {
  if (onGuiThread()) {
    fn();
    return;
  }
  Task t;
  t.fn = &fn;
  queueTask(&t);
  std::unique_lock<std::mutex> lock(taskMutex);
  taskDone.wait(lock, [&t] { return t.done; });
}

void postGui(std::function<void()> fn) {
  if (onGuiThread()) {
    fn();
    return;
  }
  Task* t = new Task;
  t->owned = std::move(fn);
  queueTask(t);
}

int runGui(int argc, char** argv, const std::function<void()>& program) {
  // The program lays its windows out in pixels at 96 dpi, as on Windows.
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // NOTE: a Wayland client cannot place its own windows, and the dial and
  // the panels keep their places; under Wayland the program runs through
  // XWayland when it is there, natively only when it is not.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
  guiThreadId = std::this_thread::get_id();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  app.setFont(defaultFont());
  waker = new Waker;
  // The program's main thread; the process ends through endProcess.
  std::thread([program] {
    mainEvents.store(threadQueue());
    program();
  }).detach();
  return app.exec();
}

}  // namespace qtb

namespace plat {

int waitEvent(Event& ev, int ms) {
  qtb::EventQueue* q = qtb::threadQueue();
  std::unique_lock<std::mutex> lock(q->mutex);
  auto has = [q] { return !q->events.empty(); };
  if (ms < 0) q->ready.wait(lock, has);
  else q->ready.wait_for(lock, std::chrono::milliseconds(ms), has);
  if (q->events.empty()) {
    ev = Event{};
    ev.type = EventTimeout;
    return 0;
  }
  ev = q->events.front();
  q->events.pop_front();
  return 1;
}

void postMainEvent(int number, int control, int value) {
  Event ev{};
  ev.type = EventCustom;
  ev.detail = number;
  ev.control = control;
  ev.value = value;
  qtb::pushEvent(qtb::mainQueue(), ev);
}

}  // namespace plat
