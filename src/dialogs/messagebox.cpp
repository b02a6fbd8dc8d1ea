/*
 * Shows the program's message boxes, creates fonts and does the arithmetic for placing windows,
 * sizing drop-down lists and setting selections. The box functions all go through showBox, which
 * raises messageBoxOpen, waits for the answer and then lets endTrayQuiet record the time and clear
 * the flag. The placement and sizing functions work only on the numbers passed in and call nothing
 * in the platform layer.
 */
#include "dialogs/messagebox.h"

#include "app/startup.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/image.h"
#include "texts/catalog.h"

std::atomic<int> messageBoxOpen{0};
std::atomic<uint64_t> trayQuietUntil{0};
int messageFont = 0;

void endTrayQuiet(std::atomic<int>& openFlag) {
  // The time is stored before the flag is cleared, so a thread that sees the flag at 0 also finds
  // the new time.
  trayQuietUntil = plat::tickCount();
  openFlag = 0;
}

// Shows one box with messageBoxOpen set for its duration.
static int showBox(int kind, int buttons, int style, const std::string& title,
                   const std::string& text) {
  messageBoxOpen = 1;
  const int answer = plat::messageBox(0, kind, buttons, style, title, text);
  endTrayQuiet(messageBoxOpen);
  return answer;
}

void showInfo(const std::string& text, int extraStyle) {
  showBox(plat::BoxInfo, plat::ButtonsOk, extraStyle, catalogText(180), text);
}

int askYesNo(const std::string& text, int extraStyle) {
  return showBox(plat::BoxQuestion, plat::ButtonsYesNo, extraStyle, catalogText(183), text) ==
                 plat::AnswerYes
             ? 1
             : 0;
}

void showWarning(const std::string& text) {
  showBox(plat::BoxWarning, plat::ButtonsOk, 0, catalogText(191), text);
}

void fatalError(const std::string& text) {
  // Without the program strings there is no title to compose.
  const std::string title = programText(0).empty() ? std::string() : programTitle(0, 1, 0);
  showBox(plat::BoxError, plat::ButtonsOk, plat::BoxTaskModal, title,
          "Fatal error!\r\n\r\n" + text);
  // The header declares this function noreturn, so exitProgram must never come back.
  exitProgram();
}

plat::FontSpec makeFontSpec(const std::string& face, int size, int styleBits, int quality) {
  plat::FontSpec desc{};
  // A Windows logical font holds 32 characters for the name, including the ending zero.
  desc.face = face.substr(0, 31);
  // In Windows a negative height asks for the character height, without the internal leading a
  // positive one includes.
  desc.height = -size;
  desc.weight = (styleBits & 0x100) ? 700 : 400;
  desc.italic = (styleBits & 0x200) ? 1 : 0;
  desc.underline = (styleBits & 4) ? 1 : 0;
  desc.strikeOut = (styleBits & 8) ? 1 : 0;
  desc.charSet = 1;
  desc.quality = quality;
  return desc;
}

int createFont(const std::string& face, int size, int styleBits, int quality) {
  return plat::createFont(makeFontSpec(face, size, styleBits, quality));
}

int createMessageFont(const std::string& name) {
  plat::FontSpec desc{};
  if (!plat::readMessageFontSetting(name, desc)) return 0;
  return plat::createFont(desc);
}

void centredPosition(const Box& reference, int w, int h, int& left, int& top) {
  // A window larger than the reference gets a negative offset and sticks out about equally on both
  // sides.
  left = reference.left + (reference.width - w) / 2;
  top = reference.top + (reference.height - h) / 2;
}

int keepInsideArea(const Box& work, int w, int h, int margin, int& left, int& top) {
  const int oldLeft = left, oldTop = top;
  const int workRight = work.left + work.width, workBottom = work.top + work.height;
  // The left and top limits are applied last, so a window too large for the area keeps its
  // top-left corner inside. With an area from 0 to 1000, w 300 and margin 10, left 900 becomes
  // 690.
  if (left > workRight - (w + margin)) left = workRight - (w + margin);
  if (left < work.left + margin) left = work.left + margin;
  if (top > workBottom - (h + margin)) top = workBottom - (h + margin);
  if (top < work.top + margin) top = work.top + margin;
  return left != oldLeft || top != oldTop ? 1 : 0;
}

int dropDownWidth(int width, int widestItem, int itemCount, int edge, int scrollBar, int extra) {
  // A width below 1 asks for the widest item: 120 with 40 items, edge 2, scroll bar 17 and extra 0
  // gives 120 + 8 + 17 = 145.
  if (width < 1) width = itemCount > 0 ? widestItem : 0;
  width += 2 * edge + 4;
  if (itemCount > 30) width += scrollBar;
  return width + extra;
}

void selectionRange(int start, int end, int textLength, int& outStart, int& outEnd) {
  // Only the pair -1, -1 is special; a single -1 is passed on unchanged.
  if (start == -1 && end == -1) {
    outStart = outEnd = textLength;
  } else {
    outStart = start;
    outEnd = end;
  }
}
