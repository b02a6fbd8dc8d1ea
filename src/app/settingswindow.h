// The settings window's panel: its six pages of controls, what each control
// does when the user operates it, the page switch and OK.
#pragma once

// Creates the tabbed panel, the controls of its pages and the OK button in
// MainWindow, fills the built-in sound list and gives OK the focus.
void buildSettingsPanel();
// Serves a control event of MainWindow (detail: the plat::ControlEvent).
void settingsControlEvent(int control, int detail);
// OK: hides the window, reads the controls into the current settings and
// applies the view settings.
void settingsOk();
// Selects the next page of the panel (after the last, the first) and gives
// the panel the focus.
void nextSettingsPage();
