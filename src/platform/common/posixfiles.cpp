// Files and folders on POSIX systems, for the backends that run on Linux:
// everything of files.h but the program's own path and the special folders,
// which each backend finds its own way.
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/files.h"

namespace {

// An empty path stays empty, since adding a slash would turn it into the root; "/" also stays as
// it is.
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// write may take fewer bytes than asked, so the loop resumes at done: if 4 of 10 bytes go out, the
// next call offers the 6 from offset 4. Empty input succeeds without a call.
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

// Returns -1 for a failed stat or anything but a regular file, so 0 means an empty file; listFiles
// relies on this as its filter.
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
  // Opening a folder read-only can succeed, so the type is checked on the descriptor, which is
  // also what gets read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A failure here leaves the part already read in bytes; callers must go by the result.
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

// The new content is synced under a temporary name in the same folder, then renamed over path, so
// path never holds half-written content.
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
  // "a/b" gives "a/", "/b" gives "/" and "b" gives ".".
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
  // A file that was already absent counts as deleted.
  return pathExists(path) ? 0 : 1;
}

int createFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return 1;
  // An existing folder counts as success; missing parents are not created.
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

std::string currentFolder() {
  char buf[PATH_MAX + 1];
  return ::getcwd(buf, sizeof buf) ? withSlash(buf) : std::string();
}

// Affects the whole process: relative paths resolve from here afterwards.
int setCurrentFolder(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 1 : 0; }

}  // namespace plat
#endif
