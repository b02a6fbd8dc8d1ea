#include "app/mainloop.h"

#include "platform/gui.h"

void mainLoop() {
  for (;;) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, 100)) continue;
    // Windows, menus and the tray add their events here as they are built.
  }
}
