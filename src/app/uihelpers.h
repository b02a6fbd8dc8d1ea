// Small window and control utilities: placement, topmost state, layered
// style, dialog frames, drop-down width, cue texts and text selection.
#pragma once
#include <string>

// Centres window on the reference window (0: the screen); 0 when the window
// does not exist.
int centreWindow(int window, int reference);
// Moves the window inside the desktop work area with a margin; 1 when it moved.
int keepInWorkArea(int window, int margin);
// Puts the window into (on 1) or out of the topmost layer and brings it to the top.
void setTopmost(int window, int on);
// Adds or removes the layered style.
void setLayered(int window, int on);
// Title bar without an icon, dialog-style frame.
void setDialogFrame(int window);
// Sets the drop-down part's width: the widest item (width < 1) or width,
// edges, padding and a scroll bar beyond 30 items, plus extra.
void fitDropDownWidth(int window, int list, int width, int extra);
// Grey hint shown while the entry is empty and unfocused.
void setCueText(int window, int entry, const std::string& text);
// Selects start..end in the entry; -1, -1 puts the caret after the text.
void selectText(int window, int entry, int start, int end);
// Creates a control of the window at x, y, w x h with its text, flags and
// (entries) length limit; 1 on success.
int placeControl(int window, int id, int kind, int x, int y, int w, int h, const std::string& text,
                 int flags = 0, int maxLength = 0);
