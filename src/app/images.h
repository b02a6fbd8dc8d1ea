// The tray icons and button images that come with the program.
#pragma once

// Decodes the embedded images and names them by their numbers: tray icons 5,
// 6 and 7 (16 x 16), button images 8, 9, 10 (12 x 12), 11 and 12 (16 x 16).
// Returns how many of the eight decoded.
int loadEmbeddedImages();
