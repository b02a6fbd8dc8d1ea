// Files and folders. Paths are UTF-8 and use the platform's separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The platform's path separator: '\\' on Windows, '/' elsewhere.
char pathSeparator();

// Size of a file in bytes, or -1 when it does not exist or is not a file.
int64_t fileSize(const std::string& path);
// 1 when something (file or folder) exists at path.
int pathExists(const std::string& path);
// 1 when path names a folder.
int isFolder(const std::string& path);

// Reads a whole file; returns 1 on success.
int readFile(const std::string& path, std::string& bytes);
// Writes a file so that it is either fully replaced or left as it was: the
// bytes go to a temporary file in the same folder which then replaces path.
int replaceFile(const std::string& path, const std::string& bytes);
// Deletes a file; returns 1 when it is gone afterwards.
int deleteFile(const std::string& path);
// Creates one folder; an existing folder counts as success.
int createFolder(const std::string& path);
// Removes an empty folder; returns 1 on success.
int removeFolder(const std::string& path);
// Names (not paths) of the plain files directly inside folder.
std::vector<std::string> listFiles(const std::string& folder);

// Full path of the program's own executable file.
std::string programFile();
std::string currentFolder();
int setCurrentFolder(const std::string& path);

// Shell folder ids the program asks for.
enum { FolderAppData = 26, FolderStartup = 7 };
// Path of a special folder, ending in the separator, or empty when unknown.
std::string specialFolder(int id);

}  // namespace plat
