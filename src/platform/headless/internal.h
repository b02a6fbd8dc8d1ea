// Shared state of the headless backend: the scripted clock, the waits that
// follow it, the driver's output and the user input the driver feeds in.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace headless {
struct Waiter;
}  // namespace headless

namespace plat {
// A signal of the program's threads (guarded by headless::clockMutex).
struct Signal {
  bool set = false;
  std::set<headless::Waiter*> waiters;  // threads waiting for it
};
}  // namespace plat

namespace headless {

// The one lock of the backend: the clock, the GUI objects and every event
// queue live behind it.
extern std::mutex clockMutex;

// One sleeping thread's wake-up. A thread waits on its own waiter, so a
// change wakes only the threads it concerns; clock changes wake them all.
struct Waiter {
  std::condition_variable cv;
};
// The calling thread's waiter for plain sleeps and signal waits.
Waiter& threadWaiter();

// Program ticks in milliseconds (advance with real time times the speed, and by skips).
int64_t ticksLocked();
// Local wall-clock milliseconds of the date model (clockMutex held).
int64_t wallClockLocked();
// Milliseconds added by clock skips since the start (clockMutex held). Sounds
// follow ticksLocked() minus this: a skip jumps over time nobody heard.
int64_t skippedLocked();
// Sleeps once on w (clockMutex held by lock) until it is woken, a clock change
// happens or the program clock reaches deadlineTick (< 0: no deadline). The
// caller re-checks its condition afterwards; a wake-up may be spurious.
void waitOnce(std::unique_lock<std::mutex>& lock, Waiter& w, int64_t deadlineTick);
// Waits (clockMutex held by lock) until ready() or the program clock reaches
// deadlineTick (< 0: no deadline); returns ready(). Whoever makes ready() true
// must wake the waiter (or call notifyAll) while holding the lock.
bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineTick,
               const std::function<bool()>& ready, Waiter& w = threadWaiter());
// Wakes every sleeping thread (clockMutex held): the clock has changed.
void notifyAll();

// Clock control for the driver.
void setWallClock(int64_t localMs);
void skipClock(int64_t ms);
void setClockSpeed(double speed);
int64_t wallClockMs();

// Prints one line for the script's reader (thread-safe, flushed).
void emit(const std::string& line);
// Quotes a text for the protocol: "..." with \" \\ \n \r \t escapes.
std::string quote(const std::string& text);
// Also hands every printed line to fn (null: stop); for tests of the backend.
void observeOutput(std::function<void(const std::string&)> fn);

// Driver settings that stand in for the user's system.
int driverLanguageId();
void setDriverLanguageId(int id);

// Sound output (sound.cpp). 1 makes initSound fail, as on a system without a
// sound device; takes effect only before initSound.
void setSoundOutputNone(int none);
// Writes the sound output to a WAV file (48000 Hz stereo 16-bit) from now on,
// replacing any capture running; "" ends the capture. Returns 1 when the file
// could be created. initSound starts one for TALLBELL_SOUND_CAPTURE.
int captureSound(const std::string& path);
// 1 while the output sleeps until a sound starts (nothing plays, nothing is
// captured): the idle program costs no wake-ups.
int soundOutputAsleep();

// The fake media device (media.cpp), scripted by the driver.
// The "mci extensions" list; found 0: no such list at all.
void setMediaExtensions(const std::vector<std::pair<std::string, std::string>>& list, int found);
std::vector<std::pair<std::string, std::string>> mediaExtensionList(int& found);
// How long a media file plays, in milliseconds, from the next play on.
void setMediaLength(int64_t ms);
// Answers every status query with text (scripted 1) or naturally (0).
void setMediaReply(int scripted, const std::string& text);
// Every command whose first word is word returns status and has no effect;
// status 0 ends that.
void setMediaFail(const std::string& word, int status);
// Back to the state at start: no aliases open, the default list, length,
// replies and no failures (for tests of the backend).
void resetMedia();

}  // namespace headless

namespace headless {
int answerBox(const std::string& answer, int realMs);
// Confirms the oldest open box, an input box, with text; waits up to realMs
// for one. Returns 1 when answered, 0 when none appeared, -1 when the oldest
// box has no text field.
int answerInputBox(const std::string& text, int realMs);
// Answers the oldest open file dialog with path (chosen 1) or cancels it
// (chosen 0); 1 answered, 0 none appeared in realMs, -1 a message box is first.
int answerFileDialog(int chosen, const std::string& path, int realMs);
void markMainThread();
// True while the main thread and every thread that owns windows wait for
// events with none queued (clockMutex held).
bool programIdleLocked();
// Woken (clockMutex held) whenever a thread starts waiting for events.
extern std::condition_variable idleChanged;
// Waits up to realMs until the program is idle or a message box is open.
int waitForProgramReady(int realMs);
int waitForBox(int realMs);
// Reads the script until "start" (or its end) on a thread of its own; returns
// when the program should start. The rest of the script runs alongside it.
void startDriver();
// True once startDriver has run: a script answers message boxes.
bool driverRunning();
// Runs one script line as the driver would, on the calling thread (for tests
// of the backend; "start" and the waits are the driver's own business).
void runDriverLine(const std::string& line);
// Pixel height of a font made by createFont (0 when unknown).
int fontPixelHeight(int font);
}  // namespace headless

// The user's input, as the driver hands it in. Each call checks the objects
// it names and returns "" or an error text for the script; the input itself
// is queued for the thread that owns the window and takes effect when that
// thread takes it from its queue, in order with everything else it handles.
namespace headless {
// Key combination words: "ctrl+a", "return", "alt+f4", "apps"; 0 when unknown.
int parseKeyCombo(const std::string& combo, int& key, int& modifiers);
std::string userKey(int window, int key, int modifiers);
std::string userType(int window, int control, const std::string& text);
std::string userClick(int window, int control);
// button: "left", "double", "right", "middle"; x, y client coordinates.
std::string userMouse(int window, const std::string& button, int x, int y);
std::string userWheel(int window, int notches, int x, int y);
std::string userDrag(int window, int dx, int dy);
std::string userSelect(int window, int control, int value);
void userPointer(int x, int y);
std::string userClose(int window);
void userActivateOther();
// Chooses an entry of the menu popped up last; "none" closes it unchosen (id 0).
std::string userChoose(int id, int none);
// Chooses entry id of the menu bar of a shown window.
std::string userMenuBar(int window, int id);
// button: "left", "double", "right", "middle", "right-double".
std::string userTray(const std::string& button);
void userShellRestart();
void userDisplayChanged();
void setPowerRefused(int on);
void setWakeUnsupported(int on);

// State descriptions for "query": one line per object, without the "state " word.
std::vector<std::string> describeWindows();
// Returns 0 when the window does not exist.
int describeControls(int window, std::vector<std::string>& lines);
// "layout ID ..." lines: each control's kind, page, place, size, alignment,
// font and texts.
int describeLayout(int window, std::vector<std::string>& lines);
// "item CONTROL N \"TEXT\"" per item of every list, drop-down list and tab control.
int describeItems(int window, std::vector<std::string>& lines);
std::string describeTray();
std::string describeCursor();
// The image an image control or image button shows: its picture, else the
// image named by its number (0 none).
int controlImage(int window, int control);
int describeMenu(int menu, std::vector<std::string>& lines);
}  // namespace headless
