// The colour picker dialog and the display designer on the headless backend:
// a second thread plays the user, each step once the program waits for
// input, as the script driver does.
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ids.h"
#include "app/windows.h"
#include "display/colourpicker.h"
#include "display/designer.h"
#include "display/display.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/image.h"
#include "timer/settings.h"

namespace {

using namespace plat;

const std::vector<std::string> labels = {"Pick", "R", "G", "B", "A", "OK", "Cancel"};

// Waits until the window exists and the program waits for input.
void awaitWindow(int window) {
  // The deadline limits the polling to five seconds; the assertion after the loop then reports a
  // window that never appeared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!windowExists(window) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(windowExists(window), 1);
  // A window can exist before the program has finished setting it up, so its existence alone is
  // not enough to start acting on it.
  ASSERT_EQ(headless::waitForProgramReady(5000), 1);
}

// Called after a user step and before its effect is read. Without this wait the checks on the user
// thread would race with the program's handling of the input.
void settle() { ASSERT_EQ(headless::waitForProgramReady(5000), 1); }

// Returns the texts in the order red, green, blue, alpha. The loop relies on the four field ids
// being consecutive.
std::vector<std::string> fields() {
  std::vector<std::string> v;
  for (int f = PickerRedField; f <= PickerAlphaField; ++f)
    v.push_back(controlText(ColourPickerWindow, f));
  return v;
}

// Runs the modal call on this (main) thread while user plays the user.
template <typename Call>
void withUser(Call call, const std::function<void()>& user) {
  // The user function has to end the modal call, by a button, a key or the close box, or call()
  // does not return. The join comes before this function returns, so the locals that both lambdas
  // capture by reference outlive the thread.
  std::thread t(user);
  call();
  t.join();
}

// Gives each test a visible parent window. The tests close the picker themselves, so only the
// parent is left to destroy.
class Designer : public ::testing::Test {
 protected:
  static constexpr int parent = 902;
  void SetUp() override {
    headless::markMainThread();
    ASSERT_EQ(createWindow(WindowDesc{parent, WinTitled, 10, 10, 200, 100, "p", 0}), 1);
    showWindow(parent, 1, 1);
  }
  void TearDown() override { destroyWindow(parent); }
};

TEST_F(Designer, PickerOpensZeroAsDefaultAndTheCloseBoxReturnsZero) {
  // Starts at 1 so that the expected 0 must come from pickColour.
  uint32_t result = 1;
  withUser([&] { result = pickColour(0, labels, parent); },
           [&] {
             awaitWindow(ColourPickerWindow);
             // The default colour 0xFFE0A030 holds red in its lowest byte: 0x30 is 48, 0xA0 is
             // 160, 0xE0 is 224 and the alpha 0xFF is 255.
             EXPECT_EQ(fields(), (std::vector<std::string>{"48", "160", "224", "255"}));
             EXPECT_EQ(focusedControl(ColourPickerWindow), PickerOkButton);
             EXPECT_EQ(headless::userMouse(parent, "left", 5, 5), "");
             // The disabled parent lets the press go; the picker stays.
             settle();
             EXPECT_EQ(windowExists(ColourPickerWindow), 1);
             headless::userClose(ColourPickerWindow);
           });
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(windowExists(ColourPickerWindow), 0);
}

TEST_F(Designer, TypedValuesAboveTheRangeCountAs255AndTheFieldKeepsItsText) {
  uint32_t result = 0;
  withUser([&] { result = pickColour(0xFF102030, labels, parent); },
           [&] {
             awaitWindow(ColourPickerWindow);
             // 300 already counts as 255, but the field being typed in is not rewritten, so the
             // user's text does not change under the cursor.
             headless::userType(ColourPickerWindow, PickerRedField, "300");
             settle();
             EXPECT_EQ(controlText(ColourPickerWindow, PickerRedField), "300");
             // Once another field has the focus, the redraw shows the value.
             headless::userType(ColourPickerWindow, PickerBlueField, "");
             settle();
             EXPECT_EQ(controlText(ColourPickerWindow, PickerBlueField), "");
             headless::userType(ColourPickerWindow, PickerGreenField, "7");
             settle();
             // With the focus now on green, red shows its limited value 255 and the emptied blue
             // shows 0. Alpha was not touched.
             EXPECT_EQ(fields(), (std::vector<std::string>{"255", "7", "0", "255"}));
             headless::userClick(ColourPickerWindow, PickerOkButton);
           });
  EXPECT_EQ(result, 0xFF0007FFu) << "empty blue reads as 0";
}

TEST_F(Designer, BarDragHidesAndConfinesThePointerAndSetsOnlyItsChannel) {
  uint32_t result = 0;
  withUser([&] { result = pickColour(0x80402010, labels, parent); },
           [&] {
             awaitWindow(ColourPickerWindow);
             const std::string before = headless::describeCursor();
             Rect r{};
             windowRect(ColourPickerWindow, r);
             // This point lies in the red bar. The press starts the drag, which lasts until the
             // release further down.
             headless::userMouse(ColourPickerWindow, "left", 100, 285);
             settle();
             // x 400 is past the bar's right end at 300, so red must stop at 255 and not run on.
             headless::userMouse(ColourPickerWindow, "move", 400, 290);
             settle();
             // The bar's rectangle, moved from window to screen coordinates by adding the window's
             // corner. It is 256 pixels wide, one for each channel value.
             const std::string clip = std::to_string(r.left + 44) + "," +
                                      std::to_string(r.top + 280) + "," +
                                      std::to_string(r.left + 300) + "," +
                                      std::to_string(r.top + 290);
             // Hiding the pointer lowers its display counter from 0 to -1, so the release has to
             // raise it exactly once to make it visible again.
             EXPECT_NE(headless::describeCursor().find("shown=-1 clipped=1 clip=" + clip),
                       std::string::npos)
                 << headless::describeCursor();
             headless::userMouse(ColourPickerWindow, "release", 400, 290);
             settle();
             EXPECT_NE(headless::describeCursor().find("shown=0 "), std::string::npos);
             // After the release the pointer may move over the whole 1920 by 1080 screen again.
             EXPECT_NE(headless::describeCursor().find("clip=0,0,1920,1080"), std::string::npos)
                 << before << " / " << headless::describeCursor();
             // 0x80402010 has red 16, green 32, blue 64 and alpha 128; the drag changes red alone.
             EXPECT_EQ(fields(), (std::vector<std::string>{"255", "32", "64", "128"}));
             headless::userClick(ColourPickerWindow, PickerOkButton);
           });
  EXPECT_EQ(result, 0x804020FFu);
}

TEST_F(Designer, ReferenceSwatchBringsBackTheOpeningColour) {
  uint32_t result = 0;
  withUser([&] { result = pickColour(0xFF0000FF, labels, 0); },
           [&] {
             awaitWindow(ColourPickerWindow);
             // Makes the current colour 0xFF0063FF, so the final result shows that the click on
             // the swatch undid the edit.
             headless::userType(ColourPickerWindow, PickerGreenField, "99");
             settle();
             // Click (press and release) on the reference swatch.
             headless::userMouse(ColourPickerWindow, "left", 330, 60);
             headless::userMouse(ColourPickerWindow, "release", 330, 60);
             settle();
             headless::userClick(ColourPickerWindow, PickerOkButton);
           });
  EXPECT_EQ(result, 0xFF0000FFu);
}

TEST_F(Designer, CancelReturnsZero) {
  uint32_t result = 1;
  withUser([&] { result = pickColour(0xFF0000FF, labels, parent); },
           [&] {
             awaitWindow(ColourPickerWindow);
             // The edit makes sure that Cancel drops a changed colour and returns 0, not the
             // opening colour.
             headless::userType(ColourPickerWindow, PickerGreenField, "99");
             settle();
             headless::userClick(ColourPickerWindow, PickerCancelButton);
           });
  EXPECT_EQ(result, 0u);
}

// MainWindow with the display page's controls.
class DisplayPage : public ::testing::Test {
 protected:
  // The window comes before its controls, and the settings and the size are in place before
  // rebuildDisplay runs. The size of 200 also fixes how many face pixels the preview test copies.
  void SetUp() override {
    headless::markMainThread();
    ASSERT_EQ(createWindow(WindowDesc{MainWindow, WinTitled, 100, 100, 350, 250, "m", 0}), 1);
    for (int id : {144, 146, 148, 150}) add(id, CtlImageButton, 35, 20);
    add(152, CtlSlider, 180, 20);
    for (int id : {156, 157, 158}) add(id, CtlCheckBox, 95, 20);
    showWindow(MainWindow, 1, 1);
    setCurrentSettings(defaultSettings());
    currentDisplaySize = 200;
    rebuildDisplay();
  }
  void TearDown() override {
    // Done while the buttons still exist, because colourSwatch does nothing but answer 0 for a
    // button it cannot find.
    for (int id : {144, 146, 148, 150}) colourSwatch(id, 0, SwatchRelease);
    destroyWindow(MainWindow);
  }
  // All kinds get the same maxValue; the tests set the slider, 152, to 30 and 100, which lie
  // within it. A failed assertion here leaves only this helper, not SetUp.
  void add(int id, int kind, int w, int h) {
    ControlDesc d{};
    d.window = MainWindow;
    d.id = id;
    d.kind = kind;
    d.width = w;
    d.height = h;
    d.maxValue = 200;
    ASSERT_EQ(createControl(d), 1);
  }
};

TEST_F(DisplayPage, SecondSwatchReplacesTheFirstImage) {
  // With SwatchSet the return value is an image handle, with SwatchGet it is a colour, hence the
  // cast.
  const int first = static_cast<int>(colourSwatch(144, 0xFF0000FF, SwatchSet));
  ASSERT_NE(first, 0);
  EXPECT_EQ(imageWidth(first), 35);
  EXPECT_EQ(imageHeight(first), 20);
  const int second = static_cast<int>(colourSwatch(144, 0xFF00FF00, SwatchSet));
  ASSERT_NE(second, 0);
  // A width of 0 is how these tests recognise an image that no longer exists.
  EXPECT_EQ(imageWidth(first), 0) << "the first image is released";
  EXPECT_EQ(headless::controlImage(MainWindow, 144), second);
  EXPECT_EQ(colourSwatch(144, 0, SwatchGet), 0xFF00FF00u);
  EXPECT_EQ(colourSwatch(146, 0, SwatchGet), 0u) << "no swatch yet";
  EXPECT_EQ(colourSwatch(144, 0, SwatchRelease), 0u);
  EXPECT_EQ(imageWidth(second), 0);
  EXPECT_EQ(headless::controlImage(MainWindow, 144), 0);
  EXPECT_EQ(colourSwatch(144, 0, SwatchGet), 0u);
  // A missing button gives 0 in every mode, so a caller cannot tell it from a button without a
  // swatch.
  for (int mode : {SwatchSet, SwatchGet, SwatchRelease})
    EXPECT_EQ(colourSwatch(199, 0xFF0000FF, mode), 0u) << "no such button, mode " << mode;
}

TEST_F(DisplayPage, HalfTransparentSwatchShowsTheChecker) {
  const struct {
    uint32_t colour;
    int checkerShows;
  } cases[] = {{0x800000FF, 1}, {0xFF0000FF, 0}};
  for (const auto& c : cases) {
    const int image = static_cast<int>(colourSwatch(146, c.colour, SwatchSet));
    ASSERT_NE(image, 0);
    const uint32_t* px = imagePixels(image);
    // Neighbouring 4-pixel cells of the top row and the first cell of the second row.
    const bool differs = (px[0] & 0xFFFFFF) != (px[4] & 0xFFFFFF) ||
                         (px[0] & 0xFFFFFF) != (px[4 * 35] & 0xFFFFFF);
    EXPECT_EQ(differs ? 1 : 0, c.checkerShows) << std::hex << c.colour;
    // An opaque colour covers the checker completely, so the pixel is exactly the red that was
    // asked for.
    if (!c.checkerShows) EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
  }
}

TEST_F(DisplayPage, ResetAnsweredNoChangesNothing) {
  // Without a script the question is answered No.
  colourSwatch(144, 0x11223344, SwatchSet);
  // The swatch and the slider are set apart from the stored settings, so the test can see that
  // both the page and the settings survive the No.
  setControlState(MainWindow, 152, 30);
  const TimerSettings before = currentSettings();
  resetDisplayColours();
  EXPECT_EQ(colourSwatch(144, 0, SwatchGet), 0x11223344u);
  EXPECT_EQ(controlState(MainWindow, 152), 30);
  const TimerSettings after = currentSettings();
  EXPECT_EQ(after.dialCentreColour, before.dialCentreColour);
  EXPECT_EQ(after.gradientMiddle, before.gradientMiddle);
}

// Counts the pixels of the image whose red stands out.
int reddish(int image) {
  int n = 0;
  const uint32_t* px = imagePixels(image);
  for (int i = 0; i < imageWidth(image) * imageHeight(image); ++i) {
    // Red is the lowest byte. Signed values keep the comparison plain, and greys never count,
    // since their three channels are equal.
    const int r = px[i] & 0xFF, g = (px[i] >> 8) & 0xFF, b = (px[i] >> 16) & 0xFF;
    if (r > g + 80 && r > b + 80) ++n;
  }
  return n;
}

TEST_F(DisplayPage, PreviewShowsThePageAndLeavesTheDisplayAsItWas) {
  // The page shows choices that are not applied: a red centre and edge, the ring.
  colourSwatch(144, 0xFF0000FF, SwatchSet);
  colourSwatch(146, 0xFF0000FF, SwatchSet);
  colourSwatch(148, 0xFF656565, SwatchSet);
  colourSwatch(150, 0x8000008F, SwatchSet);
  setControlState(MainWindow, 152, 100);
  setControlState(MainWindow, 156, 1);
  const TimerSettings settings = currentSettings();
  DisplayStyle style;
  std::vector<uint32_t> face;
  {
    // The inner block frees displayLock before the preview opens. Held any longer, this
    // non-recursive mutex would block whatever else needs the display. The style and the pixels
    // are copies, so later drawing cannot alter them.
    std::lock_guard<std::mutex> hold(displayLock);
    style = displayStyle;
    face.assign(imagePixels(dialFaceImage), imagePixels(dialFaceImage) + 200 * 200);
  }
  // Written by the user thread and read here only after withUser has joined it, so they need no
  // lock.
  int shown = 0, red = 0;
  withUser([] { showDisplayPreview(); },
           [&] {
             awaitWindow(PreviewWindow);
             EXPECT_EQ(windowVisible(PreviewWindow), 1);
             Rect r{};
             windowRect(PreviewWindow, r);
             EXPECT_EQ(r.right - r.left, 140);
             const int image = headless::controlImage(PreviewWindow, 1);
             // Measured while the preview is still open, as its image need not outlive the window.
             shown = imageWidth(image);
             // Skips the count when the image is missing, which a width of 0 shows.
             red = shown ? reddish(image) : 0;
             // The preview is modal: the settings window takes no input.
             headless::userClick(MainWindow, 156);
             settle();
             // The box was checked before; a click that got through would have cleared it.
             EXPECT_EQ(controlState(MainWindow, 156), 1);
             // Escape closes the preview and lets the modal call return.
             headless::userKey(PreviewWindow, KeyEscape, 0);
           });
  EXPECT_EQ(shown, 140);
  // At least a quarter of the 19600 pixels, that is more than 4900, must be red; the exact number
  // depends on the drawing.
  EXPECT_GT(red, 140 * 140 / 4) << "the red face of the page";
  EXPECT_EQ(windowExists(PreviewWindow), 0);
  EXPECT_EQ(currentDisplaySize, 200);
  const TimerSettings after = currentSettings();
  EXPECT_EQ(after.dialCentreColour, settings.dialCentreColour);
  EXPECT_EQ(after.showProgressRing, settings.showProgressRing);
  EXPECT_EQ(after.gradientMiddle, settings.gradientMiddle);
  std::lock_guard<std::mutex> hold(displayLock);
  // Comparing bytes covers every field, including ones added later, but it needs DisplayStyle to
  // stay plain data.
  EXPECT_EQ(std::memcmp(&displayStyle, &style, sizeof style), 0);
  // The pixels are fetched anew because the face may have been rebuilt under another handle; what
  // counts is that the picture is the same.
  EXPECT_TRUE(std::equal(face.begin(), face.end(), imagePixels(dialFaceImage)));
}

}  // namespace
#endif
