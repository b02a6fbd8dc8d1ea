// The tray icon's text, image and balloons.
#pragma once
#include <string>

// Tray icon states: idle, a countdown runs, the alarm is on.
enum { TrayIdle = 0, TrayRunning = 1, TrayAlarm = 2 };

// Adds the tray icon with the idle image and the program title as tooltip.
void addTrayIcon();
// The shell lost the icon (or it is added anew with image): what it showed
// is forgotten, so the next text and state are sent again.
void forgetTrayIcon(int image);
// The display window's title and the tray tooltip become text, " - " and the
// program title (only the program title for an empty text).
void setTrayText(const std::string& text);
// Picks the tray image for a state.
void setTrayState(int state);
// Shows a balloon on the tray icon; returns 1 when the platform accepted it.
int showBalloon(const std::string& text, int icon, int realtime);
