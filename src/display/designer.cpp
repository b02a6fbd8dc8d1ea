/*
 * Keeps the colour swatches of the display page in step with the timer settings and draws a sample
 * dial from the page's controls. An edit or a reset passes a colour first to the swatch, then to
 * the settings field paired with it in swatchFields, and ends in rebuildDisplay, which reads those
 * settings. The preview instead borrows the shared display state: under displayLock it swaps in
 * the page's values, draws one image and puts the saved values back. Only then does it open its
 * window and run an event loop of its own until that window is closed.
 */
#include "display/designer.h"

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "app/ids.h"
#include "app/mainloop.h"
#include "app/uihelpers.h"
#include "app/windows.h"
#include "dialogs/messagebox.h"
#include "display/colourpicker.h"
#include "display/display.h"
#include "display/hands.h"
#include "platform/gui.h"
#include "platform/image.h"
#include "texts/catalog.h"
#include "timer/alarm.h"
#include "timer/settings.h"
#include "timer/timeentry.h"

namespace {

// One swatch button that shows a colour; the entry owns the image.
struct SwatchEntry {
  int button;
  int image;
  uint32_t colour;
};
// Holds at most one entry per button, because SwatchSet looks for an existing entry before it adds
// one. Adding or erasing an entry invalidates pointers that findSwatch returned earlier.
std::vector<SwatchEntry> swatches;

// The display page's controls on MainWindow.
enum {
  GradientSliderId = 152,
  RingCheckId = 156,
  TargetHandsCheckId = 157,
  RemainingTextCheckId = 158,
};

// The four swatch buttons in page order, their settings fields, their
// catalog labels and the colours a reset gives them.
struct SwatchField {
  int button;
  uint32_t TimerSettings::*field;
  int label;
  uint32_t resetColour;
};
// The row order also indexes PreviewFields::colours, both when it is filled and when it is put in
// place. Colours are 0xAABBGGRR, so 0x8000008F is a dark red (0x8F) at about half opacity (0x80).
constexpr SwatchField swatchFields[4] = {
    {144, &TimerSettings::dialCentreColour, 72, 0x90EEEEEE},
    {146, &TimerSettings::dialEdgeColour, 73, 0x40CCCCCC},
    {148, &TimerSettings::dialMarkColour, 74, 0xFF656565},
    {TargetColourButton, &TimerSettings::targetColour, 75, 0x8000008F},
};
constexpr int ResetGradientMiddle = 100;

const SwatchField* swatchField(int button) {
  for (const SwatchField& f : swatchFields)
    if (f.button == button) return &f;
  return nullptr;
}

constexpr int PreviewSize = 140;
constexpr int PreviewImageControl = 1;
constexpr int PreviewCloseKey = 1;

// The checker that shows through transparent colours.
constexpr uint32_t CheckerDark = 0xFF909090, CheckerLight = 0xFFFFFFFF;

SwatchEntry* findSwatch(int button) {
  for (SwatchEntry& e : swatches)
    if (e.button == button) return &e;
  return nullptr;
}

// A width x height swatch image: the checker, the colour blended over it.
int makeSwatchImage(int width, int height, uint32_t colour) {
  const int image = plat::createImage(width, height, 24);
  if (!image) return 0;
  // The checker has to be laid down first, since the colour is blended over it by its alpha: at
  // 0x40 about three quarters of the checker still shows through.
  plat::fillChecker(image, 0, 0, width, height, 4, CheckerDark, CheckerLight);
  plat::fillRect(image, 0, 0, width, height, colour, plat::BlendAlpha);
  return image;
}

}  // namespace

uint32_t colourSwatch(int button, uint32_t colour, int mode) {
  if (!plat::controlExists(MainWindow, button)) return 0;
  SwatchEntry* entry = findSwatch(button);
  // A stored colour of 0 and a button without a swatch look the same to the caller.
  if (mode == SwatchGet) return entry ? entry->colour : 0;
  if (mode == SwatchRelease) {
    if (!entry) return 0;
    // The picture comes off the button before the image is destroyed, so the control is not left
    // showing a released image.
    plat::setControlPicture(MainWindow, button, 0);
    plat::destroyImage(entry->image);
    // The pointer's distance from the start of the vector gives the index to erase; entry must not
    // be used after this.
    swatches.erase(swatches.begin() + (entry - swatches.data()));
    return 0;
  }
  if (mode != SwatchSet) return 0;
  int width = 0, height = 0;
  plat::controlSize(MainWindow, button, width, height);
  const int image = makeSwatchImage(width, height, colour);
  if (!image) return 0;
  if (entry) {
    // The button gets the new image before the old one is released; the entry then takes over
    // ownership of the new one.
    plat::setControlPicture(MainWindow, button, image);
    plat::destroyImage(entry->image);
    entry->image = image;
    entry->colour = colour;
  } else {
    swatches.push_back(SwatchEntry{button, image, colour});
    plat::setControlPicture(MainWindow, button, image);
  }
  return static_cast<uint32_t>(image);
}

void editSwatchColour(int button) {
  const SwatchField* f = swatchField(button);
  if (!f) return;
  // A button without a swatch gives 0 here, which makes the picker start from its own default
  // colour.
  const uint32_t colour = colourSwatch(button, 0, SwatchGet);
  const std::vector<std::string> labels = {
      catalogText(77) + ": " + catalogText(f->label),
      catalogText(78), catalogText(79), catalogText(80), catalogText(81),
      "OK", catalogText(0)};
  const uint32_t picked = pickColour(colour, labels, MainWindow);
  // The picker reports a cancel as 0, so transparent black is never taken.
  if (!picked) return;
  colourSwatch(button, picked, SwatchSet);
  // The setting must be stored before rebuildDisplay, which works from the current settings.
  setCurrentValue(f->field, picked);
  rebuildDisplay();
}

void gradientSliderMoved() {
  setCurrentValue(&TimerSettings::gradientMiddle,
                  static_cast<int16_t>(plat::controlState(MainWindow, GradientSliderId)));
  rebuildDisplay();
}

void resetDisplayColours() {
  // Any answer but Yes leaves swatches, slider and settings untouched.
  if (!askYesNo(catalogText(187))) return;
  for (const SwatchField& f : swatchFields) {
    colourSwatch(f.button, f.resetColour, SwatchSet);
    setCurrentValue(f.field, f.resetColour);
  }
  plat::setControlState(MainWindow, GradientSliderId, ResetGradientMiddle);
  // Written directly rather than through gradientSliderMoved, so the whole reset costs a single
  // rebuild.
  setCurrentValue(&TimerSettings::gradientMiddle, static_cast<int16_t>(ResetGradientMiddle));
  rebuildDisplay();
}

namespace {

// The display fields the preview puts in place for its drawing.
struct PreviewFields {
  int size;
  uint32_t colours[4];
  int16_t gradientMiddle;
  int8_t ring, targetHands, remainingText;
};

PreviewFields currentPreviewFields() {
  PreviewFields v{};
  v.size = currentDisplaySize;
  for (int i = 0; i < 4; ++i) v.colours[i] = currentValue(swatchFields[i].field);
  v.gradientMiddle = currentValue(&TimerSettings::gradientMiddle);
  v.ring = currentValue(&TimerSettings::showProgressRing);
  v.targetHands = currentValue(&TimerSettings::showTargetHands);
  v.remainingText = currentValue(&TimerSettings::showRemainingText);
  return v;
}

// The page's unapplied choices, at the preview's size.
PreviewFields pagePreviewFields() {
  PreviewFields v{};
  v.size = PreviewSize;
  // Reads the swatches, not the settings; a button without a swatch counts as 0, fully
  // transparent.
  for (int i = 0; i < 4; ++i) v.colours[i] = colourSwatch(swatchFields[i].button, 0, SwatchGet);
  v.gradientMiddle = static_cast<int16_t>(plat::controlState(MainWindow, GradientSliderId));
  v.ring = static_cast<int8_t>(plat::controlState(MainWindow, RingCheckId));
  v.targetHands = static_cast<int8_t>(plat::controlState(MainWindow, TargetHandsCheckId));
  v.remainingText = static_cast<int8_t>(plat::controlState(MainWindow, RemainingTextCheckId));
  return v;
}

// Puts the fields in place and derives the style and fonts from them
// (displayLock held).
void usePreviewFields(const PreviewFields& v) {
  currentDisplaySize = v.size;
  for (int i = 0; i < 4; ++i) setCurrentValue(swatchFields[i].field, v.colours[i]);
  setCurrentValue(&TimerSettings::gradientMiddle, v.gradientMiddle);
  setCurrentValue(&TimerSettings::showProgressRing, v.ring);
  setCurrentValue(&TimerSettings::showTargetHands, v.targetHands);
  setCurrentValue(&TimerSettings::showRemainingText, v.remainingText);
  // The layout comes first because createDialFonts takes its font sizes from displayStyle. It also
  // deletes the fonts in use, so swapping values in and out leaks none.
  computeLayout();
  createDialFonts();
}

// The preview image: the dial of the page's choices at 10:09:42 of today,
// counting down from 09:55:23 to 10:34:00; 0 when it cannot be made.
int drawPreviewImage() {
  // Frames are composed under this same lock, so none can pick up the preview's values. The mutex
  // is not recursive: rebuildDisplay, which locks it too, must not be called from here.
  std::lock_guard<std::mutex> hold(displayLock);
  const PreviewFields saved = currentPreviewFields();
  const PreviewFields page = pagePreviewFields();
  usePreviewFields(page);
  const int64_t now = dateNow();
  // Dropping the remainder of 86400 seconds gives midnight. From there start is 35723, at is 36582
  // and target is 38040, so 859 of 2317 seconds have passed and 1458 remain, which is 24 minutes
  // 18 seconds.
  const int64_t day = now - now % 86400;
  const int64_t start = day + 9 * 3600 + 55 * 60 + 23;
  const int64_t at = day + 10 * 3600 + 9 * 60 + 42;
  const int64_t target = day + 10 * 3600 + 34 * 60;
  const int ring = page.ring ? makeProgressRing(ringFraction(start, target, at)) : 0;
  const int image = plat::createImage(PreviewSize, PreviewSize, 24);
  if (image) {
    plat::fillChecker(image, 0, 0, PreviewSize, PreviewSize, 8, CheckerDark, CheckerLight);
    drawDialFace(image);
    drawClockHands(image, at);
    // This reads the target hands and remaining time options from the settings, which is why the
    // page's values had to be put there. During an alarm the preview shows the alarm message
    // instead of both.
    drawTimerLayer(image, target, at, alarmActive);
    // Drawn last, as in composeFrameFrom, so that the ring lies over hands and texts.
    if (ring) plat::drawImage(image, ring, 0, 0, plat::BlendAlpha);
  }
  if (ring) plat::destroyImage(ring);
  // Runs even when no image could be made. The shared face and frame images were not touched, so
  // no rebuild is needed.
  usePreviewFields(saved);
  return image;
}

}  // namespace

void showDisplayPreview() {
  plat::enableWindow(MainWindow, 0);
  const int image = drawPreviewImage();
  plat::WindowDesc d{PreviewWindow, plat::WinTitled | plat::WinTool, INT32_MIN, INT32_MIN,
                     PreviewSize, PreviewSize, "", MainWindow};
  if (plat::createWindow(d)) {
    placeControl(PreviewWindow, PreviewImageControl, plat::CtlImage, 0, 0, PreviewSize, PreviewSize,
                 std::string());
    // Without an image the window still opens, only empty.
    if (image) plat::setControlPicture(PreviewWindow, PreviewImageControl, image);
    plat::addShortcut(PreviewWindow, plat::KeyEscape, 0, PreviewCloseKey);
    plat::showWindow(PreviewWindow, 1, 1);
    // Modal loop: a wait that yields no event just waits again, and each event goes to
    // serveBackgroundEvent before the test for closing. Escape arrives as a menu event numbered
    // PreviewCloseKey.
    for (int done = 0; !done;) {
      plat::Event ev{};
      if (!plat::waitEvent(ev, -1)) continue;
      serveBackgroundEvent(ev);
      done = ev.window == PreviewWindow &&
             (ev.type == plat::EventClose ||
              (ev.type == plat::EventMenu && ev.control == PreviewCloseKey));
    }
    plat::removeShortcuts(PreviewWindow);
    plat::destroyWindow(PreviewWindow);
  }
  // Released only after the window whose control shows it is gone.
  if (image) plat::destroyImage(image);
  // Reached also when the window could not be created; otherwise MainWindow would stay disabled.
  plat::enableWindow(MainWindow, 1);
  plat::activateWindow(MainWindow);
}
