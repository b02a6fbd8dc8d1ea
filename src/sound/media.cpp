/*
 * Drives media devices through text commands. A successful mediaOpen creates the alias that the
 * other commands refer to, so it comes first and mediaClose last. No state is kept here between
 * calls; the caller's number is the only link.
 */
#include "sound/media.h"

#include "base/text.h"
#include "platform/files.h"
#include "platform/media.h"
#include "platform/system.h"
#include "sound/paths.h"

namespace {

std::string alias(int number) { return "sound" + std::to_string(number); }


int send(const std::string& command) { return plat::mediaCommand(command, nullptr); }

}  // namespace

std::string mediaDeviceType(const std::string& path) {
  // Profile keys compare without regard to case, as the system's own lookup does.
  const std::string extension = fileNameExtension(path);
  // Not checked afterwards: the fallback key "*.*" contains a dot, which an extension never does,
  // so it cannot match.
  int found = 0;
  std::string type = "NotFound";
  if (!extension.empty())
    for (const auto& entry : plat::mediaExtensions(found))
      if (equalsNoCase(entry.first, extension)) {
        type = entry.second;
        break;
      }
  type = trimBlanks(type);
  return type == "NotFound" ? std::string() : type;
}

int mediaOpen(int number, const std::string& path) {
  const std::string type = mediaDeviceType(path);
  if (number == 0 || plat::fileSize(path) <= 0 || type.empty()) return -1;
  // The quotes keep a path with blanks together as one word of the command.
  const int status = send("open \"" + path + "\" type " + type + " alias " + alias(number));
  if (status == 0) mediaTimeFormat(number, 0);
  return status;
}

int mediaTimeFormat(int number, int format) {
  if (number == 0) return -1;
  static const char* const words[] = {"ms", "hms", "samples"};
  // A format outside 0..2 falls back to milliseconds instead of failing.
  const char* word = format >= 0 && format <= 2 ? words[format] : "ms";
  return send("set " + alias(number) + " time format " + word);
}

int mediaPlay(int number) {
  if (number == 0) return -1;
  return send("play " + alias(number));
}

int mediaMode(int number) {
  if (number == 0) return -1;
  std::string reply;
  // The command's status is dropped; the reply text alone decides the result.
  plat::mediaCommand("status " + alias(number) + " mode", &reply);
  reply = trimBlanks(reply);
  if (reply == "playing") return 0;
  if (reply == "paused") return 1;
  if (reply == "stopped") return 2;
  if (reply == "not ready") return 3;
  return -1;
}

// The player passes its level times ten, so 75 arrives as 750.
int mediaVolume(int number, int volume) {
  if (number == 0 || volume < 0 || volume > 1000) return -1;
  return send("setaudio " + alias(number) + " volume to " + std::to_string(volume));
}

// Frees the alias, so the next mediaOpen can use the same number.
int mediaClose(int number) {
  if (number == 0) return -1;
  return send("close " + alias(number));
}
