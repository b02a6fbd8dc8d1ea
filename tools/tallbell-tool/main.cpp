// tallbell-tool: inspects the program's files and resources from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tool.h"
#include "base/text.h"

// Runs one tool command per process. The platform's entry point gathers the arguments into a
// vector of strings, toolMain picks a tool function by the first word, and that function's result
// becomes the exit code. A missing or unknown command prints the help to stderr and gives 2, the
// code the tools also return for bad usage.
static int usage() {
  std::fputs(
      "usage: tallbell-tool COMMAND ...\n"
      "  presets dump FILE             the presets file as JSON\n"
      "  presets write FILE [F=V ...]  presets file: preset 1 = defaults + F=V\n"
      "                                (presets=N: N presets, selected=N, name=TEXT of preset 1)\n"
      "  path resolve PATH BASE        PATH made absolute against the folder BASE\n"
      "  texts dump program|0..8       the program strings or a language catalog\n"
      "  sound list                    the built-in sounds (index, name, rate)\n"
      "  sound render INDEX|NAME OUT   writes a built-in sound as a WAV file\n"
      "  sound play FILE|INDEX|NAME [--volume V] [--pan P] [--limit S]\n"
      "                                plays a sound through the alarm player\n"
      "  dial layout|render ...        the dial's style as JSON, or a frame as PNG\n",
      stderr);
  return 2;
}

static int toolMain(const std::vector<std::string>& argv) {
  if (argv.size() < 2) return usage();
  const std::string& command = argv[1];
  // The size check above keeps begin() + 2 in range; a bare command gives an empty list. "sound
  // render 3 a.wav" passes on {render, 3, a.wav}, so a tool finds its sub-command at index 0.
  const std::vector<std::string> rest(argv.begin() + 2, argv.end());
  if (command == "presets") return toolPresets(rest);
  if (command == "path") return toolPath(rest);
  if (command == "texts") return toolTexts(rest);
  if (command == "sound") return toolSound(rest);
  if (command == "dial") return toolDial(rest);
  return usage();
}

#ifdef _WIN32
// NOTE: Windows hands the arguments over as UTF-16 only through wmain.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    std::u16string w;
    // wchar_t is 16 bits on Windows, so surrogate pairs pass through whole for utf16To8.
    for (const wchar_t* p = argv[i]; *p; ++p) w += static_cast<char16_t>(*p);
    args.push_back(utf16To8(w));
  }
  return toolMain(args);
}
#else
int main(int argc, char** argv) { return toolMain(std::vector<std::string>(argv, argv + argc)); }
#endif
