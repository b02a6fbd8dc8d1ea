// Process services of the headless backend. The single-instance object is a
// lock file (TALLBELL_RUNTIME_DIR, else XDG_RUNTIME_DIR, else /tmp); the
// user's language and system settings come from the driver.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/headless/internal.h"
#include "platform/system.h"

namespace headless {

namespace {
std::atomic<int> languageId{-1};
}

int driverLanguageId() {
  int id = languageId.load();
  if (id >= 0) return id;
  const char* env = std::getenv("TALLBELL_LANGID");
  return env && *env ? static_cast<int>(std::strtol(env, nullptr, 0)) : 0x0409;
}

void setDriverLanguageId(int id) { languageId.store(id); }

}  // namespace headless

namespace plat {

int initPlatform() { return 1; }

void endProcess(int code) {
  headless::emit("exit " + std::to_string(code));
  std::fflush(stdout);
  ::_exit(code);
}

int acquireSingleInstance(const std::string& name) {
  const char* dir = std::getenv("TALLBELL_RUNTIME_DIR");
  if (!dir || !*dir) dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) dir = "/tmp";
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\\') ? '_' : c;
  const std::string path =
      std::string(dir) + "/" + safe + "." + std::to_string(::getuid()) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;  // no way to tell: behave as the only instance
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 1;
  }
  return 0;  // the descriptor stays open, holding the lock until the process ends
}

int userLanguageId() { return headless::driverLanguageId(); }

std::vector<std::pair<std::string, std::string>> mediaExtensions(int& found) {
  return headless::mediaExtensionList(found);
}

int readMessageFontSetting(const std::string& name, FontSpec& font) {
  if (name != "MessageFont") return 0;
  font = FontSpec{"Liberation Sans", -12, 400, 0, 0, 0, 1, 0};
  return 1;
}

void wakeMonitors() { headless::emit("monitors on"); }

void notice(const std::string& line) { headless::emit(line); }

}  // namespace plat
