// resolvePath for Windows and POSIX paths.
#include <gtest/gtest.h>

#include "sound/paths.h"

namespace {

struct PathCase {
  const char* path;
  const char* base;
  char separator;
  const char* expected;
};

const PathCase pathCases[] = {
    // Windows paths.
    {"..\\..\\alarm.wav", "C:\\Apps\\Timer\\", '\\', "C:\\alarm.wav"},
    {"..\\..\\alarm.wav", "C:\\", '\\', "C:\\alarm.wav"},
    {"..\\..\\..\\..\\alarm.wav", "C:\\Apps\\Timer\\", '\\', "C:\\alarm.wav"},
    {"Sounds\\bell.mp3", "D:\\Portable\\Timer", '\\', "D:\\Portable\\Timer\\Sounds\\bell.mp3"},
    {"Sounds\\bell.mp3", "D:\\Portable\\Timer\\", '\\', "D:\\Portable\\Timer\\Sounds\\bell.mp3"},
    {"\\\\server\\share\\a.wav", "C:\\Apps\\", '\\', "\\\\server\\share\\a.wav"},
    {"E:\\a.wav", "C:\\Apps\\", '\\', "E:\\a.wav"},
    {"%WINDIR%\\Media\\chord.wav", "C:\\Apps\\", '\\', "%WINDIR%\\Media\\chord.wav"},
    {"", "C:\\Apps\\Timer\\", '\\', "C:\\Apps\\Timer\\"},
    {".\\", "C:\\Apps\\Timer\\", '\\', "C:\\Apps\\Timer\\"},
    // A one-letter folder is cut like any other.
    {"..\\a.wav", "C:\\A\\B\\", '\\', "C:\\A\\a.wav"},
    {"..\\..\\a.wav", "C:\\A\\B\\", '\\', "C:\\a.wav"},
    // Going up never leaves the server share of a network base.
    {"..\\..\\..\\a.wav", "\\\\server\\share\\dir\\", '\\', "\\\\server\\share\\a.wav"},
    // Only a leading "..\" goes up; a POSIX "../" is an ordinary name here.
    {"../a.wav", "C:\\Apps\\", '\\', "C:\\Apps\\../a.wav"},
    // POSIX paths.
    {"../../alarm.wav", "/opt/apps/timer/", '/', "/opt/alarm.wav"},
    {"../../../../alarm.wav", "/opt/timer/", '/', "/alarm.wav"},
    {"../alarm.wav", "/", '/', "/alarm.wav"},
    {"../a.wav", "/opt/a/b/", '/', "/opt/a/a.wav"},
    {"sounds/bell.ogg", "/opt/timer", '/', "/opt/timer/sounds/bell.ogg"},
    {"/usr/share/sounds/a.wav", "/opt/timer/", '/', "/usr/share/sounds/a.wav"},
    {"", "/opt/timer/", '/', "/opt/timer/"},
    {"./", "/opt/timer/", '/', "/opt/timer/"},
    // Windows forms mean nothing special in POSIX style.
    {"C:\\a.wav", "/opt/timer/", '/', "/opt/timer/C:\\a.wav"},
    {"%HOME%/a.wav", "/opt/timer/", '/', "/opt/timer/%HOME%/a.wav"},
    {"..\\a.wav", "/opt/timer/", '/', "/opt/timer/..\\a.wav"},
};

TEST(ResolvePath, Table) {
  for (const PathCase& c : pathCases) {
    EXPECT_EQ(resolvePath(c.path, c.base, c.separator), c.expected)
        << "path \"" << c.path << "\" base \"" << c.base << "\"";
  }
}

}  // namespace
