// Real files on a POSIX system. The program's folder, the application-data
// folder and the Startup folder can be moved by environment variables so that
// tests run in temporary folders:
//   TALLBELL_PROGRAM_DIR  folder the program believes it lives in
//   TALLBELL_APPDATA_DIR  application-data folder (default: XDG config folder)
//   TALLBELL_STARTUP_DIR  Startup folder (default: XDG autostart folder)
// A variable that is set but empty makes that folder unknown.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace plat {

char pathSeparator() { return '/'; }

int64_t fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? 1 : 0;
}

int isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return 0;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 1;
}

int replaceFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  // Make the rename itself durable.
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 1;
}

int deleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return 1;
  return pathExists(path) ? 0 : 1;
}

int createFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return 1;
  return isFolder(path);
}

int removeFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 1 : 0; }

std::vector<std::string> listFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (fileSize(withSlash(folder) + name) >= 0) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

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

std::string currentFolder() {
  char buf[PATH_MAX + 1];
  return ::getcwd(buf, sizeof buf) ? withSlash(buf) : std::string();
}

int setCurrentFolder(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 1 : 0; }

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
