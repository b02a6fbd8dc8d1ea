// Per-pixel transparent windows.
#pragma once

namespace plat {

// Premultiplies the 32-bit image in place and presents it on the layered
// window with a constant alpha; returns 1 on success.
int presentOverlay(int window, int image, int constantAlpha);

}  // namespace plat
