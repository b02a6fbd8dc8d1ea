// Per-pixel transparent windows.
#pragma once

namespace plat {

// Presents a 32-bit image (straight alpha, see image.h) on a layered window:
// premultiplies the image in place (premultiplyImage), then hands it to the
// window with the constant alpha 0..255; the window takes the image's size
// and keeps its position. Returns 1 on success, 0 when the image does not
// exist or is not 32-bit (then nothing is done) or the window refused it.
int presentOverlay(int window, int image, int constantAlpha);

}  // namespace plat
