// Event queues of the headless backend: each window-owning thread has one;
// posted events always go to the main thread's queue.
#include <deque>
#include <map>
#include <thread>

#include "platform/gui.h"
#include "platform/headless/internal.h"

namespace headless {

namespace {
std::map<std::thread::id, std::deque<plat::Event>> queues;  // guarded by clockMutex
std::thread::id mainThread;
bool mainIdle = false;  // the main thread waits for events with none queued
}  // namespace

bool mainThreadIdleLocked() { return mainIdle; }

void markMainThread() {
  std::lock_guard<std::mutex> g(clockMutex);
  mainThread = std::this_thread::get_id();
}

// Queues an event for the thread that owns `owner`'s events (the main thread
// until windows of other threads exist).
void queueEvent(const plat::Event& ev, std::thread::id owner) {
  std::lock_guard<std::mutex> g(clockMutex);
  queues[owner].push_back(ev);
  clockChanged.notify_all();
}

}  // namespace headless

namespace plat {

int waitEvent(Event& ev, int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  auto& queue = headless::queues[std::this_thread::get_id()];
  const int64_t deadline = ms < 0 ? -1 : headless::ticksLocked() + ms;
  const bool isMain = std::this_thread::get_id() == headless::mainThread;
  if (isMain && queue.empty()) {
    headless::mainIdle = true;
    headless::clockChanged.notify_all();
  }
  const bool got = headless::waitUntil(lock, deadline, [&queue] { return !queue.empty(); });
  if (isMain) headless::mainIdle = false;
  if (!got) {
    ev = Event{};
    ev.type = EventTimeout;
    return 0;
  }
  ev = queue.front();
  queue.pop_front();
  return 1;
}

void postMainEvent(int number, int control, int value) {
  Event ev{};
  ev.type = EventCustom;
  ev.detail = number;
  ev.control = control;
  ev.value = value;
  std::thread::id main;
  {
    std::lock_guard<std::mutex> g(headless::clockMutex);
    main = headless::mainThread;
  }
  headless::queueEvent(ev, main);
}

}  // namespace plat
