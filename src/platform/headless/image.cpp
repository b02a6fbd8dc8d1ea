// Fonts of the headless backend. Font objects record the requested logical
// font; drawing text with them uses FreeType once images are drawn.
#include <map>
#include <mutex>

#include "platform/headless/internal.h"
#include "platform/image.h"

namespace {
std::mutex fontMutex;
std::map<int, plat::FontSpec> fonts;
int nextFont = 1;
}  // namespace

namespace plat {

int createFont(const FontSpec& desc) {
  if (desc.face.empty() || desc.face.size() > 31) return 0;
  std::lock_guard<std::mutex> g(fontMutex);
  fonts[nextFont] = desc;
  return nextFont++;
}

void deleteFont(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  fonts.erase(font);
}

}  // namespace plat

namespace headless {

int fontPixelHeight(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  auto it = fonts.find(font);
  if (it == fonts.end()) return 0;
  return it->second.height < 0 ? -it->second.height : it->second.height;
}

}  // namespace headless
