/*
 * Plays out a reached target on several threads that talk through atomic flags. The countdown's
 * thread runs runAlarm to its end and then runEndAction in the same way. runAlarm starts the
 * blinking window on a further thread and doesn't wait for it, but raises closeAlarmWindow when
 * the cycles are over. stopRequested, set from outside, cuts short both the sound phase and the
 * row of cycles.
 */
#include "timer/alarm.h"

#include <memory>

#include "app/ids.h"
#include "app/startup.h"
#include "app/tray.h"
#include "base/datetime.h"
#include "dialogs/messagebox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/gui.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "sound/player.h"
#include "texts/catalog.h"
#include "timer/countdown.h"
#include "timer/settings.h"

std::atomic<int> alarmActive{0};
std::atomic<int> endActionBusy{0};
std::atomic<int> alarmWindowOpen{0};
std::atomic<int> closeAlarmWindow{0};

namespace {

constexpr int soundWaitLimitMs = 999150;
constexpr int stopWaitLimitMs = 2000;
// Least length of a sound phase, counted from the player's start: a 300 ms sound is followed by
// silence up to about 1250 ms, and cyclePauseMs comes on top.
constexpr int minimumCycleMs = 1250;
constexpr int cyclePauseMs = 750;
constexpr int flashMs = 250;
constexpr int maximumCycles = 999;
constexpr int blinkPeriodMs = 1250;
constexpr int maximumBlinkSteps = 99;
constexpr int previewLimitMs = 30000;

// The cast to int holds for spans below 2^31 ms, about 24 days; the waits here are capped far
// below that.
int ticksSince(uint64_t t0) { return static_cast<int>(plat::tickCount() - t0); }

// Raises the display window above everything, then gives both windows the
// topmost state the settings ask for.
void raiseDisplay() {
  const int onTop = currentValue(&TimerSettings::keepOnTop) ? 1 : 0;
  plat::setTopmost(DisplayWindow, 1);
  plat::setTopmost(DisplayWindow, onTop);
  plat::setTopmost(MainWindow, onTop);
}

// One alarm cycle's sound phase: the player on a thread of its own, awaited
// until it ends, the limit passes or the user stops.
void soundPhase() {
  // Shared with the player's thread, because the waits below can give up while the player still
  // runs and will write the flag later.
  auto ended = std::make_shared<std::atomic<int>>(0);
  const uint64_t t0 = plat::tickCount();
  // Without a thread nobody else would set the flag, so it is set here; the cycle then passes
  // silently at its minimum length.
  if (!plat::startThread([ended] {
        playAlarmSound();
        *ended = 1;
      }))
    *ended = 1;
  do {
    plat::sleepMs(50);
  } while (!*ended && ticksSince(t0) < soundWaitLimitMs && !stopRequested);
  if (stopRequested) {
    // The player may be just starting, which clears the request: repeat it
    // until the player has ended, so that no sound outlives the alarm.
    const uint64_t t1 = plat::tickCount();
    while (!*ended && ticksSince(t1) < stopWaitLimitMs) {
      stopSound = 1;
      plat::sleepMs(10);
    }
  }
  while (ticksSince(t0) < minimumCycleMs && !stopRequested) plat::sleepMs(50);
}

}  // namespace

int alarmWindowAlpha(uint32_t colour) {
  // The top byte is the opacity: 0x20 is raised to 47, 0x80 stays 128 and 0xFF drops to 159, so
  // the window is neither invisible nor fully opaque.
  const int alpha = static_cast<int>(colour >> 24);
  return alpha < 47 ? 47 : alpha > 159 ? 159 : alpha;
}

std::string programCommandLine(const std::string& path, const std::string& arguments) {
  // A path that already starts with a quote is taken as it is; an empty one becomes a bare pair of
  // quotes.
  std::string line = !path.empty() && path[0] == '"' ? path : "\"" + path + "\"";
  if (!arguments.empty()) line += " " + arguments;
  return line;
}

void runAlarm() {
  alarmActive = 1;
  plat::notice("alarm start");
  plat::wakeMonitors();
  // Read once for the whole alarm; a display that is switched off is neither raised nor flashed.
  const bool raise = currentValue(&TimerSettings::raiseDisplayOnAlarm) == 1 &&
                     currentValue(&TimerSettings::showDisplay) == 1;
  if (raise) raiseDisplay();
  if (currentValue(&TimerSettings::notifyFlags) & NotifyAlarm)
    showBalloon(catalogText(195) + " - " + formatDate(targetTime, "%hh:%ii"), plat::BalloonWarning,
                1);
  if (currentValue(&TimerSettings::showAlarmWindow) == 1) plat::startThread(runAlarmWindow);

  for (int i = 1;; ++i) {
    plat::notice("alarm cycle " + std::to_string(i));
    setTrayState(TrayAlarm);
    if (raise) {
      plat::flashWindow(DisplayWindow, 1);
      plat::sleepMs(flashMs);
      plat::flashWindow(DisplayWindow, 0);
    }
    soundPhase();
    setTrayState(TrayRunning);
    plat::sleepMs(cyclePauseMs);
    // Tested after the cycle, so at least one runs even with a count of 0; a count of 3 ends after
    // the third. In other repeat modes only a stop or maximumCycles ends the loop.
    if (currentValue(&TimerSettings::alarmRepeatMode) == 1 &&
        i >= currentValue(&TimerSettings::alarmRepeatCount))
      break;
    if (i >= maximumCycles || stopRequested) break;
  }
  // A player that outlasted soundWaitLimitMs may still be sounding, so the request is made on the
  // normal end too.
  stopSound = 1;
  closeAlarmWindow = 1;
  alarmActive = 0;
  plat::notice("alarm end");
}

void runAlarmWindow() {
  alarmWindowOpen = 1;
  // The previous alarm or preview leaves this at 1, which would end the loop below before the
  // first blink.
  closeAlarmWindow = 0;
  int width = 0, height = 0;
  plat::screenSize(width, height);
  const plat::WindowDesc desc{AlarmWindow,
                              plat::WinBorderless | plat::WinLayered | plat::WinClickThrough |
                                  plat::WinNoTaskbar | plat::WinTool,
                              0, 0, width, height, catalogText(195), 0};
  if (!plat::createWindow(desc)) {
    alarmWindowOpen = 0;
    return;
  }
  const uint32_t colour = currentValue(&TimerSettings::targetColour);
  // The low 24 bits are the colour; the top byte goes into the opacity instead.
  plat::setWindowColour(AlarmWindow, colour & 0xFFFFFF);
  plat::setLayeredAlpha(AlarmWindow, alarmWindowAlpha(colour));
  plat::startWindowTimer(AlarmWindow, AlarmBlinkTimer, blinkPeriodMs);
  int steps = 0;
  bool shown = false;
  // The close request is checked after every event and every short time-out,
  // so the window goes as soon as the alarm ends.
  while (!closeAlarmWindow) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, 100)) continue;
    // Closing the window ends only the blinking; the alarm's cycles go on.
    if (ev.type == plat::EventClose && ev.window == AlarmWindow) break;
    if (ev.type != plat::EventTimer || ev.control != AlarmBlinkTimer) continue;
    shown = !shown;
    if (shown) {
      plat::showWindow(AlarmWindow, 1, 0);
      plat::setTopmost(AlarmWindow, 1);
    } else {
      plat::showWindow(AlarmWindow, 0, 0);
    }
    // Showing and hiding count as one step each, so 99 steps of 1250 ms end the blinking after
    // about two minutes, even if the alarm lasts longer.
    if (++steps >= maximumBlinkSteps) break;
  }
  plat::stopWindowTimer(AlarmWindow, AlarmBlinkTimer);
  plat::destroyWindow(AlarmWindow);
  alarmWindowOpen = 0;
}

void previewAlarmWindow() {
  if (plat::windowExists(MainWindow)) plat::setControlState(MainWindow, AlarmWindowTestButton, 1);
  // Returns early when the window is closed by hand; otherwise the wait gives up after 30 s with
  // the window still blinking, and the request below ends it.
  runThreadAndWait(runAlarmWindow, previewLimitMs);
  closeAlarmWindow = 1;
  // Leaves the window's loop, which wakes at least every 100 ms, time to see the request before
  // the button is released.
  plat::sleepMs(500);
  // Checked again because the main window may have gone during the wait.
  if (plat::windowExists(MainWindow)) plat::setControlState(MainWindow, AlarmWindowTestButton, 0);
}

// Standby, hibernation or shut-down after the optional question; a request
// the system refuses is reported rather than taken as done.
static void powerAction(int action, int8_t TimerSettings::*confirm) {
  if (currentValue(confirm) == 1 && !askYesNo(catalogText(189))) return;
  // Windows grants shut-down and suspend requests only to a process that has this privilege
  // enabled.
  plat::enableShutdownPrivilege();
  // Action 5 passes 1 for hibernation, action 4 passes 0 for standby.
  const int accepted = action == 6 ? plat::shutDownSystem() : plat::suspendSystem(action == 5);
  if (!accepted) showWarning(catalogText(186));
}

void runEndAction() {
  endActionBusy = 1;
  switch (currentValue(&TimerSettings::endAction)) {
    case 1: {
      const std::string text = currentText(&TimerSettings::messageText);
      if (currentValue(&TimerSettings::notifyFlags) & NotifyMessageBalloon)
        showBalloon(text, plat::BalloonNone, 0);
      else
        showInfo(text, plat::BoxTaskModal | plat::BoxTopmost);
      break;
    }
    case 2:
      exitProgram();
    case 3: {
      const std::string path = resolvedProgramPath();
      const std::string arguments = currentText(&TimerSettings::programArguments);
      const std::string folder = settingsLocation.programFolder;
      // A path that can't be started as a program, such as a document, is handed to openDocument,
      // which takes path and arguments separately and so without the added quotes.
      if (!plat::runProgram(programCommandLine(path, arguments), folder))
        plat::openDocument(path, arguments, folder);
      break;
    }
    case 4: powerAction(4, &TimerSettings::confirmStandby); break;
    case 5: powerAction(5, &TimerSettings::confirmHibernate); break;
    case 6: powerAction(6, &TimerSettings::confirmShutdown); break;
    default: break;
  }
  // Also reached when the user declines a power action, since powerAction then simply returns
  // here.
  endActionBusy = 0;
}
