/*
 * Runs an event loop whose buttons edit the shared preset list in place and refill both list
 * controls after a successful change. A DialogState passes through the handlers and records what
 * changed, so that menus are rebuilt and the file is saved once, after the window has closed.
 * Entry 0 of presets appears only in the start drop-down, so line n of the preset list stands for
 * presets[n + 1]. presetsMutex is held in short blocks and released before a question or input box
 * opens. Quick save uses the same add step with a hidden window.
 */
#include "dialogs/presetsdialog.h"

#include <climits>
#include <mutex>

#include "app/ids.h"
#include "app/menus.h"
#include "app/startup.h"
#include "app/uihelpers.h"
#include "dialogs/dialogloop.h"
#include "dialogs/messagebox.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "texts/catalog.h"
#include "timer/panel.h"
#include "timer/presetlist.h"
#include "timer/presets.h"

namespace {

constexpr int InfoText = 1, PresetList = 2, AddButton = 3, DeleteButton = 4, UpButton = 5,
              DownButton = 6, ResetButton = 7, StartLabel = 8, StartList = 9, OkButton = 10;
// The OK button ends at 245 + 23 = 268, which leaves a margin of 10 below it.
constexpr int DialogWidth = 360, DialogHeight = 278;

struct DialogState {
  // Start preset when the dialog opened or was last reset, compared with the current one at the
  // end.
  int initialSelected;
  // Leads to a menu rebuild and a save.
  int listChanged;
  // Leads to a menu rebuild without a save, as a reset needs.
  int menusChanged;
};

void addControl(int id, int kind, int x, int y, int w, int h, const std::string& text,
                int flags = 0) {
  placeControl(PresetsDialog, id, kind, x, y, w, h, text, flags);
}

// Enables the buttons that fit the list and its selected line.
void updateButtons() {
  const int count = plat::listCount(PresetsDialog, PresetList);
  const PresetButtons b = presetButtons(count, plat::controlState(PresetsDialog, PresetList));
  plat::enableControl(PresetsDialog, AddButton, b.add);
  plat::enableControl(PresetsDialog, DeleteButton, b.remove);
  plat::enableControl(PresetsDialog, UpButton, b.up);
  plat::enableControl(PresetsDialog, DownButton, b.down);
}

// Fills the list of user presets (selecting line, -1 none) and the start
// preset's drop-down from the presets.
void fillLists(int line) {
  std::vector<Preset> list;
  int selected = 0;
  presetsSnapshot(list, selected);
  plat::clearList(PresetsDialog, PresetList);
  plat::clearList(PresetsDialog, StartList);
  for (size_t i = 0; i < list.size(); ++i) {
    // Entry 0 is left out here, so it cannot be picked for deleting or moving. The start list
    // keeps it, so its line numbers equal the preset indexes.
    if (i > 0) plat::addListItem(PresetsDialog, PresetList, presetLine(list[i]));
    plat::addListItem(PresetsDialog, StartList, presetLine(list[i]));
  }
  plat::setControlState(PresetsDialog, PresetList, line);
  plat::setControlState(PresetsDialog, StartList, selected);
  fitDropDownWidth(PresetsDialog, StartList, -1, 0);
  // Comes last, because the buttons depend on the new line count and selection.
  updateButtons();
}

// Locks presetsMutex itself, so the caller must not hold it: a std::mutex cannot be locked twice
// by one thread.
int userPresetCount() {
  std::lock_guard<std::mutex> g(presetsMutex);
  return static_cast<int>(presets.size()) - 1;
}

void addPreset(DialogState& st, int owner) {
  // Entry 0 takes one of the MaxPresets places, which leaves MaxPresets - 1 for user presets.
  if (userPresetCount() >= MaxPresets - 1) return;
  std::string answer;
  if (!plat::inputBox(owner, std::string(), catalogText(145), std::string(), answer)) return;
  std::string name = cleanPresetName(answer);
  if (name.empty()) return;
  int target = 0;
  {
    // Only the search needs the lock; it is released before the question below waits for the user.
    std::lock_guard<std::mutex> g(presetsMutex);
    target = findPresetByName(presets, name);
  }
  // A target of 0 means that no preset has this name. Answering no keeps the old preset and stores
  // a new one, so "Tea" becomes "Tea 2".
  if (target && !askYesNo(catalogText(184))) {
    name += " 2";
    target = 0;
  }
  // What the settings panel shows is what gets saved.
  readPanel();
  const TimerSettings s = currentSettings();
  {
    std::lock_guard<std::mutex> g(presetsMutex);
    if (target) {
      presets[target].name = name;
      presets[target].settings = s;
    } else {
      // A result of 0 means nothing was added, so the lists and the change flag stay as they were.
      target = appendPreset(presets, name, s);
      if (!target) return;
    }
    // The preset just saved also becomes the start preset.
    selectedPreset = target;
  }
  fillLists(target - 1);
  st.listChanged = 1;
}

void deleteSelected(DialogState& st) {
  const int line = plat::controlState(PresetsDialog, PresetList);
  {
    std::lock_guard<std::mutex> g(presetsMutex);
    // Converts the list line to a preset index. A refused deletion returns before the start choice
    // or the flag is touched.
    if (!deletePreset(presets, line + 1)) return;
    // The old start index may now point at a different preset, so the choice falls back to entry
    // 0.
    selectedPreset = 0;
  }
  fillLists(-1);
  st.listChanged = 1;
}

void moveSelected(DialogState& st, int dir) {
  const int line = plat::controlState(PresetsDialog, PresetList);
  int moved = 0;
  {
    std::lock_guard<std::mutex> g(presetsMutex);
    // Returns the preset's new index, or 0 when it did not move; moved - 1 below is then its new
    // list line.
    moved = movePreset(presets, line + 1, dir);
    if (!moved) return;
    selectedPreset = 0;
  }
  fillLists(moved - 1);
  st.listChanged = 1;
}

void resetPresets(DialogState& st) {
  if (!askYesNo(catalogText(185))) return;
  // The file goes before the reload, so that loadPresets cannot bring the old list back.
  plat::deleteFile(settingsLocation.presetsFile);
  loadPresets();
  fillLists(-1);
  // The reloaded start preset becomes the new reference, and clearing listChanged drops earlier
  // edits. Closing now writes no file, unless a later edit sets the flag again.
  st.initialSelected = currentSelectedPreset();
  st.listChanged = 0;
  st.menusChanged = 1;
}

void createDialog(int visible) {
  const plat::WindowDesc desc{PresetsDialog, plat::WinTitled | plat::WinDialogFrame, INT32_MIN,
                              INT32_MIN, DialogWidth, DialogHeight, catalogText(138), MainWindow};
  if (!plat::createWindow(desc)) return;
  plat::setDialogFrame(PresetsDialog);
  addControl(InfoText, plat::CtlLabel, 10, 10, 340, 40, catalogText(139),
             plat::CtlAlignLeft | plat::CtlWrap);
  if (messageFont) plat::setControlFont(PresetsDialog, InfoText, messageFont);
  addControl(PresetList, plat::CtlList, 10, 55, 225, 140, std::string(), plat::CtlBorder);
  addDialogButton(PresetsDialog, AddButton, 240, 55, 110, 20, catalogText(144));
  addDialogButton(PresetsDialog, DeleteButton, 240, 80, 110, 20, catalogText(146));
  addDialogButton(PresetsDialog, UpButton, 240, 115, 110, 20, catalogText(147));
  addDialogButton(PresetsDialog, DownButton, 240, 140, 110, 20, catalogText(148));
  addDialogButton(PresetsDialog, ResetButton, 240, 175, 110, 20, catalogText(149));
  addControl(StartLabel, plat::CtlLabel, 10, 208, 165, 20, catalogText(150) + ":",
             plat::CtlAlignLeft);
  addControl(StartList, plat::CtlDropDown, 180, 205, 170, 20, std::string());
  addDialogButton(PresetsDialog, OkButton, (DialogWidth - 140) / 2, 245, 140, 23, "OK");
  // Escape acts as OK, so it keeps the changes; they are already in the shared list by then.
  plat::addShortcut(PresetsDialog, plat::KeyEscape, 0, OkButton);
  // Needs all the controls above, since it fills both lists and sets the button states.
  fillLists(-1);
  centreDialogVertically(PresetsDialog, DialogHeight);
  if (visible) {
    plat::showWindow(PresetsDialog, 1, 1);
    plat::setFocus(PresetsDialog, PresetList);
  }
}

}  // namespace

void openPresetsDialog(int quickSave) {
  DialogState st{currentSelectedPreset(), 0, 0};
  createDialog(quickSave ? 0 : 1);
  if (quickSave) {
    // The main window owns the input box here, because the dialog itself is not visible.
    addPreset(st, MainWindow);
  } else if (plat::windowExists(PresetsDialog)) {
    for (;;) {
      plat::Event ev{};
      waitDialogEvent(PresetsDialog, ev);
      if (ev.type == plat::EventClose || isButtonEvent(ev, OkButton)) break;
      if (isButtonEvent(ev, AddButton)) addPreset(st, PresetsDialog);
      else if (isButtonEvent(ev, DeleteButton)) deleteSelected(st);
      else if (isButtonEvent(ev, UpButton)) moveSelected(st, -1);
      else if (isButtonEvent(ev, DownButton)) moveSelected(st, 1);
      else if (isButtonEvent(ev, ResetButton)) resetPresets(st);
      else if (ev.type == plat::EventControl && ev.detail == plat::ControlChanged) {
        if (ev.control == PresetList) updateButtons();
        if (ev.control == StartList) {
          // No flag is set for a new start preset. The comparison after the loop finds it, so
          // choosing another one and then going back costs no save.
          const int chosen = plat::controlState(PresetsDialog, StartList);
          std::lock_guard<std::mutex> g(presetsMutex);
          if (chosen >= 0 && chosen < static_cast<int>(presets.size())) selectedPreset = chosen;
        }
      }
    }
  }
  if (plat::windowExists(PresetsDialog)) closeDialogWindow(PresetsDialog);
  if (currentSelectedPreset() != st.initialSelected) st.listChanged = 1;
  if (st.listChanged || st.menusChanged) {
    rebuildPresetMenus();
    updateSaveMenuItems(1);
  }
  // After a reset alone only menusChanged is set, so the deleted file is not written again.
  if (st.listChanged) savePresets();
}
