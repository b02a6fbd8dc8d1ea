/*
 * Builds the menu bar and the tray menu once, then keeps their changing entries up to date. Menus
 * and entries are addressed by number, and the entry ids double as the codes the event handlers
 * receive, so an id changed here must change there too. The preset and save entries are removed by
 * id and appended again from a fresh snapshot of the presets. Both build functions have to run
 * before fillMenusAtStart, which writes into the submenus they create.
 */
#include "app/menus.h"

#include "app/ids.h"
#include "platform/gui.h"
#include "texts/catalog.h"
#include "timer/presets.h"
#include "timer/settings.h"

namespace {

// Each language in its own name, in catalog order; the two blanks set it off
// from the name in the interface language.
const char* const nativeNames[9] = {"  (Català)",   "  (Deutsch)",   "  (English)",
                                    "  (Español)",  "  (Français)",  "  (Italiano)",
                                    "  (Português)", "  (Svenska)",  "  (Türkçe)"};

void text(int menu, int id, const std::string& s) {
  plat::appendMenuEntry(menu, id, plat::MenuText, s, plat::MenuEnabled);
}

void separator(int menu, int id = 0) {
  plat::appendMenuEntry(menu, id, plat::MenuSeparator, std::string(), plat::MenuEnabled);
}

// The help menu of either menu: entry ids start at first (72 or 97).
void buildHelpMenu(int menu, int topics, int first) {
  plat::createMenu(menu, 1);
  plat::createMenu(topics, 1);
  text(menu, first, catalogText(21) + "\tF1");
  // With first 72 the topics get 73 to 75 and the three entries below them 77 to 79; first + 4 is
  // left out.
  for (int k = 0; k < 3; ++k) text(topics, first + 1 + k, catalogText(23 + k));
  plat::appendSubmenu(menu, topics, catalogText(22));
  separator(menu);
  text(menu, first + 5, catalogText(27) + "...");
  separator(menu);
  text(menu, first + 6, catalogText(28));
  text(menu, first + 7, catalogText(29));
}

}  // namespace

// Positions count from 0, so the first preset's entry ends in "+0" and the tenth's in "+9".
std::string presetEntryText(const std::string& name, int position) {
  return name + "\t" + catalogText(1) + "+" + std::to_string(position);
}

void buildTrayMenu() {
  plat::createMenu(TrayMenu, 1);
  text(TrayMenu, 84, std::string());
  text(TrayMenu, 85, std::string());
  separator(TrayMenu);
  text(TrayMenu, 86, catalogText(36) + "\t" + catalogText(1) + "+X");
  plat::createMenu(TrayPresetsMenu, 1);
  plat::appendSubmenu(TrayMenu, TrayPresetsMenu, catalogText(18));
  separator(TrayMenu);
  buildHelpMenu(TrayHelpMenu, TrayHelpTopicsMenu, 97);
  plat::appendSubmenu(TrayMenu, TrayHelpMenu, catalogText(20));
  separator(TrayMenu);
  text(TrayMenu, 108, catalogText(37));
}

void buildMainMenu() {
  plat::createMenu(MainMenu, 0);
  plat::createMenu(BarFileMenu, 1);
  text(BarFileMenu, 46, catalogText(3) + "...");
  separator(BarFileMenu);
  plat::createMenu(BarLanguageMenu, 1);
  text(BarLanguageMenu, 47, catalogText(5));
  separator(BarLanguageMenu);
  // Entry 48 + k stands for language k, and the menu handler subtracts 48 again. The catalog texts
  // 6 to 14, nativeNames and the language numbers must therefore keep the same order.
  for (int k = 0; k < 9; ++k) text(BarLanguageMenu, 48 + k, catalogText(6 + k) + nativeNames[k]);
  plat::appendSubmenu(BarFileMenu, BarLanguageMenu, catalogText(4));
  // The save entries are appended to this menu later, so this separator ends up above them.
  separator(BarFileMenu);
  plat::appendSubmenu(MainMenu, BarFileMenu, catalogText(2));
  plat::createMenu(BarPresetsMenu, 1);
  plat::appendSubmenu(MainMenu, BarPresetsMenu, catalogText(18));
  buildHelpMenu(BarHelpMenu, BarHelpTopicsMenu, 72);
  plat::appendSubmenu(MainMenu, BarHelpMenu, catalogText(20));
  plat::attachMenuBar(MainWindow, MainMenu);
}

void fillMenusAtStart() {
  plat::checkMenuEntry(MainMenu, 48 + currentLanguage(), 1);
  rebuildPresetMenus();
  updateSaveMenuItems(1);
}

void rebuildPresetMenus() {
  // Clears the whole id range, so the length of the previous list need not be known: 60 to 69 are
  // presets, 70 the separator, 71 the entry below it.
  for (int id = 60; id <= 71; ++id) plat::removeMenuEntry(BarPresetsMenu, id);
  for (int id = 87; id <= 96; ++id) plat::removeMenuEntry(TrayPresetsMenu, id);
  std::vector<Preset> list;
  int selected = 0;
  presetsSnapshot(list, selected);
  // An old presets file may have held more presets than the menus have ids for.
  const int count = static_cast<int>(list.size()) < MaxPresets ? static_cast<int>(list.size())
                                                               : MaxPresets;
  for (int i = 0; i < count; ++i) text(BarPresetsMenu, 60 + i, presetEntryText(list[i].name, i));
  // This separator carries an id, unlike the others, so that the next rebuild can remove it.
  separator(BarPresetsMenu, 70);
  text(BarPresetsMenu, 71, catalogText(19));
  for (int i = 0; i < count; ++i) text(TrayPresetsMenu, 87 + i, presetEntryText(list[i].name, i));
}

void updateSaveMenuItems(int enable) {
  plat::removeMenuEntry(BarFileMenu, 57);
  plat::removeMenuEntry(BarFileMenu, 58);
  std::vector<Preset> list;
  int selected = 0;
  presetsSnapshot(list, selected);
  const int count = static_cast<int>(list.size());
  // Entry 57 overwrites the selected preset and so needs one: with selected 0 it is greyed even
  // when enable is 1. Entry 58 needs room in the list instead.
  plat::appendMenuEntry(BarFileMenu, 57, plat::MenuText,
                        catalogText(15) + "\t" + catalogText(1) + "+S",
                        enable && selected > 0 ? plat::MenuEnabled : plat::MenuGreyed);
  plat::appendMenuEntry(BarFileMenu, 58, plat::MenuText, catalogText(16) + "...",
                        enable && count < MaxPresets ? plat::MenuEnabled : plat::MenuGreyed);
}
