/*
 * Puts a thin layer between the program's windows and the platform calls. The placing and sizing
 * functions read the present sizes from the platform, leave the arithmetic to helpers such as
 * centredPosition and selectionRange, and hand the result back to the platform. No state is kept
 * between calls.
 */
#include "app/uihelpers.h"

#include "base/text.h"
#include "dialogs/messagebox.h"
#include "platform/gui.h"

int centreWindow(int window, int reference) {
  plat::Rect r{};
  if (!plat::windowRect(window, r)) return 0;
  Box ref{};
  plat::Rect rr{};
  // A reference window that does not exist is treated like 0: ref keeps left and top 0 and takes
  // the screen's size.
  if (reference && plat::windowRect(reference, rr)) {
    ref = Box{rr.left, rr.top, rr.right - rr.left, rr.bottom - rr.top};
  } else {
    plat::screenSize(ref.width, ref.height);
  }
  int left = 0, top = 0;
  centredPosition(ref, r.right - r.left, r.bottom - r.top, left, top);
  plat::moveWindow(window, left, top);
  return 1;
}

int keepInWorkArea(int window, int margin) {
  plat::Rect r{};
  if (!plat::windowRect(window, r)) return 0;
  const plat::Rect w = plat::workArea();
  int left = r.left, top = r.top;
  // 0 also comes back when the window already lies inside, so it is no sign of a failure.
  if (!keepInsideArea(Box{w.left, w.top, w.right - w.left, w.bottom - w.top}, r.right - r.left,
                      r.bottom - r.top, margin, left, top))
    return 0;
  plat::moveWindow(window, left, top);
  return 1;
}

void setTopmost(int window, int on) { plat::setTopmost(window, on); }

void setLayered(int window, int on) {
  plat::setLayered(window, on);
  if (!on) plat::repaintWindow(window);
}

void setDialogFrame(int window) { plat::setDialogFrame(window); }

void fitDropDownWidth(int window, int list, int width, int extra) {
  const int count = plat::listCount(window, list);
  int widest = 0;
  // A width of 1 or more skips the measuring and leaves widest at 0, as an empty list does.
  if (width < 1) {
    for (int i = 0; i < count; ++i) {
      int w = 0, h = 0;
      plat::measureText(window, 0, plat::listItemText(window, list, i), 0, w, h);
      if (w > widest) widest = w;
    }
  }
  plat::setDropDownWidth(
      window, list,
      dropDownWidth(width, widest, count, plat::edgeWidth(), plat::scrollBarWidth(), extra));
}

void setCueText(int window, int entry, const std::string& text) {
  plat::setCueText(window, entry, text);
}

void selectText(int window, int entry, int start, int end) {
  int s = 0, e = 0;
  // The length is counted in characters, not bytes, to match the units of start and end.
  selectionRange(start, end, static_cast<int>(charCount(plat::controlText(window, entry))), s, e);
  plat::selectText(window, entry, s, e);
}

int placeControl(int window, int id, int kind, int x, int y, int w, int h, const std::string& text,
                 int flags, int maxLength) {
  plat::ControlDesc c{};
  c.window = window;
  c.id = id;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.width = w;
  c.height = h;
  c.text = text;
  c.flags = flags;
  c.maxLength = maxLength;
  return plat::createControl(c);
}
