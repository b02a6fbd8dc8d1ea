// Entry point of the Windows program: hands the command line over as UTF-8.
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/win32/native.h"

#include <shellapi.h>  // after windows.h, which it relies on

// Takes the parameters after the program name and runs the program.
// NOTE: lpCmdLine of wWinMain has the program name already stripped but is one
// unsplit text; CommandLineToArgvW splits the full line with the system's
// quoting rules, and its first element is the program name.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv) {
    for (int i = 1; i < count; ++i) args.push_back(win32::narrow(argv[i]));
    LocalFree(argv);
  }
  win32::markMainThread();
  runProgram(args);
}
