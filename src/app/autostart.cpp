/*
 * Completes a partly filled shortcut description and hands it to the platform layer. The autostart
 * path builds such a description from the running program's own file and reports the result in a
 * message box.
 */
#include "app/autostart.h"

#include "app/startup.h"
#include "dialogs/messagebox.h"
#include "platform/files.h"
#include "texts/catalog.h"

int createShortcut(const plat::ShortcutSpec& shortcut) {
  plat::ShortcutSpec s = shortcut;
  if (s.workingFolder.empty()) {
    const size_t slash = s.target.find_last_of("\\/");
    // A target that is a bare file name has no separator, so its working folder stays empty.
    if (slash != std::string::npos) s.workingFolder = s.target.substr(0, slash + 1);
  }
  if (s.iconFile == "|") s.iconFile = s.target;
  return plat::writeShortcut(s);
}

int createAutostartLink() {
  const std::string folder = specialFolder(int{plat::FolderStartup});
  if (folder.empty()) return 0;
  plat::ShortcutSpec s{};
  s.target = plat::programFile();
  s.linkFile = folder + programTitle(0, 0, 0) + plat::shortcutFileExtension();
  s.iconFile = "|";
  s.showCommand = 1;
  return createShortcut(s);
}

void offerAutostart() {
  if (!askYesNo(catalogText(188))) return;
  if (createAutostartLink()) showInfo(catalogText(181));
  else showWarning(catalogText(194));
}
