// Loading the current settings into the settings window's controls and
// reading them back.
#include <gtest/gtest.h>

#include <climits>

#include "app/panelids.h"
#include "app/settingswindow.h"
#include "platform/gui.h"
#include "sound/player.h"
#include "timer/panel.h"
#include "timer/settings.h"

namespace {

// These tests carry a settings record into the window's controls with fillPanel and back with
// readPanel, then compare the current settings or the controls' states with what is expected. One
// window, built once for the suite, serves every test. TearDown restores only the settings record,
// not the controls, so each test calls fillPanel before it relies on a control. Where no window
// could be created, SetUp skips the test.
class Panel : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An existing window is left as it is, so the panel is not built into it a second time.
    if (plat::windowExists(MainWindow)) return;
    // NOTE: without a display Wine creates no windows; tests/wine runs these
    // on a virtual display with the real controls.
    if (!plat::createWindow(plat::WindowDesc{MainWindow, plat::WinTitled, INT32_MIN, INT32_MIN, 355,
                                             288, "settings", 0}))
      return;
    buildSettingsPanel();
  }
  // The window and the preview's hooks into it go, so that the player's own
  // tests play what they set up rather than this panel's sound.
  static void TearDownTestSuite() {
    // The hooks are cleared before the window is destroyed, so none of them outlives the controls.
    previewPanel = PreviewPanel{};
    if (plat::windowExists(MainWindow)) plat::destroyWindow(MainWindow);
  }
  void SetUp() override {
    if (!plat::windowExists(MainWindow)) GTEST_SKIP() << "no display to create windows on";
  }
  void TearDown() override { setCurrentSettings(defaultSettings()); }
};

// A record in which every field differs from the factory settings.
TimerSettings unusual() {
  // A field left at its default here would pass the round trip even if the panel ignored it, so a
  // new setting needs a line of its own below.
  TimerSettings s = defaultSettings();
  s.alarmRepeatMode = 2;
  s.alarmRepeatCount = 17;
  s.restartAfterAlarm = 1;
  s.restartMinutes = 42;
  s.endAction = 3;
  s.messageText = "Tea \"now\"";
  s.programPath = "C:\\Program Files\\Grüne Uhr\\run me.exe";
  s.programArguments = "-a \"b c\"";
  s.confirmStandby = 1;
  s.confirmHibernate = 1;
  s.confirmShutdown = 0;
  s.soundSource = 2;
  s.builtinSoundIndex = 7;
  s.soundFile = "D:\\Klänge\\a b.ogg";
  s.soundVolume = 33;
  s.soundBalance = 4;
  s.limitSoundDuration = 0;
  s.soundDurationSeconds = 321;
  // Two of the colours have the top bit set, which shows that all 32 bits survive and no sign
  // creeps in.
  s.dialCentreColour = 0x01020304;
  s.dialEdgeColour = 0xFF00FF00;
  s.dialMarkColour = 0x80000001;
  s.targetColour = 0x7F7F7F7F;
  s.gradientMiddle = 150;
  s.showProgressRing = 0;
  s.showTargetHands = 1;
  s.showRemainingText = 1;
  s.displayX = -120;
  s.displayY = 345;
  s.displaySize = 222;
  s.lockDisplayPosition = 1;
  s.showDisplay = 0;
  s.keepOnTop = 1;
  s.hideTaskbarButton = 0;
  s.raiseDisplayOnAlarm = 0;
  s.notifyFlags = 5;
  s.preAlarmMinutes = 9;
  s.startMode = 2;
  s.startMinutes = 1234;
  s.startHour = 23;
  s.startMinute = 59;
  s.autoStart = 1;
  s.wakeFromSleep = 0;
  s.showAlarmWindow = 0;
  return s;
}

TEST_F(Panel, ReadingBackGivesWhatWasLoaded) {
  for (const TimerSettings& s : {defaultSettings(), unusual()}) {
    setCurrentSettings(s);
    fillPanel();
    // Wiping the record between the two calls means the values can come only from the controls.
    // Without it a readPanel that did nothing would pass.
    setCurrentSettings(defaultSettings());
    readPanel();
    EXPECT_EQ(currentSettings(), s) << "alarmRepeatCount " << int(s.alarmRepeatCount);
  }
}

TEST_F(Panel, ReadingDigitsOptionsAndNotificationBits) {
  TimerSettings s = defaultSettings();
  // 10 is 8 + 2, so exactly two of the four notification boxes are ticked.
  s.notifyFlags = 10;
  setCurrentSettings(s);
  fillPanel();
  EXPECT_EQ(plat::controlState(MainWindow, NotifyStartCheck), 0);
  EXPECT_EQ(plat::controlState(MainWindow, PreAlarmCheck), 1);
  EXPECT_EQ(plat::controlState(MainWindow, NotifyAlarmCheck), 0);
  EXPECT_EQ(plat::controlState(MainWindow, MessageBalloonCheck), 1);
  EXPECT_EQ(plat::controlState(MainWindow, NoStartOption), 1);

  // Leading zeros must not switch to octal, where 0045 would be 37. The empty hour entry reads as
  // 0.
  plat::setControlText(MainWindow, StartMinutesEntry, "0045");
  plat::setControlText(MainWindow, StartHourEntry, "");
  // A group with no button selected reads as -1.
  for (int option : {NoStartOption, StartMinutesOption, StartClockOption})
    plat::setControlState(MainWindow, option, 0);
  // One bit is added and one removed while the balloon box is untouched, so the result must
  // combine new and loaded states.
  plat::setControlState(MainWindow, NotifyAlarmCheck, 1);
  plat::setControlState(MainWindow, PreAlarmCheck, 0);
  readPanel();
  EXPECT_EQ(currentValue(&TimerSettings::startMinutes), 45);
  EXPECT_EQ(currentValue(&TimerSettings::startHour), 0);
  EXPECT_EQ(currentValue(&TimerSettings::startMode), -1);
  EXPECT_EQ(currentValue(&TimerSettings::notifyFlags), NotifyAlarm | NotifyMessageBalloon);
}

TEST_F(Panel, AValueOutsideItsGroupLeavesTheGroupAsItWas) {
  TimerSettings s = defaultSettings();
  s.soundSource = 3;
  setCurrentSettings(s);
  fillPanel();
  // No button stands for 9, so the second fill must leave the choice made for 3 in place.
  s.soundSource = 9;
  setCurrentSettings(s);
  fillPanel();
  EXPECT_EQ(plat::controlState(MainWindow, NoSoundOption), 1);
  EXPECT_EQ(plat::controlState(MainWindow, BuiltinSoundOption), 0);
}

}  // namespace
