// The binding between the settings window's controls and the current timer
// settings, and the rules that show, hide, enable and disable controls by
// the state of others.
#pragma once

// Loads the current settings into the controls, applying each rule as soon
// as the controls it looks at are filled.
void fillPanel();
// Reads the controls back into the current settings (no validation: an
// option group with nothing selected gives -1).
void readPanel();
// Copies the sound page's controls into the current settings.
void readSoundFields();
// Puts the sound page into its playing (1) or idle (0) state.
void showSoundPlaying(int playing);

// Selects one option of its group and clears the others.
void selectOption(int option);

// The rules, each looking only at the current state of the controls.
void applyRepeatRule();     // repeat count option: restart controls enabled
void applyEndActionRule();  // end action: which entry row shows, frame height
void applySoundRule();      // sound source: enabled controls, duration row
void applyPreAlarmRule();   // pre-alarm balloon: its minutes enabled
void applyStartRule();      // start mode: auto-start enabled
void applyLockRule();       // locked position: X, Y and size disabled
