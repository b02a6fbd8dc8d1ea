#include "dialogs/dialogloop.h"

#include "app/mainloop.h"
#include "app/uihelpers.h"

void waitDialogEvent(int dialog, plat::Event& ev) {
  for (;;) {
    ev = plat::Event{};
    if (!plat::waitEvent(ev, -1)) continue;
    if (ev.window == dialog) return;
    // Posted events, the tray's and the taskbar's come to the main thread
    // only; the tray ignores its clicks while an information dialog or the
    // agreement is open.
    serveBackgroundEvent(ev);
  }
}

int isButtonEvent(const plat::Event& ev, int button) {
  if (ev.type == plat::EventMenu) return ev.control == button;
  return ev.type == plat::EventControl && ev.control == button && ev.detail == plat::ControlClicked;
}

void addDialogButton(int window, int id, int x, int y, int width, int height,
                     const std::string& text) {
  placeControl(window, id, plat::CtlButton, x, y, width, height, text);
}

void closeDialogWindow(int window) {
  plat::removeShortcuts(window);
  plat::clearAnchors(window);
  plat::destroyWindow(window);
}

void centreDialogVertically(int window, int height) {
  int sw = 0, sh = 0;
  plat::screenSize(sw, sh);
  plat::Rect r{};
  if (!plat::windowRect(window, r)) return;
  plat::moveWindow(window, r.left, (sh - (height - 6)) / 2);
}
