/*
 * Matches a fixed table of image numbers against the files embedded by the build, decodes each
 * match from memory and registers the result under its number. Other code can then refer to an
 * image by that number alone.
 */
#include "app/images.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/image.h"

// Made by the build from src/app/images/*.png.
struct EmbeddedFile {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};
extern const EmbeddedFile embeddedFiles[];
extern const size_t embeddedFileCount;

namespace {

const struct {
  int number;
  const char* file;
} imageFiles[] = {
    {5, "tray-running.png"}, {6, "tray-alarm.png"},   {7, "tray-idle.png"},
    {8, "button-lock.png"},  {9, "button-test.png"},  {10, "button-reset.png"},
    {11, "button-play.png"}, {12, "button-stop.png"},
};

}  // namespace

int loadEmbeddedImages() {
  int loaded = 0;
  for (const auto& want : imageFiles) {
    for (size_t i = 0; i < embeddedFileCount; ++i) {
      if (std::strcmp(embeddedFiles[i].name, want.file) != 0) continue;
      const std::string bytes(reinterpret_cast<const char*>(embeddedFiles[i].bytes), embeddedFiles[i].size);
      // A zero result counts as a failed decode: the number stays unnamed and the loop goes on
      // with the rest.
      if (const int image = plat::decodePng(bytes)) {
        plat::nameImage(want.number, image);
        ++loaded;
      }
    }
  }
  return loaded;
}
