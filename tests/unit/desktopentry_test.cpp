// Desktop entries that stand for shortcuts on freedesktop desktops: the
// quoting of the Exec key and the entry's text.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/desktopentry.h"

namespace {

TEST(DesktopEntry, ExecArgumentsQuotedWhereTheRulesAskForIt) {
  struct Case {
    const char* argument;
    // Blanks, tabs and shell characters call for quotes. Inside them only the double quote,
    // backslash, dollar sign and backtick get a backslash. A percent sign is doubled with or
    // without quotes, and an empty argument becomes a quoted empty one.
    const char* exec;  // before the string escapes of the key's value
  } cases[] = {
      {"/usr/bin/tallbell", "/usr/bin/tallbell"},
      {"/opt/Zürich/tallbell", "/opt/Zürich/tallbell"},
      {"/opt/50%/tallbell", "/opt/50%%/tallbell"},
      {"/opt/my apps/tallbell", "\"/opt/my apps/tallbell\""},
      {"/opt/50% off/t", "\"/opt/50%% off/t\""},
      {"/opt/a\"b/t", "\"/opt/a\\\"b/t\""},
      {"/opt/a\\b/t", "\"/opt/a\\\\b/t\""},
      {"/opt/$HOME/t", "\"/opt/\\$HOME/t\""},
      {"/opt/`x`/t", "\"/opt/\\`x\\`/t\""},
      {"/opt/it's/t", "\"/opt/it's/t\""},
      {"/opt/a;b&c|d/t", "\"/opt/a;b&c|d/t\""},
      {"/opt/(x)*?#~<>/t", "\"/opt/(x)*?#~<>/t\""},
      {"/opt/tab\there/t", "\"/opt/tab\there/t\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::desktopExecArgument(c.argument), c.exec) << c.argument;
}

TEST(DesktopEntry, StringValuesEscapeBackslashesLineEndsAndALeadingBlank) {
  EXPECT_EQ(plat::desktopStringValue("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re");
  // Only the first blank is escaped; inner and trailing ones stay.
  EXPECT_EQ(plat::desktopStringValue(" a b "), "\\sa b ");
  // A backslash inside a quoted argument ends up as four in the file, a
  // dollar sign as \\$.
  EXPECT_EQ(plat::desktopStringValue(plat::desktopExecArgument("/a\\b/$c")), "\"/a\\\\\\\\b/\\\\$c\"");
}

TEST(DesktopEntry, TheEntryOfAnAutostartShortcut) {
  plat::ShortcutSpec s{};
  s.target = "/home/u/my apps/tallbell";
  // The entry's Name comes from this file name, without folder and extension.
  s.linkFile = "/home/u/.config/autostart/Tallbell.desktop";
  s.workingFolder = "/home/u/my apps/";
  s.iconFile = s.target;  // the program file itself: no icon image
  s.showCommand = 1;
  std::string text;
  ASSERT_EQ(plat::desktopEntryText(s, text), 1);
  // Empty arguments and an empty description leave no trace, neither a blank after Exec nor a
  // Comment line.
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Tallbell\n"
            "Exec=\"/home/u/my apps/tallbell\"\nPath=/home/u/my apps/\nTerminal=false\n");

  s.arguments = "-Preset=2 -Portable";
  s.description = "Countdown\ttimer";
  s.iconFile = "/usr/share/icons/tallbell.png";
  ASSERT_EQ(plat::desktopEntryText(s, text), 1);
  EXPECT_NE(text.find("\nComment=Countdown\\ttimer\n"), std::string::npos) << text;
  // The arguments follow the quoted program unchanged, as they are already a command line.
  EXPECT_NE(text.find("\nExec=\"/home/u/my apps/tallbell\" -Preset=2 -Portable\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nIcon=/usr/share/icons/tallbell.png\n"), std::string::npos) << text;
}

TEST(DesktopEntry, NoEntryWithoutATargetOrFromTextsThatAreNotUtf8) {
  plat::ShortcutSpec s{};
  s.linkFile = "/tmp/Tallbell.desktop";
  // A known text shows that a refusal leaves the output alone.
  std::string text = "untouched";
  EXPECT_EQ(plat::desktopEntryText(s, text), 0);
  // The byte 0xFF cannot occur in UTF-8. The slash ends the hex escape.
  s.target = "/opt/t\xff/tallbell";
  EXPECT_EQ(plat::desktopEntryText(s, text), 0);
  EXPECT_EQ(text, "untouched");
}

}  // namespace
