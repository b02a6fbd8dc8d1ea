// The colour picker: a modal dialog with a hue strip, a saturation/value
// square, red, green, blue and alpha bars with their fields, and swatches of
// the new and the reference colour. Colours are 0xAABBGGRR words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui.h"

// Window and control numbers of the picker, and the display preview window.
enum {
  PreviewWindow = 241,
  ColourPickerWindow = 240,
  PickerRedField = 1,
  PickerGreenField,
  PickerBlueField,
  PickerAlphaField,
  PickerOkButton,
  PickerCancelButton,
  // The canvas is shown in two image controls that leave the corner of the
  // buttons and fields free: the left 312 columns, and the top 88 rows of the
  // columns right of them.
  PickerCanvasLeft,
  PickerCanvasRight,
};

// Lets the user pick a colour, starting from initial (0 starts from
// 0xFFE0A030). labels: [0] title, [1]..[4] tooltips of the red, green, blue
// and alpha fields, [5] of OK, [6] of Cancel. parent is disabled meanwhile
// (0: none). Returns the colour on OK, 0 on Cancel or the close box, and
// initial itself when the dialog cannot be opened.
uint32_t pickColour(uint32_t initial, const std::vector<std::string>& labels, int parent);

// With on 1 remembers the pointer's confinement and confines the pointer to
// (x, y, width, height) of the window's client area (screen coordinates when
// window is 0); with on 0 restores what was remembered.
void confineCursor(int on, int window, int x, int y, int width, int height);

// The draggable elements of the picker.
enum PickerElement {
  PickNone = 0, PickStrip, PickSquare, PickRedBar, PickGreenBar, PickBlueBar, PickAlphaBar,
};

// Everything the picker draws and knows, without its window.
struct ColourPicker {
  std::vector<uint32_t> hueTable;  // 3061 colours, two turns of 1530 steps, alpha 0
  // Images: the 368 x 368 canvas and the fixed parts it is made of.
  int canvas, hueStrip, valueOverlay, redBar, greenBar, blueBar, alphaBar;
  int stripMarker, squareMarker, barMarker, okIcon, cancelIcon;
  uint32_t background;  // opaque
  uint32_t current, reference, base;
  int hueOffset;  // table index of the strip's top row
  int stripPos;   // 0..343, row of the strip marker
  int sx, sy;     // 0..255, the square marker
  int drag;       // PickerElement being dragged
  int recentreStrip, decomposeColour, recomposeCanvas, copyCanvas;
  int done;
  uint32_t result;
};

// The hue table: index 0 red, 255 magenta, 510 blue, 765 cyan, 1020 green,
// 1275 yellow, 1530 red again, up to 3060.
std::vector<uint32_t> buildHueTable();
// Builds the table and the fixed images and sets the state for initial (0
// counts as 0xFFE0A030) with the three redraw flags set. background is the
// canvas colour (made opaque). Returns 1, or 0 (all released) when an image
// cannot be made.
int openColourPicker(ColourPicker& p, uint32_t initial, uint32_t background);
// Releases the images and the table.
void closeColourPicker(ColourPicker& p);
// Runs the parts of a redraw pass that the flags ask for: decomposes the
// colour, re-centres the strip, recomposes the canvas (which then asks for a
// copy to the window). Returns 1 when the canvas was recomposed.
int redrawColourPicker(ColourPicker& p);

// Derives base, sx and sy from the current colour.
void decomposePickerColour(ColourPicker& p);
// Redraws the hue strip around the base's hue (or, while the strip is
// dragged, takes the base from the strip's row under the marker).
void recentrePickerStrip(ColourPicker& p);
// Draws the canvas from the state.
void recomposePickerCanvas(ColourPicker& p);

// The element under client point (x, y), PickNone when none.
int pickerElementAt(int x, int y);
// The rectangle of a draggable element (client coordinates).
void pickerElementRect(int element, int& x, int& y, int& width, int& height);
// A press of the left button at (x, y): starts the drag of the element under
// it and returns it (PickNone: nothing started).
int pickerPress(ColourPicker& p, int x, int y);
// The pointer moved to (x, y) during a drag.
void pickerMove(ColourPicker& p, int x, int y);
// The left button was released at (x, y): ends a drag (returns 1), or takes
// a click on one of the swatches (returns 0).
int pickerRelease(ColourPicker& p, int x, int y);
// The fields were edited: the colour from the four values (each limited to
// 255).
void pickerFieldsChanged(ColourPicker& p, int red, int green, int blue, int alpha);
