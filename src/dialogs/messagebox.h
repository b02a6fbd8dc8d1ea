// The four message boxes, the message font and small window helpers.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/system.h"

// 1 while one of the message boxes is on screen.
extern std::atomic<int> messageBoxOpen;
// Tick count at which the last box or dialog that silences the tray icon
// closed: clicks made while it was open may be heard only afterwards, by a
// thread that was waiting on the box, and must still be ignored.
extern std::atomic<uint64_t> trayQuietUntil;
// Clears a box-or-dialog-open flag and notes the moment in trayQuietUntil.
void endTrayQuiet(std::atomic<int>& openFlag);
// The message font (0 = none), created at start-up.
extern int messageFont;

// Information box titled with catalog text 180.
void showInfo(const std::string& text, int extraStyle = 0);
// Yes/No question titled with catalog text 183; returns 1 for yes, 0 for no.
int askYesNo(const std::string& text, int extraStyle = 0);
// Warning box titled with catalog text 191.
void showWarning(const std::string& text);
// Shows "Fatal error!" and the text, then ends the program (exit code 0).
[[noreturn]] void fatalError(const std::string& text);

// The logical-font description for a face, size, style bits (0x100 bold,
// 0x200 italic, 4 underline, 8 strike-out) and quality.
plat::FontSpec makeFontSpec(const std::string& face, int size, int styleBits, int quality);
// Font from face, size, style bits and quality; 0 when refused.
int createFont(const std::string& face, int size, int styleBits, int quality);
// Font from the user's message-font setting name; 0 when unavailable.
int createMessageFont(const std::string& name);

// Placement arithmetic behind centreWindow and keepInWorkArea.
struct Box {
  int left, top, width, height;
};
// Top-left corner that centres a window of w x h on the reference box.
void centredPosition(const Box& reference, int w, int h, int& left, int& top);
// Moves (left, top) of a w x h window inside the work area with a margin;
// returns 1 when it moved.
int keepInsideArea(const Box& work, int w, int h, int margin, int& left, int& top);
// The width given to a drop-down list: widest item (or the given width),
// edges and padding, and the scroll bar beyond 30 items.
int dropDownWidth(int width, int widestItem, int itemCount, int edge, int scrollBar, int extra);
// Selection a caret request turns into: -1,-1 puts the caret after the text.
void selectionRange(int start, int end, int textLength, int& outStart, int& outEnd);
