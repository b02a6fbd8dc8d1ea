// Real files on a POSIX system. The program's folder, the application-data
// folder and the Startup folder can be moved by environment variables so that
// tests run in temporary folders:
//   TALLBELL_PROGRAM_DIR  folder the program believes it lives in
//   TALLBELL_APPDATA_DIR  application-data folder (default: XDG config folder)
//   TALLBELL_STARTUP_DIR  Startup folder (default: XDG autostart folder)
// A variable that is set but empty makes that folder unknown.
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

// Value of an environment variable; `set` tells whether it exists at all.
std::string envValue(const char* name, bool& set) {
  const char* v = std::getenv(name);
  set = v != nullptr;
  return v ? std::string(v) : std::string();
}

std::string configHome() {
  bool set = false;
  std::string xdg = envValue("XDG_CONFIG_HOME", set);
  if (!xdg.empty()) return withSlash(xdg);
  std::string home = envValue("HOME", set);
  if (home.empty()) return std::string();
  return withSlash(home) + ".config/";
}

}  // namespace

namespace plat {

std::string programFile() {
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("tallbell");
  bool set = false;
  const std::string dir = envValue("TALLBELL_PROGRAM_DIR", set);
  if (!dir.empty()) {
    const size_t slash = exe.find_last_of('/');
    exe = withSlash(dir) + (slash == std::string::npos ? exe : exe.substr(slash + 1));
  }
  return exe;
}

std::string specialFolder(int id) {
  bool set = false;
  std::string path;
  if (id == FolderAppData) {
    path = envValue("TALLBELL_APPDATA_DIR", set);
    if (!set) {
      // NOTE: a new account may have no XDG config folder yet; freedesktop
      // programs create it on first use, as Windows always has its own.
      path = configHome();
      if (!path.empty()) createFolder(path);
    }
  } else if (id == FolderStartup) {
    path = envValue("TALLBELL_STARTUP_DIR", set);
    if (!set) {
      path = configHome();
      if (!path.empty()) {
        createFolder(path);
        path += "autostart/";
        createFolder(path);
      }
    }
  }
  if (path.empty() || !isFolder(path)) return std::string();
  return withSlash(path);
}

}  // namespace plat
