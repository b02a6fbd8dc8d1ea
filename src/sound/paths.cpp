// Path resolution against a base folder, for Windows and POSIX paths.
#include "sound/paths.h"

// Length of the part of base that going up never removes: "X:" for a drive,
// "\\server\share" for a network path, nothing for other bases.
static size_t rootLength(const std::string& base, char separator) {
  if (separator != '\\') return 0;
  if (base.size() >= 2 && base[1] == ':') return 2;
  if (base.size() >= 2 && base[0] == '\\' && base[1] == '\\') {
    const size_t server = base.find('\\', 2);
    if (server == std::string::npos) return base.size();
    const size_t share = base.find('\\', server + 1);
    return share == std::string::npos ? base.size() : share;
  }
  return 0;
}

// 1 when path does not depend on the base folder.
static int isAbsolute(const std::string& path, char separator) {
  if (separator != '\\') return !path.empty() && path[0] == separator;
  if (path.size() >= 2 && path[1] == ':') return 1;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return 1;
  return !path.empty() && path[0] == '%';
}

std::string resolvePath(const std::string& path, const std::string& base, char separator) {
  const std::string here = std::string(".") + separator;
  const std::string up = std::string("..") + separator;
  if (path.empty() || path == here) return base;
  if (isAbsolute(path, separator)) return path;

  std::string folder = base;
  if (!folder.empty() && folder.back() == separator) folder.pop_back();
  const size_t root = rootLength(folder, separator);
  size_t start = 0;
  while (path.compare(start, up.size(), up) == 0) {
    start += up.size();
    // Every leading ".." goes up one folder, whatever the length of its name.
    const size_t cut = folder.rfind(separator);
    if (cut != std::string::npos && cut >= root) folder.erase(cut);
  }
  return folder + separator + path.substr(start);
}

std::string fileNameExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return std::string();
  return path.substr(dot + 1);
}
