// tallbell-tool picker render COLOUR OUT.png: the colour picker's hue strip
// and saturation/value square for a colour, as the dialog opened with that
// colour draws them, as an 8-bit RGBA PNG file.
// tallbell-tool picker show [COLOUR] (Windows build): the dialog itself on
// the screen; prints the colour it returns.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/colourpicker.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/system.h"
#include "texts/catalog.h"
#include "tool.h"

namespace {

int pickerUsage() {
  std::fputs(
      "usage: tallbell-tool picker render COLOUR OUT.png\n"
      "       tallbell-tool picker show [COLOUR]   (Windows build)\n"
      "  COLOUR is a 0xAABBGGRR word (hexadecimal with 0x, else decimal); 0 opens as\n"
      "  0xFFE0A030. OUT.png is 288 x 344: the strip at (0, 0) (20 x 344), the square\n"
      "  at (32, 0) (256 x 256), the rest transparent. Prints base, sx, sy, hue offset\n"
      "  and the colours of the fields.\n",
      stderr);
  return 2;
}

// A colour word in decimal or 0x hexadecimal; 0 when text is not one.
int parseColour(const std::string& text, uint32_t& colour) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFull) return 0;
  colour = static_cast<uint32_t>(v);
  return 1;
}

}  // namespace

// NOTE: only the Windows build has a user in front of the screen; the
// headless build's windows wait for a script that the tool does not run.
#ifdef _WIN32
static int showPicker(const std::vector<std::string>& args) {
  uint32_t colour = 0;
  if (args.size() > 2 || (args.size() == 2 && !parseColour(args[1], colour))) return pickerUsage();
  plat::initPlatform();
  // The English texts the display page gives the picker for its first swatch.
  setCurrentLanguage(2);
  if (!loadLanguageCatalog()) {
    std::fputs("tallbell-tool: the English catalog does not load\n", stderr);
    return 1;
  }
  const std::vector<std::string> labels = {catalogText(77) + ": " + catalogText(72),
                                           catalogText(78), catalogText(79), catalogText(80),
                                           catalogText(81), "OK", catalogText(0)};
  std::printf("picked 0x%08X\n", pickColour(colour, labels, 0));
  return 0;
}
#endif

int toolPicker(const std::vector<std::string>& args) {
  uint32_t colour = 0;
#ifdef _WIN32
  if (!args.empty() && args[0] == "show") return showPicker(args);
#endif
  if (args.size() != 3 || args[0] != "render") return pickerUsage();
  if (!parseColour(args[1], colour)) {
    std::fprintf(stderr, "tallbell-tool: bad colour %s\n", args[1].c_str());
    return 1;
  }
  ColourPicker p;
  if (!openColourPicker(p, colour, 0xFFF0F0F0)) {
    std::fputs("tallbell-tool: the picker's images cannot be made\n", stderr);
    return 1;
  }
  redrawColourPicker(p);
  const int out = plat::createImage(288, 344, 32);
  std::string bytes;
  int encoded = 0;
  if (out) {
    // The strip image as it is, and the square as the canvas draws it
    // (the base made opaque, the value overlay over it), without markers.
    plat::drawImage(out, p.hueStrip, 0, 0, plat::BlendCopy);
    plat::fillRect(out, 32, 0, 256, 256, p.base | 0xFF000000u, plat::BlendCopy);
    plat::drawImage(out, p.valueOverlay, 32, 0, plat::BlendAlpha);
    encoded = plat::encodePng(out, bytes);
    plat::destroyImage(out);
  }
  std::printf("base=0x%08X sx=%d sy=%d hueOffset=%d stripPos=%d current=0x%08X\n", p.base, p.sx,
              p.sy, p.hueOffset, p.stripPos, p.current);
  closeColourPicker(p);
  if (!encoded) {
    std::fputs("tallbell-tool: the picture cannot be made\n", stderr);
    return 1;
  }
  if (!plat::replaceFile(args[2], bytes)) {
    std::fprintf(stderr, "tallbell-tool: cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}
