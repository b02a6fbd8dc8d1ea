// The display page's designer: colour swatch buttons, the colour edit of a
// swatch, the reset of the dial colours and the preview window.
// Every control named here is a control of MainWindow.
#pragma once
#include <cstdint>

// What colourSwatch does with a button.
enum SwatchMode { SwatchRelease = -1, SwatchSet = 0, SwatchGet = 1 };

// The colour swatch of a button of MainWindow:
//  - SwatchSet: gives the button a new swatch image of the colour (a checker
//    pattern under the colour, blended by its alpha) and releases the image
//    it had; returns the new image, or 0 when none can be made (then nothing
//    changes);
//  - SwatchGet: returns the colour stored for the button, 0 without one;
//  - SwatchRelease: takes the image off the button, releases it and forgets
//    the button; returns 0.
// For a button that does not exist every mode does nothing and returns 0.
uint32_t colourSwatch(int button, uint32_t colour, int mode);

// Lets the user pick a new colour for a swatch button (144, 146, 148, 150)
// with the colour picker; a picked colour goes to the swatch and its
// settings field, and the display is rebuilt. Cancel changes nothing.
void editSwatchColour(int button);

// The gradient slider (152) moved: takes its value as gradientMiddle and
// rebuilds the display.
void gradientSliderMoved();

// Asks whether to reset the display colours; on Yes sets the four swatches,
// the slider and their settings fields to the reset values and rebuilds the
// display.
void resetDisplayColours();

// Shows the dial as the page's unapplied choices would draw it, at a sample
// moment, in a modal window owned by MainWindow; the running display is left
// exactly as it was.
void showDisplayPreview();
