#include "display/designer.h"

#include <vector>

#include "app/ids.h"
#include "platform/gui.h"
#include "platform/image.h"

namespace {

// One swatch button that shows a colour; the entry owns the image.
struct SwatchEntry {
  int button;
  int image;
  uint32_t colour;
};
std::vector<SwatchEntry> swatches;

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
  plat::fillChecker(image, 0, 0, width, height, 4, CheckerDark, CheckerLight);
  plat::fillRect(image, 0, 0, width, height, colour, plat::BlendAlpha);
  return image;
}

}  // namespace

uint32_t colourSwatch(int button, uint32_t colour, int mode) {
  if (!plat::controlExists(MainWindow, button)) return 0;
  SwatchEntry* entry = findSwatch(button);
  if (mode == SwatchGet) return entry ? entry->colour : 0;
  if (mode == SwatchRelease) {
    if (!entry) return 0;
    plat::setControlImage(MainWindow, button, 0);
    plat::destroyImage(entry->image);
    swatches.erase(swatches.begin() + (entry - swatches.data()));
    return 0;
  }
  if (mode != SwatchSet) return 0;
  int width = 0, height = 0;
  plat::controlSize(MainWindow, button, width, height);
  const int image = makeSwatchImage(width, height, colour);
  if (!image) return 0;
  if (entry) {
    plat::setControlImage(MainWindow, button, image);
    plat::destroyImage(entry->image);
    entry->image = image;
    entry->colour = colour;
  } else {
    swatches.push_back(SwatchEntry{button, image, colour});
    plat::setControlImage(MainWindow, button, image);
  }
  return static_cast<uint32_t>(image);
}

void editSwatchColour(int) {}
void gradientSliderMoved() {}
void resetDisplayColours() {}
void showDisplayPreview() {}
