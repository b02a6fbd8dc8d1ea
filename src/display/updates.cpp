// The display update thread: a frame once a second of the tick counter, or
// at once when asked, presented on the display window.
#include <atomic>

#include "app/ids.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/overlay.h"
#include "timer/settings.h"

namespace {

// Shortest time between two passes, and the poll while a draw is held back.
constexpr int PassGap = 20;

// Set with every redraw request while the update thread runs.
std::atomic<plat::Signal*> redrawSignal{nullptr};

// 1 when a pass at tick would want to draw.
int drawDue(const UpdatePass& pass, uint64_t tick) {
  return tick > pass.lastSecond + 1000 || displayDirty;
}

}  // namespace

void listenForRedraws(plat::Signal* s) { redrawSignal = s; }

RedrawRequest& RedrawRequest::operator=(int value) {
  word.store(value);
  if (value)
    if (plat::Signal* s = redrawSignal.load()) plat::setSignal(s);
  return *this;
}

int displayUpdatePass(UpdatePass& pass) {
  const uint64_t tick = plat::tickCount();
  if (drawDue(pass, tick)) {
    // Never waits for the lock: a rebuild in progress costs one pass.
    if (currentValue(&TimerSettings::showDisplay) && displayLock.try_lock()) {
      pass.pending = 1;
      const uint64_t again = plat::tickCount();
      pass.lastSecond = again - again % 1000;
      displayDirty = 0;
    }
  }
  if (!pass.pending) return 0;
  pass.pending = 0;
  composeFrame();
  plat::presentOverlay(DisplayWindow, dialFrameImage, 255);
  displayLock.unlock();
  return 1;
}

int displayUpdateWait(const UpdatePass& pass, uint64_t tick) {
  if (drawDue(pass, tick)) return PassGap;
  const uint64_t due = pass.lastSecond + 1001;
  return due > tick + PassGap ? static_cast<int>(due - tick) : PassGap;
}

void runDisplayUpdates() {
  UpdatePass pass{0, 0};
  plat::Signal* wake = plat::createSignal();
  listenForRedraws(wake);
  for (;;) {
    // Cleared before the pass reads displayDirty, so a request made from
    // here on either is seen by this pass or ends the wait below.
    if (wake) plat::resetSignal(wake);
    displayUpdatePass(pass);
    const uint64_t done = plat::tickCount();
    if (!wake) {
      plat::sleepMs(PassGap);
      continue;
    }
    if (plat::waitSignal(wake, displayUpdateWait(pass, done))) {
      // Woken by a request: keep the passes PassGap apart.
      const uint64_t now = plat::tickCount();
      if (now < done + PassGap) plat::sleepMs(static_cast<int>(done + PassGap - now));
    }
  }
}

void startDisplayUpdates() { plat::startThread(runDisplayUpdates); }
