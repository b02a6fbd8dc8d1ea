/*
 * Moves values between the timer settings record and the window's controls, mostly through tables
 * that pair a control with a record member. fillPanel writes a copy of the current settings into
 * the controls; readPanel builds a record from the controls and stores it whole. The apply
 * functions look at control states and not at the record, so each must run after the controls it
 * depends on have been set. selectOption keeps one button of a group selected, and readGroup turns
 * that button back into the stored number.
 */
#include "timer/panel.h"

#include <cstdint>
#include <initializer_list>

#include "app/panelids.h"
#include "base/text.h"
#include "display/designer.h"
#include "platform/gui.h"
#include "sound/player.h"
#include "timer/settings.h"

namespace {

using S = TimerSettings;

constexpr int window = MainWindow;

// The three option groups: their buttons in order.
const int repeatGroup[] = {RepeatCountOption, RepeatUntilStoppedOption};
// Position plus 1 is the stored soundSource, so SoundFileOption stands for 2. Reordering the
// buttons here would change the meaning of saved settings.
const int sourceGroup[] = {BuiltinSoundOption, SoundFileOption, NoSoundOption};
// This group counts from 0: the position itself is the stored startMode.
const int startGroup[] = {NoStartOption, StartMinutesOption, StartClockOption};

// Ties a control to one number field. Exactly one of the two member pointers is set, and it
// decides the width used for reading and writing.
struct Binding {
  int control;
  int8_t S::*i8;
  int16_t S::*i16;
};

// Fields shown by the state of one control (spins, sliders, check boxes,
// toggles, drop-down lists), in record order.
const Binding stateBindings[] = {
    {RepeatCountSpin, &S::alarmRepeatCount, nullptr},
    {RestartCheck, &S::restartAfterAlarm, nullptr},
    {RestartMinutesSpin, &S::restartMinutes, nullptr},
    {EndActionList, &S::endAction, nullptr},
    {ConfirmStandbyCheck, &S::confirmStandby, nullptr},
    {ConfirmHibernateCheck, &S::confirmHibernate, nullptr},
    {ConfirmShutdownCheck, &S::confirmShutdown, nullptr},
    {BuiltinSoundList, &S::builtinSoundIndex, nullptr},
    {VolumeSpin, &S::soundVolume, nullptr},
    {BalanceSlider, &S::soundBalance, nullptr},
    {LimitDurationCheck, &S::limitSoundDuration, nullptr},
    {DurationSpin, nullptr, &S::soundDurationSeconds},
    {GradientSlider, nullptr, &S::gradientMiddle},
    {ProgressRingCheck, &S::showProgressRing, nullptr},
    {TargetHandsCheck, &S::showTargetHands, nullptr},
    {RemainingTextCheck, &S::showRemainingText, nullptr},
    {DisplayXField, nullptr, &S::displayX},
    {DisplayYField, nullptr, &S::displayY},
    {DisplaySizeField, nullptr, &S::displaySize},
    {LockPositionToggle, &S::lockDisplayPosition, nullptr},
    {ShowDisplayCheck, &S::showDisplay, nullptr},
    {KeepOnTopCheck, &S::keepOnTop, nullptr},
    {HideTaskbarCheck, &S::hideTaskbarButton, nullptr},
    {RaiseOnAlarmCheck, &S::raiseDisplayOnAlarm, nullptr},
    {PreAlarmSpin, &S::preAlarmMinutes, nullptr},
    {AutoStartCheck, &S::autoStart, nullptr},
    {WakeFromSleepCheck, &S::wakeFromSleep, nullptr},
    {AlarmWindowCheck, &S::showAlarmWindow, nullptr},
};

// Digit entries: the number in decimal.
const Binding digitBindings[] = {
    {StartMinutesEntry, nullptr, &S::startMinutes},
    {StartHourEntry, &S::startHour, nullptr},
    {StartMinuteEntry, &S::startMinute, nullptr},
};

// Colours have a table of their own because they are 32 bits wide and go through colourSwatch
// instead of the control state.
struct ColourBinding {
  int control;
  uint32_t S::*field;
};
const ColourBinding colourBindings[] = {
    {CentreColourButton, &S::dialCentreColour},
    {EdgeColourButton, &S::dialEdgeColour},
    {MarkColourButton, &S::dialMarkColour},
    {TargetColourButton, &S::targetColour},
};

// The bits of notifyFlags, one check box each.
const int notifyChecks[] = {NotifyStartCheck, PreAlarmCheck, NotifyAlarmCheck, MessageBalloonCheck};

// Relies on i16 being set whenever i8 is null; a row with neither would dereference a null member
// pointer.
int bindingValue(const S& s, const Binding& b) { return b.i8 ? s.*b.i8 : s.*b.i16; }

// The value is narrowed to the field's width without a range check: 300 written to an int8_t field
// is stored as 44. Range checks belong to validateSettings.
void setBindingValue(S& s, const Binding& b, int v) {
  if (b.i8) s.*b.i8 = static_cast<int8_t>(v);
  else s.*b.i16 = static_cast<int16_t>(v);
}

int state(int control) { return plat::controlState(window, control); }

void enable(std::initializer_list<int> controls, int on) {
  for (int c : controls) plat::enableControl(window, c, on);
}

// Selects the button at position value - base; a value outside the group
// leaves it as it is.
template <size_t N>
void fillGroup(const int (&group)[N], int value, int base) {
  // With base 1, value 2 selects the second button. A value of -1, as readGroup gives for an empty
  // group, selects nothing here.
  const int at = value - base;
  if (at >= 0 && at < static_cast<int>(N)) selectOption(group[at]);
}

// Position of the first selected button plus base, or -1.
template <size_t N>
int readGroup(const int (&group)[N], int base) {
  for (size_t i = 0; i < N; ++i)
    if (state(group[i])) return static_cast<int>(i) + base;
  return -1;
}

// Sets a text entry's text, and with tip also its tooltip.
void fillText(int control, const std::string& text, int tip) {
  plat::setControlText(window, control, text);
  if (tip) plat::setTooltip(window, control, text);
}

// from and to are control ids, both included, and not positions in the table. The numeric order of
// the ids therefore decides which bindings a call covers, so renumbering controls can make
// fillPanel skip some.
void fillStates(const S& s, int from, int to) {
  for (const Binding& b : stateBindings)
    if (b.control >= from && b.control <= to) plat::setControlState(window, b.control, bindingValue(s, b));
}

void fillColours(const S& s) {
  for (const ColourBinding& c : colourBindings) colourSwatch(c.control, s.*c.field, SwatchSet);
}

// The 0 fills the colour parameter of a call that only asks for the swatch's colour.
void readColours(S& s) {
  for (const ColourBinding& c : colourBindings) s.*c.field = colourSwatch(c.control, 0, SwatchGet);
}

}  // namespace

// Finds the group that holds the option and sets the state of every button in it, so the old
// choice is cleared in the same pass. An option that belongs to no group changes nothing.
void selectOption(int option) {
  for (const auto* group : {repeatGroup, sourceGroup, startGroup}) {
    // In the list the arrays decay to pointers and lose their lengths, so the length is chosen by
    // identity. A new button in a group needs this line changed too.
    const int n = group == repeatGroup ? 2 : 3;
    bool member = false;
    for (int i = 0; i < n; ++i) member = member || group[i] == option;
    if (!member) continue;
    for (int i = 0; i < n; ++i) plat::setControlState(window, group[i], group[i] == option);
  }
}

void applyRepeatRule() { enable({RestartCheck, RestartMinutesSpin}, state(RepeatCountOption)); }

void applyEndActionRule() {
  // The entry row of each action: 0 and 2 have none.
  const int action = state(EndActionList);
  // Tells whether a control belongs to the row of the chosen action. The action is captured once,
  // so all controls are judged by the same state.
  auto shows = [action](int control) {
    switch (control) {
      case MessageEntry: return action == 1;
      case ProgramEntry:
      case ArgumentsEntry:
      case ProgramBrowseButton: return action == 3;
      case ConfirmStandbyCheck: return action == 4;
      case ConfirmHibernateCheck: return action == 5;
      case ConfirmShutdownCheck: return action == 6;
      default: return false;
    }
  };
  // Visits every id from MessageEntry to ConfirmShutdownCheck, and whatever the switch does not
  // name is hidden. A control given an id in this range needs a case of its own to appear.
  for (int c = MessageEntry; c <= ConfirmShutdownCheck; ++c) plat::showControl(window, c, shows(c));
  // Actions 1 and 3 to 6 show an entry row and need the tall frame; action 3, for example, gets
  // height 80, while action 0 gets 50.
  const int tall = action == 1 || (action >= 3 && action <= 6);
  plat::setControlBounds(window, EndActionFrame, 10, 110, 330, tall ? 80 : 50);
}

void applySoundRule() {
  const int on = !state(NoSoundOption);
  // Covers the ids from VolumeLabel up to, but not including, the preview button, which also
  // depends on soundUnavailable and is handled on its own below.
  for (int c = VolumeLabel; c < SoundPreviewButton; ++c) plat::enableControl(window, c, on);
  // The picture goes back to PlayImage on every call, so a caller that wants StopImage has to set
  // it afterwards.
  plat::setControlImage(window, SoundPreviewButton, PlayImage);
  plat::enableControl(window, SoundPreviewButton, on && !soundUnavailable);
  // Only a sound file has the duration row, so the frame grows from 50 to 80 to make room for it.
  const int file = state(SoundFileOption);
  plat::showControl(window, LimitDurationCheck, file);
  plat::showControl(window, DurationSpin, file);
  plat::setControlBounds(window, SoundFrame, 10, 140, 270, file ? 80 : 50);
}

void applyPreAlarmRule() { enable({PreAlarmLabel, PreAlarmSpin}, state(PreAlarmCheck)); }

void applyStartRule() { plat::enableControl(window, AutoStartCheck, !state(NoStartOption)); }

void applyLockRule() {
  enable({DisplayXField, DisplayYField, DisplaySizeField}, !state(LockPositionToggle));
}

void fillPanel() {
  // One copy serves the whole fill, so a change made by another thread meanwhile cannot mix two
  // records in the window.
  const S s = currentSettings();
  fillGroup(repeatGroup, s.alarmRepeatMode, 1);
  applyRepeatRule();
  fillStates(s, RepeatCountSpin, EndActionList);
  // Reads the state of EndActionList, which the line before has just filled; run earlier, it would
  // show the row of the previous action.
  applyEndActionRule();
  fillText(MessageEntry, s.messageText, 0);
  fillText(ProgramEntry, s.programPath, 1);
  fillText(ArgumentsEntry, s.programArguments, 0);
  fillStates(s, ConfirmStandbyCheck, ConfirmShutdownCheck);
  fillGroup(sourceGroup, s.soundSource, 1);
  applySoundRule();
  fillStates(s, BuiltinSoundList, BuiltinSoundList);
  fillText(SoundFileEntry, s.soundFile, 1);
  fillStates(s, VolumeSpin, DurationSpin);
  fillColours(s);
  fillStates(s, GradientSlider, LockPositionToggle);
  applyLockRule();
  fillStates(s, ShowDisplayCheck, RaiseOnAlarmCheck);
  // Bit n belongs to check box n of notifyChecks. A value of 10 has bits 1 and 3 set and ticks
  // PreAlarmCheck and MessageBalloonCheck.
  for (int bit = 0; bit < 4; ++bit)
    plat::setControlState(window, notifyChecks[bit], (s.notifyFlags >> bit) & 1);
  applyPreAlarmRule();
  fillStates(s, PreAlarmSpin, PreAlarmSpin);
  fillGroup(startGroup, s.startMode, 0);
  applyStartRule();
  for (const Binding& b : digitBindings)
    plat::setControlText(window, b.control, std::to_string(bindingValue(s, b)));
  fillStates(s, AutoStartCheck, AlarmWindowCheck);
}

void readPanel() {
  // Starting from the current record keeps the value of any field that has no control bound to it.
  S s = currentSettings();
  s.alarmRepeatMode = static_cast<int8_t>(readGroup(repeatGroup, 1));
  s.soundSource = static_cast<int8_t>(readGroup(sourceGroup, 1));
  s.startMode = static_cast<int8_t>(readGroup(startGroup, 0));
  for (const Binding& b : stateBindings) setBindingValue(s, b, state(b.control));
  for (const Binding& b : digitBindings)
    setBindingValue(s, b, readNumber(plat::controlText(window, b.control)));
  s.messageText = plat::controlText(window, MessageEntry);
  s.programPath = plat::controlText(window, ProgramEntry);
  s.programArguments = plat::controlText(window, ArgumentsEntry);
  s.soundFile = plat::controlText(window, SoundFileEntry);
  readColours(s);
  int flags = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (state(notifyChecks[bit])) flags |= 1 << bit;
  // Four check boxes give at most 15, which fits the narrow field.
  s.notifyFlags = static_cast<int8_t>(flags);
  setCurrentSettings(s);
}

// Stores field by field instead of calling readPanel, so edits in the other controls stay out of
// the current settings.
void readSoundFields() {
  setCurrentValue(&S::soundSource, static_cast<int8_t>(readGroup(sourceGroup, 1)));
  setCurrentValue(&S::builtinSoundIndex, static_cast<int8_t>(state(BuiltinSoundList)));
  setCurrentText(&S::soundFile, plat::controlText(window, SoundFileEntry));
  setCurrentValue(&S::soundVolume, static_cast<int8_t>(state(VolumeSpin)));
  setCurrentValue(&S::soundBalance, static_cast<int8_t>(state(BalanceSlider)));
  setCurrentValue(&S::limitSoundDuration, static_cast<int8_t>(state(LimitDurationCheck)));
  setCurrentValue(&S::soundDurationSeconds, static_cast<int16_t>(state(DurationSpin)));
}

void showSoundPlaying(int playing) {
  const int idle = !playing;
  // The preview button is left out of this list because it has to stay usable for stopping the
  // sound.
  enable({BuiltinSoundOption, SoundFileOption, NoSoundOption, VolumeSpin, BalanceSlider,
          LimitDurationCheck, DurationSpin},
         idle);
  // Must follow the general enabling above, so that the chosen sound source has the last word on
  // the controls both touch.
  if (idle) applySoundRule();
  // Comes after applySoundRule, which sets the picture itself.
  plat::setControlImage(window, SoundPreviewButton, playing ? StopImage : PlayImage);
  plat::enableControl(window, SoundPreviewButton, !soundUnavailable);
}
