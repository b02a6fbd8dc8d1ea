// Every catalog text that sits in a fixed-width control must fit it. The texts
// are measured with FreeType in Liberation Sans (metric-compatible with Arial)
// at 8 pt and 96 dpi, the character height of the Windows dialog font, without
// hinting: the sum of the glyph advances plus kerning.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogsource.h"
#include "texts/catalog.h"
#include "catalogsource.h"
#include "texts/packed.h"

namespace {

const char* const dialogFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// What surrounds the text inside a control, taken off the control's width.
enum FitKind { Label, CheckBox, Option, Frame, Button, ListItem, Hint };

int overheadOf(FitKind kind) {
  switch (kind) {
    case Label: return 0;
    case CheckBox:
    case Option: return 16;  // the glyph box and the gap after it
    case Frame: return 16;   // the title's inset from both frame corners
    case Button: return 8;   // padding inside the border
    case ListItem: return 24;  // the drop-down arrow and the item's margins
    case Hint: return 8;     // the entry's border and inner margins
  }
  return 0;
}

const char* nameOf(FitKind kind) {
  switch (kind) {
    case Label: return "label";
    case CheckBox: return "check box";
    case Option: return "option";
    case Frame: return "frame title";
    case Button: return "button";
    case ListItem: return "list item";
    case Hint: return "entry hint";
  }
  return "?";
}

// One place where a catalog text is shown: the entry, the control's width in
// pixels, what kind of control it is, and what the program puts around it.
struct FitPlace {
  int entry;
  int width;
  FitKind kind;
  const char* prefix;
  const char* suffix;
  const char* where;
};

// The controls of the quick timer, the six settings pages, the presets dialog
// and the agreement dialog that show a catalog text at a fixed width.
const FitPlace fitPlaces[] = {
    {38, 90, Label, "", "", "quick timer, label above the minutes"},
    {40, 90, Label, "", "", "quick timer, label above the clock time"},
    {43, 140, Button, "", "", "quick timer, start button"},
    {44, 140, Button, "", "", "quick timer, stop button"},
    // Alarm page.
    {47, 330, Frame, "", "", "Alarm page, repetition frame"},
    {48, 55, Label, "", "", "Alarm page, label after the count"},
    {49, 140, CheckBox, "", ":", "Alarm page, restart check box"},
    {51, 310, Option, "", "", "Alarm page, repeat-until-stopped option"},
    {52, 330, Frame, "", "", "Alarm page, end-action frame"},
    {53, 310, ListItem, "", "", "Alarm page, end-action list"},
    {54, 310, ListItem, "", "", "Alarm page, end-action list"},
    {55, 310, ListItem, "", "", "Alarm page, end-action list"},
    {56, 310, ListItem, "", "", "Alarm page, end-action list"},
    {57, 310, ListItem, "", "", "Alarm page, end-action list"},
    {58, 310, ListItem, "", "", "Alarm page, end-action list"},
    {59, 310, ListItem, "", "", "Alarm page, end-action list"},
    {60, 310, CheckBox, "", "", "Alarm page, confirmation check box"},
    {115, 310, Hint, "", "", "Alarm page, message entry"},
    {116, 170, Hint, "", "", "Alarm page, program entry (the sound-file entry is wider)"},
    {117, 100, Hint, "", "", "Alarm page, parameters entry"},
    // Sound page.
    {62, 330, Frame, "", "", "Sound page, sound frame"},
    {63, 310, Option, "", "", "Sound page, no-sound option"},
    {64, 270, Frame, "", "", "Sound page, playback frame"},
    {65, 65, Label, "", ":", "Sound page, volume label"},
    {66, 65, Label, "", ":", "Sound page, balance label"},
    {68, 210, CheckBox, "", ":", "Sound page, duration check box"},
    // Dial page.
    {71, 330, Frame, "", "", "Dial page, colour frame"},
    {72, 85, Label, "", ":", "Dial page, colour label"},
    {73, 85, Label, "", ":", "Dial page, colour label"},
    {74, 85, Label, "", ":", "Dial page, colour label"},
    {75, 85, Label, "", ":", "Dial page, colour label"},
    {76, 85, Label, "", ":", "Dial page, gradient label"},
    {84, 330, Frame, "", "", "Dial page, show frame"},
    {85, 95, CheckBox, "", "", "Dial page, progress-ring check box"},
    {87, 95, CheckBox, "", "", "Dial page, target-hands check box"},
    {89, 95, CheckBox, "", "", "Dial page, time-left check box"},
    // Window page.
    {92, 330, Frame, "", "", "Window page, position frame"},
    {93, 60, Label, "", ":", "Window page, size label"},
    {95, 330, Frame, "", "", "Window page, window frame"},
    {96, 310, CheckBox, "", "", "Window page, check box"},
    {97, 310, CheckBox, "", "", "Window page, check box"},
    {98, 310, CheckBox, "", "", "Window page, check box"},
    {99, 310, CheckBox, "", "", "Window page, check box"},
    // Notices page.
    {101, 330, Frame, "", ":", "Notices page, balloon frame"},
    {102, 310, CheckBox, "", "", "Notices page, check box"},
    {103, 170, CheckBox, "", "", "Notices page, advance-notice check box"},
    {104, 95, Label, "", ":", "Notices page, lead-time label"},
    {105, 310, CheckBox, "", "", "Notices page, check box"},
    {106, 278, CheckBox, "", "", "Notices page, end-message check box"},
    // Extras page.
    {108, 330, Frame, "", "", "Extras page, start-timer frame"},
    {109, 310, Option, "", "", "Extras page, no-timer option"},
    {38, 105, Option, "", ":", "Extras page, minutes option"},
    {40, 105, Option, "", ":", "Extras page, clock-time option"},
    {43, 90, CheckBox, "", "", "Extras page, auto-start check box"},
    {110, 330, Frame, "", "", "Extras page, alarm-options frame"},
    {111, 310, CheckBox, "", "", "Extras page, wake-up check box"},
    {113, 278, CheckBox, "", "", "Extras page, alarm-window check box"},
    // Presets dialog.
    {144, 110, Button, "", "", "presets dialog, add button"},
    {146, 110, Button, "", "", "presets dialog, delete button"},
    {147, 110, Button, "", "", "presets dialog, up button"},
    {148, 110, Button, "", "", "presets dialog, down button"},
    {149, 110, Button, "", "", "presets dialog, reset button"},
    {150, 165, Label, "", ":", "presets dialog, start-preset label"},
    {140, 170, ListItem, "0)  ", "", "presets dialog, start-preset list"},
    {141, 170, ListItem, "1)  ", "", "presets dialog, start-preset list"},
    {142, 170, ListItem, "2)  ", "", "presets dialog, start-preset list"},
    {143, 170, ListItem, "3)  ", "", "presets dialog, start-preset list"},
    // Agreement dialog at the first start.
    {124, 140, Button, "", "", "agreement dialog, agree button"},
    {125, 140, Button, "", "", "agreement dialog, decline button"},
};

// The six page tabs share one row of the 355-pixel panel.
const int tabEntries[] = {46, 61, 70, 91, 100, 107};
const int tabRowWidth = 355 - 4;  // the row starts and ends a little inside the panel
const int tabPadding = 12;        // per tab, both sides of its text

// Texts that wrap inside a box of fixed size: at most so many lines.
struct WrapPlace {
  int entry;
  int width;
  int maxLines;
  const char* where;
};
const WrapPlace wrapPlaces[] = {
    {139, 340, 2, "presets dialog, information text (340 x 40)"},
};



// The caption as a button shows it: "&" marks the mnemonic, "&&" is an "&".
std::string withoutMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

class TextFit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, dialogFontPath, 0, &face) != 0) {
      face = nullptr;
      return;
    }
    // 8 pt at 96 dpi: the em is 10.67 pixels, as the dialog font's character height.
    if (FT_Set_Char_Size(face, 0, 8 * 64, 96, 96) != 0) {
      FT_Done_Face(face);
      face = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
  }
  void SetUp() override { ASSERT_NE(face, nullptr) << "cannot load " << dialogFontPath; }

  // Width in whole pixels (rounded up) of one line of UTF-8 text.
  static int measure(const std::string& text) {
    long total = 0;  // 26.6 fixed point
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
      const FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(text, i));
      if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
        FT_Vector kern;
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &kern) == 0) total += kern.x;
      }
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) == 0) total += face->glyph->advance.x;
      previous = glyph;
    }
    return static_cast<int>((total + 63) / 64);
  }

  // Lines the text takes when wrapped at blanks into the width.
  static int wrappedLines(const std::string& text, int width) {
    int lines = 1;
    std::string line;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && measure(candidate) > width) {
        ++lines;
        line = word;
      } else {
        line = candidate;
      }
    }
    return lines;
  }

  static FT_Library library;
  static FT_Face face;
};

FT_Library TextFit::library = nullptr;
FT_Face TextFit::face = nullptr;

TEST_F(TextFit, MeasuresAtTheDialogFontSize) {
  // Arial at 8 pt: "Repeat the alarm" is about 80 pixels wide; a wrong unit
  // (pixels for points, 26.6 for whole pixels) would be far off.
  const int width = measure("Repeat the alarm");
  EXPECT_GE(width, 70);
  EXPECT_LE(width, 90);
  EXPECT_GT(measure("WWWW"), 2 * measure("iiii"));
  // Kerning pulls "AV" closer than the two letters on their own.
  EXPECT_LE(measure("AV"), measure("A") + measure("V"));
  EXPECT_EQ(measure(""), 0);
  EXPECT_EQ(wrappedLines("one two", 1000), 1);
  EXPECT_EQ(wrappedLines("one two", measure("one") + 1), 2);
}

TEST_F(TextFit, EveryCatalogTextFitsItsControl) {
  int measuredCatalogs = 0;
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    if (!readCatalogSource(catalogCodes[language], texts, problem)) {
      // The catalog tests report missing and broken sources.
      std::cout << "[ skipped  ] " << catalogCodes[language] << ": " << problem << "\n";
      continue;
    }
    ASSERT_EQ(texts.size(), static_cast<size_t>(CatalogEntryCount)) << catalogCodes[language];
    ++measuredCatalogs;
    for (const FitPlace& place : fitPlaces) {
      const std::string shown = place.prefix + withoutMnemonic(texts[place.entry]) + place.suffix;
      const int width = measure(shown);
      const int room = place.width - overheadOf(place.kind);
      EXPECT_LE(width, room) << "entry " << place.entry << " (" << catalogCodes[language] << ") \"" << shown
                             << "\" is " << width << " px, room " << room << " px (" << nameOf(place.kind)
                             << " of " << place.width << " px, " << place.where << ")";
    }
    int tabs = 0;
    std::string tabTexts;
    for (int entry : tabEntries) {
      tabs += measure(texts[entry]) + tabPadding;
      tabTexts += " \"" + texts[entry] + "\"";
    }
    EXPECT_LE(tabs, tabRowWidth) << "entries 46, 61, 70, 91, 100, 107 (" << catalogCodes[language]
                                 << "), the page tabs" << tabTexts << ", are " << tabs << " px, room "
                                 << tabRowWidth << " px (six tabs in one row of the settings panel)";
    for (const WrapPlace& place : wrapPlaces) {
      const int lines = wrappedLines(texts[place.entry], place.width);
      EXPECT_LE(lines, place.maxLines) << "entry " << place.entry << " (" << catalogCodes[language]
                                       << ") wraps to " << lines << " lines of " << place.width
                                       << " px, room " << place.maxLines << " lines (" << place.where << ")";
    }
  }
  EXPECT_GT(measuredCatalogs, 0);
}

}  // namespace
