// tallbell-tool path resolve PATH BASE: PATH made absolute against the folder
// BASE, with the path style of the platform the tool was built for.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound/paths.h"
#include "tool.h"

int toolPath(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[0] != "resolve") {
    std::fputs("usage: tallbell-tool path resolve PATH BASE\n", stderr);
    return 2;
  }
  const std::string resolved = resolvePath(args[1], args[2], plat::pathSeparator());
  std::fputs((resolved + "\n").c_str(), stdout);
  return 0;
}
