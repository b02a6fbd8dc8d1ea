// The text-command media interface on Linux. This build has no media device:
// every command fails as the Windows interface does for a device that is not
// installed, and the program's list of media extensions is empty.
#include "platform/media.h"

namespace {
// The Windows interface's "device not installed" error (its error base 256 + 50).
constexpr int deviceNotInstalled = 306;
}  // namespace

namespace plat {

int mediaCommand(const std::string&, std::string* reply) {
  if (reply) reply->clear();
  return deviceNotInstalled;
}

}  // namespace plat
