// What happens at the target: the alarm cycles with sound, tray blink,
// display flash and the full-screen alarm window, then the end action.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// 1 while the alarm runs.
extern std::atomic<int> alarmActive;
// 1 while the end action runs.
extern std::atomic<int> endActionBusy;
// 1 while the alarm window exists.
extern std::atomic<int> alarmWindowOpen;
// Asks the alarm window to close.
extern std::atomic<int> closeAlarmWindow;

// The alarm's thread body: cycles until the count, 999 cycles or a stop.
void runAlarm();
// The alarm window's thread body: the screen blinks in the target colour.
void runAlarmWindow();
// The settings panel's test of the alarm window (thread body, at most 30 s).
void previewAlarmWindow();
// The end action's thread body.
void runEndAction();

// Layered opacity of the alarm window for a colour word (its alpha byte,
// kept within 47..159).
int alarmWindowAlpha(uint32_t colour);
// The command line that starts program path with arguments: the path in
// double quotes unless it starts with one, then a blank and the arguments.
std::string programCommandLine(const std::string& path, const std::string& arguments);
