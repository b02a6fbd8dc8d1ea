/*
 * Shows, hides and places the settings window, the display, the quick panel and the tray menu, and
 * runs the event loops of the two windows that have threads of their own. showWindowPart is the
 * gate for visibility: it checks the atomic flags that the threads share, and the loops, menu
 * entries and view settings go through it. View settings travel both ways, from the windows into
 * the current settings and back, with a snapshot of the fields the settings window changes early.
 * The display thread must be up before the quick panel's, since the display window owns the panel.
 */
#include "app/windows.h"

#include <climits>
#include <cmath>
#include <mutex>
#include <string>

#include "app/menus.h"
#include "app/panelids.h"
#include "app/settingswindow.h"
#include "app/startup.h"
#include "app/uihelpers.h"
#include "base/text.h"
#include "dialogs/messagebox.h"
#include "dialogs/textwindow.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/gui.h"
#include "platform/shell.h"
#include "sound/player.h"
#include "texts/catalog.h"
#include "timer/alarm.h"
#include "timer/countdown.h"
#include "timer/panel.h"
#include "timer/timeentry.h"

// showWindowPart runs on the display and quick panel threads as well as the main one, so its flags
// are atomic.
std::atomic<int> mainWindowVisible{0};
std::atomic<int> displayWindowVisible{0};
std::atomic<int> quickPanelVisible{0};
std::atomic<int> infoDialogOpen{0};
std::atomic<int> agreementDialogOpen{0};
// The side length the display has now. After a wheel turn it runs ahead of the displaySize setting
// until saveViewSettings writes it back.
std::atomic<int> currentDisplaySize{0};

// saveViewSettings fills only the fields named in liveFieldNames. The rest do not follow the
// current settings, so the record must not be applied as a whole.
TimerSettings liveSnapshot{};
// The snapshot is taken and restored by the main and the display thread.
static std::mutex snapshotMutex;

// The fields the settings window changes before the user confirms.
static const char* const liveFieldNames[] = {
    "soundSource",     "builtinSoundIndex",   "soundFile",      "soundVolume",
    "soundBalance",    "limitSoundDuration",  "soundDurationSeconds",
    "dialCentreColour", "dialEdgeColour",     "dialMarkColour", "targetColour",
    "gradientMiddle",  "displayX",            "displayY",       "displaySize",
    "lockDisplayPosition", "showDisplay",     "keepOnTop",      "hideTaskbarButton",
};

// Copies the live fields from one record into another.
static void copyLiveFields(const TimerSettings& from, TimerSettings& to) {
  const SettingsField* fields = settingsFields();
  for (const char* name : liveFieldNames) {
    for (int i = 0; i < SettingsFieldCount; ++i) {
      const SettingsField& f = fields[i];
      // A name without a match in the field table is skipped silently, so renaming a field means
      // changing liveFieldNames as well.
      if (std::string(f.name) != name) continue;
      if (f.text) to.*f.text = from.*f.text;
      else setFieldValue(to, f, fieldValue(from, f));
    }
  }
}

// The geometry is written to the current settings first, so the snapshot taken afterwards contains
// it. Without a display window the stored position stays as it is and only the size is written.
void saveViewSettings(int snapshot) {
  plat::Rect r{};
  setCurrentValue(&TimerSettings::displaySize, static_cast<int16_t>(currentDisplaySize.load()));
  if (plat::windowRect(DisplayWindow, r)) {
    setCurrentValue(&TimerSettings::displayX, static_cast<int16_t>(r.left));
    setCurrentValue(&TimerSettings::displayY, static_cast<int16_t>(r.top));
  }
  if (snapshot) {
    std::lock_guard<std::mutex> g(snapshotMutex);
    copyLiveFields(currentSettings(), liveSnapshot);
  }
}

void restoreViewSettings(int fromSnapshot) {
  if (fromSnapshot) {
    std::lock_guard<std::mutex> g(snapshotMutex);
    // Starts from the full current record and puts only the live fields back, so other settings
    // keep their present values.
    TimerSettings s = currentSettings();
    copyLiveFields(liveSnapshot, s);
    setCurrentSettings(s);
  }
  const int size = currentValue(&TimerSettings::displaySize);
  currentDisplaySize = size;
  // The size goes before the position, because centreWindow works from the window's present width
  // and height.
  plat::resizeWindow(DisplayWindow, size, size);
  const int x = currentValue(&TimerSettings::displayX), y = currentValue(&TimerSettings::displayY);
  // The pair 0, 0 is taken as no stored position and centres the display; 0, 300 is used as it
  // stands.
  if (x == 0 && y == 0) centreWindow(DisplayWindow, 0);
  else plat::moveWindow(DisplayWindow, x, y);
  const int show = currentValue(&TimerSettings::showDisplay) ? 1 : 0;
  showWindowPart(DisplayWindow, show, 0);
  const int onTop = currentValue(&TimerSettings::keepOnTop) ? 1 : 0;
  if (displayWindowVisible) setTopmost(DisplayWindow, onTop);
  if (mainWindowVisible) setTopmost(MainWindow, onTop);
  plat::setTaskbarButton(DisplayWindow,
                         show ? (currentValue(&TimerSettings::hideTaskbarButton) ? 1 : 0) : 1);
  rebuildDisplay();
}

// Places the quick panel beside the display or at the pointer and opens it.
static void openQuickPanel(int activate, int mode) {
  // Set before the slow steps, so a further request during the animation returns early in
  // showWindowPart, and the loop woken at the end finds the flag set.
  quickPanelVisible = 1;
  prepareQuickEntry();
  if (currentValue(&TimerSettings::showDisplay) && mode == 0) {
    centreWindow(QuickPanel, DisplayWindow);
  } else {
    int x = 0, y = 0;
    plat::cursorPos(x, y);
    // 100 and 48 are half of the panel's 200 x 97, so the pointer ends up in its middle: a pointer
    // at 500, 400 puts the corner at 400, 352.
    plat::moveWindow(QuickPanel, x - 100, y - 48);
  }
  keepInWorkArea(QuickPanel, 5);
  plat::animateWindow(QuickPanel, 1, 150);
  plat::repaintWindow(QuickPanel);
  if (activate) plat::activateWindow(QuickPanel);
  // The panel's loop sleeps while the panel is hidden; this wakes it.
  plat::startWindowTimer(QuickPanel, QuickPanelWakeTimer, 1);
}

// Each window's branch returns at once when the window already is in the wanted state, so callers
// need not check and a repeated call has no second effect.
void showWindowPart(int target, int show, int activate, int owner, int mode) {
  switch (target) {
    case MainWindow:
      if (show) {
        if (mainWindowVisible) return;
        mainWindowVisible = 1;
        // Takes the snapshot before the user can change anything, so that restoreViewSettings(1)
        // can bring these values back.
        saveViewSettings(1);
        fillPanel();
        plat::showWindow(MainWindow, 1, activate);
      } else {
        if (!mainWindowVisible) return;
        mainWindowVisible = 0;
        stopSound = 1;
        closeAlarmWindow = 1;
        plat::showWindow(MainWindow, 0, 0);
        if (activate) plat::activateWindow(DisplayWindow);
      }
      break;
    case DisplayWindow:
      if (show) {
        if (displayWindowVisible) return;
        displayWindowVisible = 1;
        plat::showWindow(DisplayWindow, 1, activate);
      } else {
        if (!displayWindowVisible) return;
        displayWindowVisible = 0;
        plat::showWindow(DisplayWindow, 0, 0);
      }
      break;
    case QuickPanel:
      if (show) {
        if (mainWindowVisible || quickPanelVisible) return;
        // A press that comes before the panel's thread has built it would
        // mark the panel open for good without showing it.
        if (!plat::controlExists(QuickPanel, 203)) return;
        openQuickPanel(activate, mode);
      } else {
        if (!quickPanelVisible) return;
        quickPanelVisible = 0;
        // The fields lose the focus as the panel goes, which normalises them.
        plat::setFocus(QuickPanel, 0);
        plat::animateWindow(QuickPanel, 0, 250);
        if (activate) plat::activateWindow(DisplayWindow);
      }
      break;
    case TrayMenu: {
      if (!show || mainWindowVisible || quickPanelVisible) return;
      refreshQuickTimerMenu();
      int x = 0, y = 0;
      plat::Rect r{};
      if (mode == 1 && plat::windowRect(owner, r)) {
        x = r.left + (r.right - r.left) / 2;
        y = r.top + (r.bottom - r.top) / 2;
      } else {
        plat::cursorPos(x, y);
      }
      plat::popupMenu(TrayMenu, owner, x, y);
      break;
    }
    default:
      break;
  }
}

void applyPresetFromMenu(int n) {
  applyPreset(n);
  // The order matters. restoreViewSettings carries the new preset's size and position to the
  // window; saving first would overwrite them with the old display's geometry. Saving afterwards
  // makes the new preset the state that restoreViewSettings(1) returns to.
  restoreViewSettings(0);
  saveViewSettings(1);
  if (mainWindowVisible) {
    stopSound = 1;
    closeAlarmWindow = 1;
    fillPanel();
  }
}

// The exit entry and the display window's close request: a running timer
// asks first.
static void requestExit() {
  if (!timerRunning || askYesNo(catalogText(190))) exitProgram();
}

void sharedMenuHandler(int id) {
  if ((id >= 3 && id <= 12) || (id >= 87 && id <= 96)) {
    // Both id ranges name the same ten presets: id 5 gives 5 - 3 = 2, and id 90 gives 90 - 87 = 3.
    applyPresetFromMenu(id <= 12 ? id - 3 : id - 87);
    return;
  }
  switch (id) {
    case 0:
    case 86: showWindowPart(MainWindow, 1, 1); break;
    case 1:
    case 84:
      showWindowPart(QuickPanel, 1, 1, 0, plat::foregroundWindow() == MainWindow ? 1 : 0);
      break;
    case 15:
    case 16: showWindowPart(TrayMenu, 1, 0, DisplayWindow, 1); break;
    case 17:
      if (!currentValue(&TimerSettings::lockDisplayPosition)) plat::beginKeyboardMove(DisplayWindow);
      break;
    case 19:
    case 85: startStop(); break;
    case 13:
    case 97: showInfoTopic(97); break;
    case 98: case 99: case 100: case 104: showInfoTopic(id); break;
    case 102: showInfo(catalogText(192)); break;
    case 103:
      plat::enableWindow(DisplayWindow, 0);
      showAgreement(0, DisplayWindow);
      plat::enableWindow(DisplayWindow, 1);
      break;
    case 108: requestExit(); break;
    default: break;
  }
}

// Banker's rounding of a half-step product, as the wheel's 1.5 factor needs.
static int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The step per notch grows with the size, and both sides move by it: at 300 one notch up (120)
// gives step 3, newSize 306 and shift 3. At a limit in the turning direction it returns 0 and
// leaves newSize and shift alone.
int wheelResize(int size, int wheelDelta, int& newSize, int& shift) {
  // Integer division drops part notches: a delta of 60 gives 0 notches, and the size then comes
  // back unchanged with result 1.
  const int notches = wheelDelta / 120;
  int step = notches;
  if (size > 100 && size <= 200) step = roundHalfEven(notches * 1.5);
  else if (size > 200 && size <= 400) step = notches * 3;
  else if (size > 400 && size <= 999) step = notches * 5;
  if ((size <= 50 && notches < 0) || (size >= 999 && notches > 0)) return 0;
  newSize = size + 2 * step;
  if (newSize < 50) newSize = 50;
  if (newSize > 999) newSize = 999;
  // Taken after the limits are applied, so it fits the real change: 52 with two notches down gives
  // 48, raised to 50, and a shift of -1.
  shift = (newSize - size) / 2;
  return 1;
}

// Posts the display window's position (and size) to the settings panel.
static void postDisplayGeometry(int withSize) {
  // This runs on the display thread while the fields belong to the main window, so the values are
  // sent as events. A hidden panel needs none, as fillPanel runs when it opens.
  if (!mainWindowVisible) return;
  plat::Rect r{};
  if (!plat::windowRect(DisplayWindow, r)) return;
  plat::postMainEvent(CustomEventSetState, DisplayXField, r.left);
  plat::postMainEvent(CustomEventSetState, DisplayYField, r.top);
  if (withSize) plat::postMainEvent(CustomEventSetState, DisplaySizeField, currentDisplaySize);
}

static void wheelOnDisplay(int delta) {
  int size = 0, shift = 0;
  if (!wheelResize(currentDisplaySize, delta, size, shift)) return;
  currentDisplaySize = size;
  rebuildDisplay();
  plat::Rect r{};
  plat::windowRect(DisplayWindow, r);
  plat::moveWindow(DisplayWindow, r.left - shift, r.top - shift);
  plat::resizeWindow(DisplayWindow, size, size);
  postDisplayGeometry(1);
}

static int pointerInside(int window) {
  plat::Rect r{};
  if (!plat::windowRect(window, r)) return 0;
  int x = 0, y = 0;
  plat::cursorPos(x, y);
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

[[noreturn]] static void displayLoop() {
  for (;;) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, -1)) continue;
    // Read anew for each event, since other threads can change both in between. The lock stops
    // drag and wheel; an open message box stops the menus, the quick panel, start/stop and
    // closing.
    const int locked = currentValue(&TimerSettings::lockDisplayPosition) != 0;
    const int boxOpen = messageBoxOpen != 0;
    switch (ev.type) {
      case plat::EventLeftDouble:
        if (!boxOpen) showWindowPart(QuickPanel, 1, 1, 0, 0);
        break;
      case plat::EventRightDown:
        if (!boxOpen) showWindowPart(TrayMenu, 1, 0, DisplayWindow, 0);
        break;
      case plat::EventMenu:
        if (!boxOpen) sharedMenuHandler(ev.control);
        break;
      case plat::EventClose:
        if (!boxOpen) requestExit();
        break;
      case plat::EventLeftDown:
        if (!locked && pointerInside(DisplayWindow)) {
          plat::beginSystemDrag(DisplayWindow);
          postDisplayGeometry(0);
        }
        break;
      case plat::EventMiddleDown:
        if (!boxOpen) startStop();
        break;
      case plat::EventWheel:
        if (!locked) wheelOnDisplay(ev.detail);
        break;
      default:
        break;
    }
  }
}

// The quick panel's loop with its auto-hide: the panel closes itself 10 s
// after the pointer, having once been over it, has left it. While the panel
// is shown it looks at the pointer every 100 ms; once hidden, its steps
// change nothing more, so it waits for an event (opening the panel sends
// one) instead of waking ten times a second.
[[noreturn]] static void quickPanelLoop() {
  // shownAt is the tick count of the first pass that saw the panel, 0 while it is hidden. Event
  // handling sees elapsed as the previous pass left it, in milliseconds.
  uint64_t shownAt = 0;
  int64_t elapsed = 0;
  // touched lasts for one pass and counts a control event as the pointer being inside, so typing
  // puts off the auto-hide.
  bool hideTimerArmed = false, pointerWasInside = false, touched = false, asleep = false;
  auto removeTimer = [&hideTimerArmed] {
    if (!hideTimerArmed) return;
    plat::stopWindowTimer(QuickPanel, QuickPanelHideTimer);
    hideTimerArmed = false;
  };
  auto hide = [](int activate) { showWindowPart(QuickPanel, 0, activate); };
  for (;;) {
    plat::Event ev{};
    if (plat::waitEvent(ev, asleep ? -1 : 100)) {
      switch (ev.type) {
        case plat::EventMenu:
          if (ev.control == 18 || ev.control == 1) hide(1);
          else if (ev.control == 19 && startStop() == 1) hide(1);
          break;
        case plat::EventControl:
          touched = true;
          if (ev.control == StartStopButton) {
            if (ev.detail == plat::ControlClicked && startStop() == 1) hide(1);
          } else {
            quickEntryEvent(ev.control, ev.detail);
          }
          break;
        case plat::EventOtherActivated: hide(0); break;
        case plat::EventClose: hide(1); break;
        case plat::EventLeftDown:
        case plat::EventRightDown:
          if (elapsed > 500) {
            const int f = plat::focusedControl(QuickPanel);
            if (f != MinutesField && f != HourField && f != MinuteField)
              plat::setFocus(QuickPanel, StartStopButton);
          }
          break;
        case plat::EventLeftDouble:
          if (elapsed > 500) hide(1);
          break;
        case plat::EventTimer:
          if (ev.control == QuickPanelWakeTimer) plat::stopWindowTimer(QuickPanel, QuickPanelWakeTimer);
          if (ev.control == QuickPanelHideTimer) {
            pointerWasInside = false;
            removeTimer();
            hide(1);
          }
          break;
        default:
          break;
      }
    }
    // Read after the event, which may have hidden the panel; the resets below then run in this
    // same pass, before the loop sleeps.
    const bool visible = quickPanelVisible != 0;
    if (visible) {
      if (!pointerInside(QuickPanel) && !touched) {
        // Arms the timer once, when the pointer has been inside and the panel is over a second
        // old. A pointer that returns cancels it through removeTimer.
        if (!hideTimerArmed && pointerWasInside && elapsed > 1000) {
          plat::startWindowTimer(QuickPanel, QuickPanelHideTimer, 10000);
          hideTimerArmed = true;
        }
      } else {
        removeTimer();
        pointerWasInside = true;
      }
    } else {
      removeTimer();
      pointerWasInside = false;
    }
    touched = false;
    if (visible) {
      const uint64_t now = plat::tickCount();
      if (shownAt == 0) shownAt = now;
      else elapsed = static_cast<int64_t>(now - shownAt);
    } else {
      elapsed = 0;
      shownAt = 0;
    }
    // A panel opened after visible was read still ends the sleep, because openQuickPanel starts
    // its wake timer after setting the flag.
    asleep = !visible;
  }
}

// Adds Ctrl+0 ... Ctrl+9 with the event ids 3 ... 12.
static void addPresetShortcuts(int window) {
  // The digit travels as 3 + d and sharedMenuHandler takes the 3 off again: Ctrl+7 sends id 10,
  // which selects preset 7.
  for (int d = 0; d <= 9; ++d) plat::addShortcut(window, '0' + d, plat::ModCtrl, 3 + d);
}

int createMainWindow() {
  const plat::WindowDesc desc{MainWindow, plat::WinTitled | plat::WinResizable, INT32_MIN, INT32_MIN,
                              355, 288, catalogText(45) + " - " + programTitle(0, 1, 0), 0};
  if (!plat::createWindow(desc)) return 0;
  buildMainMenu();
  plat::addShortcut(MainWindow, 'S', plat::ModCtrl, 2);
  addPresetShortcuts(MainWindow);
  plat::addShortcut(MainWindow, plat::KeyF1, 0, 13);
  plat::addShortcut(MainWindow, plat::KeyTab, plat::ModCtrl, 14);
  plat::addShortcut(MainWindow, plat::KeyEscape, 0, 18);
  // Return is the OK button, as in a dialog.
  plat::addShortcut(MainWindow, plat::KeyReturn, 0, OkButton);
  buildSettingsPanel();
  return 1;
}

static void displayThread(plat::Signal* ready) {
  // The size 0 x 0 is provisional; restoreViewSettings gives the window its size and place.
  const plat::WindowDesc desc{DisplayWindow, plat::WinBorderless | plat::WinLayered, INT32_MIN,
                              INT32_MIN, 0, 0, programTitle(0, 1, 0), 0};
  if (!plat::createWindow(desc)) return;
  plat::addShortcut(DisplayWindow, 'X', plat::ModCtrl, 0);
  plat::addShortcut(DisplayWindow, 'A', plat::ModCtrl, 1);
  addPresetShortcuts(DisplayWindow);
  plat::addShortcut(DisplayWindow, plat::KeyF1, 0, 13);
  plat::addShortcut(DisplayWindow, plat::KeyContextMenu, 0, 15);
  plat::addShortcut(DisplayWindow, plat::KeySpace, plat::ModAlt, 16);
  plat::addShortcut(DisplayWindow, 'M', plat::ModAlt, 17);
  plat::addShortcut(DisplayWindow, plat::KeyReturn, 0, 19);
  plat::setSignal(ready);
  displayLoop();
}

static void addControl(int id, int kind, int x, int y, int w, int h, const std::string& text,
                       int flags = 0, int maxLength = 0) {
  placeControl(QuickPanel, id, kind, x, y, w, h, text, flags, maxLength);
}

static void quickPanelThread(plat::Signal* ready) {
  const plat::WindowDesc desc{QuickPanel, plat::WinBorderless, INT32_MIN, INT32_MIN, 200, 97,
                              removeMnemonics(catalogText(33)) + " - " + programTitle(0, 1, 0),
                              DisplayWindow};
  if (!plat::createWindow(desc)) return;
  const int centred = plat::CtlAlignCentre;
  addControl(196, plat::CtlFrame, 0, 0, 200, 97, std::string(), plat::CtlBorder);
  addControl(MinutesLabel, plat::CtlLabel, 10, 10, 90, 20, catalogText(38), centred);
  addControl(MinutesField, plat::CtlDigitEntry, 20, 30, 70, 20, "0", centred, 4);
  addControl(ClockLabel, plat::CtlLabel, 100, 10, 90, 20, catalogText(40), centred);
  addControl(HourField, plat::CtlDigitEntry, 110, 30, 30, 20, "00", centred, 2);
  addControl(ColonLabel, plat::CtlLabel, 140, 30, 10, 20, ":", centred);
  addControl(MinuteField, plat::CtlDigitEntry, 150, 30, 30, 20, "00", centred, 2);
  addControl(StartStopButton, plat::CtlToggleButton, 30, 57, 140, 30, catalogText(43));
  plat::setTooltip(QuickPanel, MinutesField, catalogText(39));
  plat::setTooltip(QuickPanel, HourField, catalogText(41));
  plat::setTooltip(QuickPanel, MinuteField, catalogText(42));
  plat::addShortcut(QuickPanel, 'A', plat::ModCtrl, 1);
  plat::addShortcut(QuickPanel, plat::KeyEscape, 0, 18);
  plat::addShortcut(QuickPanel, plat::KeyReturn, 0, 19);
  // Signalled only once the controls exist, because start-up goes on to use the panel as soon as
  // the wait ends.
  plat::setSignal(ready);
  quickPanelLoop();
}

// Starts a window thread and waits until it says its window is ready.
// NOTE: a signal instead of a 10 ms poll keeps start-up independent of the
// clock: a test clock that stands still must not stall it.
static void startWindowThread(void (*body)(plat::Signal*)) {
  // The thread bodies touch the signal once, before entering their loop, so it can be destroyed
  // after the wait. A later use in a body would reach a destroyed signal.
  plat::Signal* ready = plat::createSignal();
  plat::startThread([body, ready] { body(ready); });
  plat::waitSignal(ready, -1);
  plat::destroySignal(ready);
}

void startDisplayThread() { startWindowThread(displayThread); }
void startQuickPanelThread() { startWindowThread(quickPanelThread); }

void closeProgramWindows() {
  for (int window : {MainWindow, DisplayWindow, QuickPanel}) {
    // exitProgram may come here before some or all of the windows have been created.
    if (!plat::windowExists(window)) continue;
    plat::removeShortcuts(window);
    plat::clearAnchors(window);
    plat::destroyWindow(window);
  }
}
