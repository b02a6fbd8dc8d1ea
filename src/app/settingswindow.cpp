/*
 * Builds the settings window from a table and answers the events of its controls. Each table row
 * becomes one control on a tab page, after which list items, images and composed tooltips are
 * added by control number. Events arrive in settingsControlEvent, which selects the matching
 * option, runs the rule function for that group of controls, or starts a dialog or preview. The
 * display position, size, lock and visibility choices are written to the current settings at once;
 * pressing OK hides the window and then calls readPanel.
 */
#include "app/settingswindow.h"

#include <string>

#include "app/panelids.h"
#include "app/tray.h"
#include "app/uihelpers.h"
#include "app/windows.h"
#include "base/text.h"
#include "display/designer.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/gui.h"
#include "platform/shell.h"
#include "sound/player.h"
#include "sound/soundfilter.h"
#include "sound/soundtable.h"
#include "texts/catalog.h"
#include "timer/alarm.h"
#include "timer/panel.h"
#include "timer/settings.h"

namespace {

constexpr int window = MainWindow;

// How a control's text is made: a catalog text (with ":" after it when
// colon is set), a fixed text, or none.
struct Text {
  int catalog = -1;
  int colon = 0;
  const char* fixed = nullptr;
};

// The table fills these members by position, so a new or moved member shifts the values in all
// rows. The last five numbers of a row are low, high, maxLength, tip and cue: 0, 0, 4, 39, -1
// means at most four digits, tooltip text 39 and no hint.
struct Layout {
  int id, kind, page;
  int x, y, w, h;
  Text text;
  int flags;
  int low, high;   // spins and sliders
  int maxLength;   // digit entries
  int tip;         // catalog text of the tooltip, -1 none
  int cue;         // catalog text of the entry's hint, -1 none
};

using namespace plat;
constexpr Text none{};
constexpr Text cat(int i) { return Text{i, 0, nullptr}; }
constexpr Text catColon(int i) { return Text{i, 1, nullptr}; }
constexpr Text fixed(const char* s) { return Text{-1, 0, s}; }
constexpr int right = CtlAlignRight, centre = CtlAlignCentre;

// Every control of the six pages in the order they are created, which is
// also the order Tab walks them: on each page row by row from the top, and
// left to right within a row. Positions are relative to the page (page -1:
// to the window).
const Layout layout[] = {
    // Page 0: alarm repetitions and end action.
    {RepeatFrame, CtlFrame, 0, 10, 10, 330, 80, cat(47), 0, 0, 0, 0, -1, -1},
    {RepeatCountOption, CtlOption, 0, 20, 30, 20, 20, none, 0, 0, 0, 0, -1, -1},
    {RepeatCountSpin, CtlSpin, 0, 40, 30, 30, 20, none, 0, 1, 99, 0, -1, -1},
    {RepeatTimesLabel, CtlLabel, 0, 75, 30, 55, 20, cat(48), CtlAlignLeft | CtlClickable, 0, 0, 0, -1, -1},
    {RestartCheck, CtlCheckBox, 0, 155, 30, 140, 20, catColon(49), 0, 0, 0, 0, 50, -1},
    {RestartMinutesSpin, CtlSpin, 0, 300, 30, 30, 20, none, 0, 1, 99, 0, -1, -1},
    {RepeatUntilStoppedOption, CtlOption, 0, 20, 60, 310, 20, cat(51), 0, 0, 0, 0, -1, -1},
    {EndActionFrame, CtlFrame, 0, 10, 110, 330, 50, cat(52), 0, 0, 0, 0, -1, -1},
    {EndActionList, CtlDropDown, 0, 20, 130, 310, 20, none, 0, 0, 0, 0, -1, -1},
    {MessageEntry, CtlEntry, 0, 20, 160, 310, 20, none, 0, 0, 0, 0, -1, 115},
    {ProgramEntry, CtlEntry, 0, 20, 160, 170, 20, none, 0, 0, 0, 0, -1, 116},
    {ArgumentsEntry, CtlEntry, 0, 195, 160, 100, 20, none, 0, 0, 0, 0, -1, 117},
    {ProgramBrowseButton, CtlButton, 0, 300, 160, 30, 20, fixed("..."), 0, 0, 0, 0, -1, -1},
    {ConfirmStandbyCheck, CtlCheckBox, 0, 20, 160, 310, 20, cat(60), 0, 0, 0, 0, -1, -1},
    {ConfirmHibernateCheck, CtlCheckBox, 0, 20, 160, 310, 20, cat(60), 0, 0, 0, 0, -1, -1},
    {ConfirmShutdownCheck, CtlCheckBox, 0, 20, 160, 310, 20, cat(60), 0, 0, 0, 0, -1, -1},
    // Page 1: alarm sound.
    {SoundSourceFrame, CtlFrame, 1, 10, 10, 330, 110, cat(62), 0, 0, 0, 0, -1, -1},
    {BuiltinSoundOption, CtlOption, 1, 20, 30, 20, 20, none, 0, 0, 0, 0, -1, -1},
    {BuiltinSoundList, CtlDropDown, 1, 40, 30, 290, 20, none, 0, 0, 0, 0, -1, -1},
    {SoundFileOption, CtlOption, 1, 20, 60, 20, 20, none, 0, 0, 0, 0, -1, -1},
    {SoundFileEntry, CtlEntry, 1, 40, 60, 255, 20, none, 0, 0, 0, 0, -1, 116},
    {SoundBrowseButton, CtlButton, 1, 300, 60, 30, 20, fixed("..."), 0, 0, 0, 0, -1, -1},
    {NoSoundOption, CtlOption, 1, 20, 90, 310, 20, cat(63), 0, 0, 0, 0, -1, -1},
    {SoundFrame, CtlFrame, 1, 10, 140, 270, 80, cat(64), 0, 0, 0, 0, -1, -1},
    {VolumeLabel, CtlLabel, 1, 20, 160, 65, 20, catColon(65), right, 0, 0, 0, -1, -1},
    {VolumeSpin, CtlSpin, 1, 90, 160, 35, 20, none, 0, 1, 100, 0, -1, -1},
    {BalanceLabel, CtlLabel, 1, 130, 160, 65, 20, catColon(66), right, 0, 0, 0, -1, -1},
    {BalanceSlider, CtlSlider, 1, 195, 160, 75, 20, none, 0, 0, 20, 0, -1, -1},
    {SoundPreviewButton, CtlImageButton, 1, 290, 155, 40, 25, none, 0, 0, 0, 0, 69, -1},
    {LimitDurationCheck, CtlCheckBox, 1, 20, 190, 210, 20, catColon(68), 0, 0, 0, 0, -1, -1},
    {DurationSpin, CtlSpin, 1, 235, 190, 35, 20, none, 0, 1, 999, 0, -1, -1},
    // Page 2: look of the display.
    {142, CtlFrame, 2, 10, 10, 330, 110, cat(71), 0, 0, 0, 0, -1, -1},
    {143, CtlLabel, 2, 20, 30, 85, 20, catColon(72), right, 0, 0, 0, -1, -1},
    {CentreColourButton, CtlImageButton, 2, 110, 30, 35, 20, none, 0, 0, 0, 0, -1, -1},
    {145, CtlLabel, 2, 160, 30, 85, 20, catColon(73), right, 0, 0, 0, -1, -1},
    {EdgeColourButton, CtlImageButton, 2, 250, 30, 35, 20, none, 0, 0, 0, 0, -1, -1},
    {DisplayPreviewButton, CtlImageButton, 2, 308, 44, 22, 22, none, 0, 0, 0, 0, 82, -1},
    {147, CtlLabel, 2, 20, 60, 85, 20, catColon(74), right, 0, 0, 0, -1, -1},
    {MarkColourButton, CtlImageButton, 2, 110, 60, 35, 20, none, 0, 0, 0, 0, -1, -1},
    {149, CtlLabel, 2, 160, 60, 85, 20, catColon(75), right, 0, 0, 0, -1, -1},
    {TargetColourButton, CtlImageButton, 2, 250, 60, 35, 20, none, 0, 0, 0, 0, -1, -1},
    {ResetColoursButton, CtlImageButton, 2, 308, 74, 22, 22, none, 0, 0, 0, 0, 83, -1},
    {151, CtlLabel, 2, 20, 90, 85, 20, catColon(76), right, 0, 0, 0, -1, -1},
    {GradientSlider, CtlSlider, 2, 110, 90, 180, 20, none, 0, 0, 200, 0, -1, -1},
    {155, CtlFrame, 2, 10, 140, 330, 50, cat(84), 0, 0, 0, 0, -1, -1},
    {ProgressRingCheck, CtlCheckBox, 2, 20, 160, 95, 20, cat(85), 0, 0, 0, 0, 86, -1},
    {TargetHandsCheck, CtlCheckBox, 2, 128, 160, 95, 20, cat(87), 0, 0, 0, 0, 88, -1},
    {RemainingTextCheck, CtlCheckBox, 2, 235, 160, 95, 20, cat(89), 0, 0, 0, 0, 90, -1},
    // Page 3: display window.
    {159, CtlFrame, 3, 10, 10, 330, 50, cat(92), 0, 0, 0, 0, -1, -1},
    {160, CtlLabel, 3, 20, 30, 20, 20, fixed("X:"), right, 0, 0, 0, -1, -1},
    {DisplayXField, CtlSpin, 3, 45, 30, 45, 20, none, 0, -9999, 9999, 0, -1, -1},
    {162, CtlLabel, 3, 100, 30, 20, 20, fixed("Y:"), right, 0, 0, 0, -1, -1},
    {DisplayYField, CtlSpin, 3, 125, 30, 45, 20, none, 0, -9999, 9999, 0, -1, -1},
    {164, CtlLabel, 3, 180, 30, 60, 20, catColon(93), right, 0, 0, 0, -1, -1},
    {DisplaySizeField, CtlSpin, 3, 245, 30, 35, 20, none, 0, 50, 999, 0, -1, -1},
    {LockPositionToggle, CtlImageToggle, 3, 305, 29, 25, 22, none, 0, 0, 0, 0, 94, -1},
    {167, CtlFrame, 3, 10, 80, 330, 140, cat(95), 0, 0, 0, 0, -1, -1},
    {ShowDisplayCheck, CtlCheckBox, 3, 20, 100, 310, 20, cat(96), 0, 0, 0, 0, -1, -1},
    {KeepOnTopCheck, CtlCheckBox, 3, 20, 130, 310, 20, cat(97), 0, 0, 0, 0, -1, -1},
    {HideTaskbarCheck, CtlCheckBox, 3, 20, 160, 310, 20, cat(98), 0, 0, 0, 0, -1, -1},
    {RaiseOnAlarmCheck, CtlCheckBox, 3, 20, 190, 310, 20, cat(99), 0, 0, 0, 0, -1, -1},
    // Page 4: notifications.
    {172, CtlFrame, 4, 10, 10, 330, 140, catColon(101), 0, 0, 0, 0, -1, -1},
    {NotifyStartCheck, CtlCheckBox, 4, 20, 30, 310, 20, cat(102), 0, 0, 0, 0, -1, -1},
    {PreAlarmCheck, CtlCheckBox, 4, 20, 60, 170, 20, cat(103), 0, 0, 0, 0, -1, -1},
    {PreAlarmLabel, CtlLabel, 4, 200, 60, 95, 20, catColon(104), right, 0, 0, 0, -1, -1},
    {PreAlarmSpin, CtlSpin, 4, 300, 60, 30, 20, none, 0, 1, 99, 0, -1, -1},
    {NotifyAlarmCheck, CtlCheckBox, 4, 20, 90, 310, 20, cat(105), 0, 0, 0, 0, -1, -1},
    {MessageBalloonCheck, CtlCheckBox, 4, 20, 120, 278, 20, cat(106), 0, 0, 0, 0, -1, -1},
    {BalloonTestButton, CtlImageButton, 4, 308, 119, 22, 22, none, 0, 0, 0, 0, 82, -1},
    // Page 5: start values of the preset and alarm extras.
    {180, CtlFrame, 5, 10, 10, 330, 110, cat(108), 0, 0, 0, 0, -1, -1},
    {NoStartOption, CtlOption, 5, 20, 30, 310, 20, cat(109), 0, 0, 0, 0, -1, -1},
    {StartMinutesOption, CtlOption, 5, 20, 60, 105, 20, catColon(38), 0, 0, 0, 0, -1, -1},
    {StartMinutesEntry, CtlDigitEntry, 5, 130, 60, 45, 20, none, centre, 0, 0, 4, 39, -1},
    {AutoStartCheck, CtlCheckBox, 5, 240, 75, 90, 20, cat(43), 0, 0, 0, 0, -1, -1},
    {StartClockOption, CtlOption, 5, 20, 90, 105, 20, catColon(40), 0, 0, 0, 0, -1, -1},
    {StartHourEntry, CtlDigitEntry, 5, 130, 90, 30, 20, none, centre, 0, 0, 2, 41, -1},
    {186, CtlLabel, 5, 160, 90, 10, 20, fixed(":"), centre, 0, 0, 0, -1, -1},
    {StartMinuteEntry, CtlDigitEntry, 5, 170, 90, 30, 20, none, centre, 0, 0, 2, 42, -1},
    {189, CtlFrame, 5, 10, 140, 330, 80, cat(110), 0, 0, 0, 0, -1, -1},
    {WakeFromSleepCheck, CtlCheckBox, 5, 20, 160, 310, 20, cat(111), 0, 0, 0, 0, 112, -1},
    {AlarmWindowCheck, CtlCheckBox, 5, 20, 190, 278, 20, cat(113), 0, 0, 0, 0, 114, -1},
    {AlarmWindowTestButton, CtlImageToggle, 5, 308, 189, 22, 22, none, 0, 0, 0, 0, 82, -1},
};

// The image each image button shows when the window is built.
const int buttonImages[][2] = {
    {SoundPreviewButton, PlayImage}, {DisplayPreviewButton, PreviewImage},
    {ResetColoursButton, ResetImage}, {LockPositionToggle, LockImage},
    {BalloonTestButton, PreviewImage}, {AlarmWindowTestButton, PreviewImage},
};

// A fixed text wins over a catalog number, and with neither the result is empty. catColon(49)
// gives catalog text 49 followed by a colon, so the translations need not contain one.
std::string textOf(const Text& t) {
  if (t.fixed) return t.fixed;
  if (t.catalog < 0) return std::string();
  return catalogText(t.catalog) + (t.colon ? ":" : "");
}

void addControl(const Layout& l) {
  ControlDesc c{};
  c.window = window;
  c.id = l.id;
  c.kind = l.kind;
  c.x = l.x;
  c.y = l.y;
  c.width = l.w;
  c.height = l.h;
  c.text = textOf(l.text);
  c.flags = l.flags;
  c.maxLength = l.maxLength;
  c.minValue = l.low;
  c.maxValue = l.high;
  // Page -1: placed on the window itself.
  c.tabs = l.page < 0 ? 0 : SettingsTabs;
  c.page = l.page < 0 ? 0 : l.page;
  createControl(c);
  // Tooltip and hint address the control by its number, so they come after its creation.
  if (l.tip >= 0) setTooltip(window, l.id, catalogText(l.tip));
  // The leading :: starts the lookup at global scope, where a declaration of its own wins over one
  // of the same name in plat.
  if (l.cue >= 0) ::setCueText(window, l.id, catalogText(l.cue));
}

std::string quoted(int i) { return "\"" + catalogText(i) + "\""; }

// The tooltips composed of several texts.
void setComposedTooltips() {
  setTooltip(window, BalanceSlider, "|< " + catalogText(67) + " >|");
  // Texts 72 and 73 also label the centre and edge colour buttons, so the tooltip names the
  // slider's two ends by these colours.
  setTooltip(window, GradientSlider, "|< " + catalogText(72) + " - " + catalogText(73) + " >|");
  // Spells out the way to the message field: 46 is the title of page 0, 52 its end-action frame
  // and 54 entry 1 of the list in it. testBalloon takes the same way, so the two must change
  // together.
  setTooltip(window, MessageBalloonCheck, quoted(46) + " -> " + quoted(52) + " -> " + quoted(54));
}

// Lets the user read a path that is wider than its entry by pointing at it.
void copyTextToTooltip(int entry) { setTooltip(window, entry, controlText(window, entry)); }

// The program-file browse dialog: a chosen file becomes the entry's text.
void browseForProgram() {
  // The filter alternates a caption and its patterns with | between them, and ; separates the
  // patterns of one caption. A catalog text used here must not contain a | itself.
  const std::string filter = catalogText(118) + "|*.*|" + catalogText(121) +
                             " (*.exe, *.bat)|*.exe;*.bat|" + catalogText(120) +
                             " (*.mp3, *.wma, ...)|*.mp3;*.wma;*.wav;*.ogg;*.flac";
  const std::string path = openFileDialog(window, std::string(), filter, 1);
  // An empty path means that no file was chosen, and the entry keeps its text.
  if (path.empty()) return;
  setControlText(window, ProgramEntry, path);
  copyTextToTooltip(ProgramEntry);
}

// The sound-file browse dialog: a chosen file goes into the entry and
// selects the sound-file option.
void browseForSound() {
  const std::string path = browseSoundFile(window);
  if (path.empty()) return;
  setControlText(window, SoundFileEntry, path);
  copyTextToTooltip(SoundFileEntry);
  // The same two steps follow a path typed into the entry; see the SoundFileEntry case of
  // settingsControlEvent.
  selectOption(SoundFileOption);
  applySoundRule();
}

// Asks the stored setting, not the toggle. The two agree after a click because the toggle's event
// writes the setting straight away.
int locked() { return currentValue(&TimerSettings::lockDisplayPosition) != 0; }

// A typed number of a spin field: its text, which may lie outside its range.
int typedValue(int control) { return readNumber(controlText(window, control)); }

// Reads both fields whichever one changed, and moves the display at once without waiting for OK.
void moveDisplayToFields() {
  const int x = typedValue(DisplayXField), y = typedValue(DisplayYField);
  setCurrentValue(&TimerSettings::displayX, static_cast<int16_t>(x));
  setCurrentValue(&TimerSettings::displayY, static_cast<int16_t>(y));
  moveWindow(DisplayWindow, x, y);
}

void sizeDisplayToField() {
  const int size = typedValue(DisplaySizeField);
  setCurrentValue(&TimerSettings::displaySize, static_cast<int16_t>(size));
  // The field may hold a half-typed number: 5 on the way to 500 leaves the window at its old size,
  // and only 50 to 999 get through.
  if (size < 50 || size > 999) return;
  // rebuildDisplay takes no size, so the new one has to be in place before the call. The window is
  // resized last, to the same square.
  currentDisplaySize = size;
  rebuildDisplay();
  resizeWindow(DisplayWindow, size, size);
}

// The display's taskbar button: hidden while the display is hidden, else as
// the check box says (which then becomes the setting).
void applyTaskbarCheck() {
  // A hidden display loses its taskbar button without the stored choice being touched, so the
  // check box applies again once the display is shown.
  if (!currentValue(&TimerSettings::showDisplay)) {
    setTaskbarButton(DisplayWindow, 1);
    return;
  }
  const int hide = controlState(window, HideTaskbarCheck) ? 1 : 0;
  setCurrentValue(&TimerSettings::hideTaskbarButton, static_cast<int8_t>(hide));
  setTaskbarButton(DisplayWindow, hide);
}

void showDisplayCheck() {
  const int show = controlState(window, ShowDisplayCheck) ? 1 : 0;
  // Stored before applyTaskbarCheck runs, because that function reads showDisplay to decide
  // whether the check box counts.
  setCurrentValue(&TimerSettings::showDisplay, static_cast<int8_t>(show));
  showWindowPart(DisplayWindow, show, 0);
  // Showing the display can bring it to the front, so the settings window is made active again and
  // the user can go on working in it.
  activateWindow(window);
  applyTaskbarCheck();
}

// The settings window gets the same state as the display; otherwise a display kept on top could
// cover the window that controls it.
void keepOnTopCheck() {
  const int on = controlState(window, KeepOnTopCheck) ? 1 : 0;
  setCurrentValue(&TimerSettings::keepOnTop, static_cast<int8_t>(on));
  ::setTopmost(DisplayWindow, on);
  ::setTopmost(window, on);
}

// The balloon test: shows the message, or leads the user to where it is typed.
void testBalloon() {
  const std::string text = controlText(window, MessageEntry);
  if (!text.empty()) {
    showBalloon(text, 0, 0);
    return;
  }
  // Without a message, the user is taken to page 0 and to entry 1 of the end-action list, the one
  // that goes with the message field.
  setControlState(window, SettingsTabs, 0);
  setControlState(window, EndActionList, 1);
  // The message field shares its place on the page with the controls of other end actions, so the
  // rule for the new list entry runs before the field gets the focus.
  applyEndActionRule();
  setFocus(window, MessageEntry);
}

}  // namespace

// The order of the steps matters: the tab control comes before the controls placed on it, and
// items, images and anchors follow once the controls they name exist. The OK button is created
// after the table's controls and so comes last in the Tab order.
void buildSettingsPanel() {
  addControl(Layout{SettingsTabs, CtlTabs, -1, 0, 0, 355, 255, none, 0, 0, 0, 0, -1, -1});
  // One title per page, in page order: text 46 heads page 0 and text 107 page 5. The page numbers
  // in the table count on this order.
  for (int page : {46, 61, 70, 91, 100, 107}) addListItem(window, SettingsTabs, catalogText(page));
  for (const Layout& l : layout) addControl(l);
  setComposedTooltips();
  // Texts 53 to 59 become entries 0 to 6, so entry n shows text 53 + n. Code that sets the list by
  // index, as testBalloon does, depends on it.
  for (int i = 53; i <= 59; ++i) addListItem(window, EndActionList, catalogText(i));
  // The entries follow the order of builtinSounds(), so an entry's index is also the index of its
  // sound there.
  for (const SoundPreset& s : builtinSounds()) addListItem(window, BuiltinSoundList, s.name);
  // Comes after the items have been added, since the width is to suit their texts.
  fitDropDownWidth(window, EndActionList, -1, 0);
  for (const auto& b : buttonImages) setControlImage(window, b[0], b[1]);
  addControl(Layout{OkButton, CtlButton, -1, 107, 260, 140, 23, fixed("OK"), 0, 0, 0, 0, -1, -1});
  setFocus(window, OkButton);
  setSizeLimits(window, 355, 288, 0, 288);
  anchorControl(window, SettingsTabs, AnchorLeft);
  for (const Layout& l : layout) anchorControl(window, l.id, AnchorLeft);
  anchorControl(window, OkButton, AnchorLeft);
  // Puts two functions of the panel into previewPanel, so that code holding this structure can
  // call them without including this window's header.
  previewPanel.readSoundFields = readSoundFields;
  previewPanel.showPlaying = showSoundPlaying;
}

// Reached from the OK button and from the menu event with the same number. Closing the window
// takes another way: the main loop hides it and calls restoreViewSettings(1) without readPanel, so
// the fields are not read there.
void settingsOk() {
  showWindowPart(window, 0, 1);
  readPanel();
  restoreViewSettings(0);
}

void nextSettingsPage() {
  const int pages = listCount(window, SettingsTabs);
  // Keeps the remainder below from dividing by zero when there are no tabs.
  if (pages < 1) return;
  // Wraps around after the last page: with six pages, page 5 leads to (5 + 1) % 6 = 0.
  setControlState(window, SettingsTabs, (controlState(window, SettingsTabs) + 1) % pages);
  setFocus(window, SettingsTabs);
}

// Runs on the main thread for controls of MainWindow. A detail other than ControlChanged also gets
// here, and the cases that test changed ignore it at least in part. In a group with option
// buttons, editing a value first selects the option it belongs to and then runs the group's rule
// function, so that the rule sees the new choice.
void settingsControlEvent(int control, int detail) {
  const int changed = detail == ControlChanged;
  switch (control) {
    case RepeatCountOption:
    case RepeatUntilStoppedOption: applyRepeatRule(); break;
    case RepeatCountSpin:
    case RepeatTimesLabel:
      // The option button has no text of its own; the clickable label stands in for it, and using
      // the number beside it selects it as well.
      selectOption(RepeatCountOption);
      applyRepeatRule();
      break;
    case EndActionList:
      if (changed) applyEndActionRule();
      break;
    case ProgramEntry: copyTextToTooltip(ProgramEntry); break;
    case ProgramBrowseButton: browseForProgram(); break;
    case BuiltinSoundOption:
    case SoundFileOption:
    case NoSoundOption: applySoundRule(); break;
    case BuiltinSoundList:
      // An event that is not a change must not switch the sound source to the built-in sounds.
      if (!changed) break;
      selectOption(BuiltinSoundOption);
      applySoundRule();
      break;
    case SoundFileEntry:
      // The tooltip is refreshed on all events of the entry, but only a real change of the text
      // selects the sound-file option.
      copyTextToTooltip(SoundFileEntry);
      if (!changed) break;
      selectOption(SoundFileOption);
      applySoundRule();
      break;
    case SoundBrowseButton: browseForSound(); break;
    case SoundPreviewButton:
      // The sound plays on a thread of its own, so the window keeps responding. The button works
      // as a switch: while a sound plays, a click only raises the stop flag and does not wait for
      // the end.
      if (!soundPlaying) startThread(previewSound);
      else stopSound = 1;
      break;
    case CentreColourButton:
    case EdgeColourButton:
    case MarkColourButton:
    // The four colour buttons share one function, which learns from the control number which
    // colour is meant.
    case TargetColourButton: editSwatchColour(control); break;
    case GradientSlider: gradientSliderMoved(); break;
    case DisplayPreviewButton: showDisplayPreview(); break;
    case ResetColoursButton: resetDisplayColours(); break;
    case DisplayXField:
    case DisplayYField:
      // With the position locked, a change in the fields neither moves the display nor touches the
      // stored position.
      if (changed && !locked()) moveDisplayToFields();
      break;
    case DisplaySizeField:
      if (changed && !locked()) sizeDisplayToField();
      break;
    case LockPositionToggle:
      // Written before applyLockRule is called; from here on locked() answers with the new state.
      setCurrentValue(&TimerSettings::lockDisplayPosition,
                      static_cast<int8_t>(controlState(window, LockPositionToggle) ? 1 : 0));
      applyLockRule();
      break;
    case ShowDisplayCheck: showDisplayCheck(); break;
    case KeepOnTopCheck: keepOnTopCheck(); break;
    case HideTaskbarCheck: applyTaskbarCheck(); break;
    case PreAlarmCheck: applyPreAlarmRule(); break;
    case BalloonTestButton: testBalloon(); break;
    case NoStartOption:
    case StartMinutesOption:
    case StartClockOption: applyStartRule(); break;
    case StartMinutesEntry:
    case StartHourEntry:
    case StartMinuteEntry:
      if (!changed) break;
      // The hour and minute entries both belong to the clock option; only the entry for a number
      // of minutes selects the other one.
      selectOption(control == StartMinutesEntry ? StartMinutesOption : StartClockOption);
      applyStartRule();
      break;
    case AlarmWindowTestButton:
      // Works like the sound button: the first click opens the preview on its own thread, and a
      // click while an alarm window is open asks that window to close.
      if (!alarmWindowOpen) startThread(previewAlarmWindow);
      else closeAlarmWindow = 1;
      break;
    case OkButton: settingsOk(); break;
    default: break;
  }
}
