// The display update thread: a frame once a second of the tick counter, or
// at once when asked, presented on the display window.
#include "app/ids.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/overlay.h"
#include "timer/settings.h"

int displayUpdatePass(UpdatePass& pass) {
  const uint64_t tick = plat::tickCount();
  if (tick > pass.lastSecond + 1000 || displayDirty) {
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

void runDisplayUpdates() {
  UpdatePass pass{0, 0};
  for (;;) {
    displayUpdatePass(pass);
    plat::sleepMs(20);
  }
}

void startDisplayUpdates() { plat::startThread(runDisplayUpdates); }
