// Standard requesters: message boxes, file-open dialog, text input box.
#pragma once
#include <string>

namespace plat {

enum BoxKind { BoxInfo = 1, BoxQuestion = 2, BoxWarning = 3, BoxError = 4 };
enum BoxButtons { ButtonsOk = 0, ButtonsYesNo = 1 };
enum BoxStyle {
  BoxTaskModal = 0x1,  // modal for all of the program's windows of the thread
  BoxTopmost = 0x2,    // stays above other windows
};
enum BoxAnswer { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

// Shows a message box and blocks the calling thread until it is answered.
// owner is a window number of the program or 0; returns a BoxAnswer.
int messageBox(int owner, int kind, int buttons, int style, const std::string& title,
               const std::string& text);

// File-open dialog. filter is "description|patterns|description|patterns...".
// Returns the chosen path, or empty when cancelled.
std::string openFileDialog(int owner, const std::string& title, const std::string& filter,
                           int filterIndex);

// Asks for one line of text; returns 1 and fills answer unless cancelled.
int inputBox(int owner, const std::string& title, const std::string& prompt,
             const std::string& initial, std::string& answer);

}  // namespace plat
