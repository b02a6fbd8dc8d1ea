// Object numbers of the program's windows, controls, menus, tray icon,
// images and window timers, and its one custom event.
#pragma once

enum {
  MainWindow = 109,
  DisplayWindow = 194,
  QuickPanel = 195,
  AlarmWindow = 210,
  TrayMenu = 83,
  MainMenu = 45,
  // Submenus of the menu bar and the tray menu (menu numbers only).
  BarFileMenu = 300,
  BarLanguageMenu = 301,
  BarPresetsMenu = 302,
  BarHelpMenu = 303,
  BarHelpTopicsMenu = 304,
  TrayPresetsMenu = 305,
  TrayHelpMenu = 306,
  TrayHelpTopicsMenu = 307,
  TrayIcon = 207,
  // Tray images: idle, running, alarm.
  TrayImageIdle = 7,
  TrayImageRunning = 5,
  TrayImageAlarm = 6,
  // Controls of the settings panel that other threads touch.
  DisplayXField = 161,
  DisplayYField = 163,
  DisplaySizeField = 165,
  WakeFromSleepCheck = 190,
  AlarmWindowTestButton = 192,
  TargetColourButton = 150,
  // Dialogs. Text and agreement windows come in pairs, so that the main and
  // the display thread can each show one at the same time.
  TextWindowOfMain = 212,
  TextWindowOfDisplay = 213,
  AgreementWindowOfMain = 214,
  AgreementWindowOfDisplay = 215,
  PresetsDialog = 216,
  // The custom event that sets a control of MainWindow to a value.
  CustomEventSetState = 0x10001,
  // Window timers: the quick panel's auto-hide and its wake-up when shown,
  // the alarm window's blink.
  QuickPanelHideTimer = 123,
  QuickPanelWakeTimer = 124,
  AlarmBlinkTimer = 1,
};
