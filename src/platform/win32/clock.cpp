// Time and threads on Windows: the local clock, the tick counter, sleeps,
// threads and event objects.
#include "platform/clock.h"

#include <atomic>
#include <utility>

#include "platform/win32/native.h"

#include <process.h>  // after windows.h, which it relies on

namespace plat {

struct Signal {
  HANDLE event;
};

// Current local wall-clock time.
LocalTime localTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                   st.wMilliseconds};
}

// Milliseconds since system start.
uint64_t tickCount() { return GetTickCount64(); }

// Sleeps the calling thread for ms milliseconds.
void sleepMs(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

namespace {

// Entry of every thread started by startThread: runs and frees the function.
unsigned __stdcall threadEntry(void* arg) {
  auto* fn = static_cast<std::function<void()>*>(arg);
  (*fn)();
  delete fn;
  return 0;
}

std::atomic<int> nextThreadId{1};

}  // namespace

// Starts fn on a new detached thread; returns 1 on success.
// NOTE: std::thread reports a failed start only by throwing, which this
// program (built without exceptions) cannot catch; _beginthreadex reports it
// as a result and still sets up the C runtime for the new thread.
int startThread(std::function<void()> fn) {
  auto* heapFn = new std::function<void()>(std::move(fn));
  uintptr_t handle = _beginthreadex(nullptr, 0, threadEntry, heapFn, 0, nullptr);
  if (handle == 0) {
    delete heapFn;
    return 0;
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 1;
}

// Id of the calling thread: small numbers handed out in order of first use.
int currentThreadId() {
  thread_local int id = nextThreadId.fetch_add(1);
  return id;
}

// A manual-reset event: set stays set until reset.
Signal* createSignal() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return nullptr;
  return new Signal{event};
}

void destroySignal(Signal* s) {
  if (!s) return;
  CloseHandle(s->event);
  delete s;
}

void setSignal(Signal* s) { SetEvent(s->event); }

void resetSignal(Signal* s) { ResetEvent(s->event); }

// Waits until the signal is set or ms passed (ms < 0: no time-out); returns 1 when set.
int waitSignal(Signal* s, int ms) {
  DWORD timeout = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
  return WaitForSingleObject(s->event, timeout) == WAIT_OBJECT_0 ? 1 : 0;
}

// NOTE: a relative wait does not follow a change of the system time, so the
// wall clock is looked at again every pollMs.
int waitSignalOrLocalTime(Signal* s, const LocalTime&, int pollMs) {
  return waitSignal(s, pollMs < 0 ? 0 : pollMs);
}

}  // namespace plat

HANDLE win32::signalEvent(plat::Signal* s) { return s ? s->event : nullptr; }
