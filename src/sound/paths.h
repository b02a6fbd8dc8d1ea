// Turns the paths kept in the settings (sound file, program to run) into
// absolute paths against the program's folder.
#pragma once
#include <string>

// Resolves path against the folder base. separator picks the path style:
// '\\' for Windows paths (absolute: "X:...", "\\\\...", "%..."), '/' for
// POSIX paths (absolute: "/..."). An empty path or "." plus the separator
// gives base itself; each leading ".." plus separator goes up one folder of
// base, never above its root (drive, server share or "/").
std::string resolvePath(const std::string& path, const std::string& base, char separator);

// The text after the last "." of the path's file name, as typed ("" when the
// name has none); both separators count.
std::string fileNameExtension(const std::string& path);
