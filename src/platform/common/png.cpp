// PNG file images to and from the image store, through libpng's simplified
// interface (it keeps its error handling inside libpng, so nothing unwinds
// through our code).
#include <png.h>

#include <cstring>

#include "platform/common/raster.h"
#include "platform/image.h"

namespace {

// Larger images are refused before any pixel memory is allocated, so a
// damaged or hostile file cannot ask for gigabytes.
constexpr png_uint_32 maxSide = 16384;
constexpr png_uint_32 maxPixels = 64u * 1024 * 1024;

}  // namespace

namespace plat {

int decodePng(const std::string& bytes) {
  if (bytes.empty()) return 0;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return 0;
  if (png.width < 1 || png.height < 1 || png.width > maxSide || png.height > maxSide ||
      png.width * png.height > maxPixels) {
    png_image_free(&png);
    return 0;
  }
  // RGBA bytes in memory are the 0xAABBGGRR words of the store.
  png.format = PNG_FORMAT_RGBA;
  const int image = createImage(static_cast<int>(png.width), static_cast<int>(png.height), 32);
  raster::Image* im = raster::findImage(image);
  if (!im) {
    png_image_free(&png);
    return 0;
  }
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
    png_image_free(&png);
    destroyImage(image);
    return 0;
  }
  for (size_t i = 0; i < im->pixels.size(); ++i) {
    const uint8_t* p = buffer.data() + 4 * i;
    im->pixels[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  return image;
}

int encodePng(int image, std::string& bytes) {
  bytes.clear();
  const raster::Image* im = raster::findImage(image);
  if (!im) return 0;
  const int channels = im->bits == 32 ? 4 : 3;
  std::vector<uint8_t> buffer(im->pixels.size() * channels);
  for (size_t i = 0; i < im->pixels.size(); ++i)
    for (int c = 0; c < channels; ++c)
      buffer[i * channels + c] = static_cast<uint8_t>(im->pixels[i] >> (8 * c));
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(im->width);
  png.height = static_cast<png_uint_32>(im->height);
  png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png, size, 0, buffer.data(), 0, nullptr)) return 0;
  bytes.resize(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, buffer.data(), 0, nullptr)) {
    bytes.clear();
    return 0;
  }
  bytes.resize(size);
  return 1;
}

}  // namespace plat
