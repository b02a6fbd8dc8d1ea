// The dial: its images and fonts, the rebuild of those resources, the static
// face and the composition of each frame, and the thread that presents the
// frames on the display window.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "display/style.h"

namespace plat {
struct Signal;
}

// Guards displayStyle, the two fonts and the two images below.
extern std::mutex displayLock;
// displayDirty's word. It reads like an atomic int; storing 1 also wakes the
// display update thread, which sleeps until the next second when idle.
struct RedrawRequest {
  std::atomic<int> word{0};
  RedrawRequest& operator=(int value);
  int load() const { return word.load(); }
  operator int() const { return word.load(); }
};
// 1 asks the display update thread to compose a frame now.
extern RedrawRequest displayDirty;

// The display's resources (0 until the first rebuild): the static face, the
// frame each pass composes, the numeral font and the bold time font.
extern int dialFaceImage;
extern int dialFrameImage;
extern int numeralFont;
extern int timeFont;

// Replaces the two fonts with those of displayStyle's sizes (caller holds
// displayLock).
void createDialFonts();
// Rebuilds the display resources for currentDisplaySize and the current
// settings under displayLock, then asks for a redraw.
void rebuildDisplay();

// Draws the static face (gradient disc, rim, minute dots, hour ticks and
// numerals) of the current style into image, which is at least S x S.
void drawDialFace(int image);

// What a frame shows: the countdown flags and times, and the moment drawn.
struct DialState {
  int timerRunning, alarmActive, endActionBusy;
  int64_t startTime, targetTime, now;
};
// The countdown state and the clock as they are now.
DialState currentDialState();
// Composes one frame of state into dialFrameImage (caller holds displayLock).
void composeFrameFrom(const DialState& state);
// Composes the frame for now (update thread, holding displayLock).
void composeFrame();
// Into image: the flickering alarm message when alarm is set, else the
// target hands and the remaining time as the options ask.
void drawTimerLayer(int image, int64_t target, int64_t now, int alarm);

// A text's box (its top-left corner and textSize) where the dial draws it,
// and the row its box is centred on (before the height is halved).
struct DialBox {
  int x, y, w, h;
  int midY;
};
// Box of the numeral n (1..12) on the face, in numeralFont.
DialBox numeralBox(int n);
// Boxes of the texts a frame of state shows with the current options: the
// twelve numerals, then the alarm message or the remaining time. Caller
// holds displayLock (the fonts are used).
std::vector<DialBox> frameTextBoxes(const DialState& state);

// The update thread's memory between passes.
struct UpdatePass {
  uint64_t lastSecond;  // tick of the counter second last drawn
  int pending;
};
// One pass of the update thread: composes and presents a frame when a second
// of the tick counter has passed or a redraw was asked, the display is shown
// and the lock is free. Returns 1 when it presented a frame.
int displayUpdatePass(UpdatePass& pass);
// From now on every store of 1 into displayDirty sets s (null: none).
void listenForRedraws(plat::Signal* s);
// Milliseconds the update thread may sleep after a pass that ended at tick:
// 20 while a due draw is held back (display hidden or lock busy), else until
// the counter is past the next second, but never less than 20. A redraw
// request ends the sleep early.
int displayUpdateWait(const UpdatePass& pass, uint64_t tick);
// The display update thread's body, for ever: a pass, then a sleep of
// displayUpdateWait that a redraw request cuts short, passes at least 20 ms
// apart.
[[noreturn]] void runDisplayUpdates();
// Starts the display update thread (once, after the display window exists
// and the first rebuildDisplay has run).
void startDisplayUpdates();
