// The text window of the help topics and the About box, and the agreement.
#pragma once
#include <string>

// What the text window shows and how.
struct TextWindowDesc {
  int parentWindow;  // disabled while the text window is open (0: none)
  std::string title;
  int resizable;
  std::string body;  // lines separated by CR LF
  int textWidth;
  int textHeight;    // initial height, replaced by the measured one
  int font;          // 0: the window's default font
  int textFlags;     // 0 left-aligned, 1 centred
};

// Measures text with font on the window's surface, word-wrapped. Mode 1 keeps
// the width and fits the height, otherwise the height stays and the width is
// fitted (a measured 0 keeps the given value). Creates the label and returns
// the fitted height (mode 1) or width.
int createFittedLabel(int window, int label, int x, int y, int width, int height,
                      const std::string& text, int font, int textFlags, int mode);

// Shows the modal text window until OK, Escape or its close box.
void showTextWindow(const TextWindowDesc& content);
// The description of a help topic or the About box, by the menu command that opens
// it (72-75 and 79 on the main window, 97-100 and 104 on the display window);
// returns 0 for any other command.
int infoTopicDesc(int command, TextWindowDesc& content);
// Shows the topic of a menu command, owned by its window.
void showInfoTopic(int command);

// The agreement text.
std::string agreementBody();
// Shows the agreement. At the first start (firstRun 1) a recorded agreement
// returns 1 at once; otherwise the agreement is shown with agree and decline
// buttons: 2 when agreed (recorded in the agreement file), 0 when declined,
// by Escape, or when the window cannot be opened. Viewed from a menu
// (firstRun 0) it shows only OK and returns -1; it never writes the file then.
// caller is the window whose thread shows it; it owns the viewed agreement.
int showAgreement(int firstRun, int caller = 109);
