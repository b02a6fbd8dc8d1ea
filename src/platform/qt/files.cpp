// The program's own path and the special folders of a freedesktop session:
// application data in $XDG_CONFIG_HOME (the program keeps its settings in a
// folder named after itself there), the Startup folder in its autostart
// folder. The rest of the file calls are the POSIX ones of platform/common.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace {

std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// $XDG_CONFIG_HOME, else ~/.config, created when missing; empty when neither is known.
// NOTE: only an absolute XDG_CONFIG_HOME counts; freedesktop programs ignore
// a relative one.
std::string configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string path;
  if (xdg && xdg[0] == '/') {
    path = withSlash(xdg);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    path = withSlash(home) + ".config/";
  }
  plat::createFolder(path);
  return path;
}

}  // namespace

namespace plat {

std::string programFile() {
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("tallbell");
}

std::string specialFolder(int id) {
  std::string path;
  if (id == FolderAppData) {
    path = configHome();
  } else if (id == FolderStartup) {
    path = configHome();
    if (!path.empty()) {
      path += "autostart/";
      createFolder(path);
    }
  }
  if (path.empty() || !isFolder(path)) return std::string();
  return path;
}

}  // namespace plat
