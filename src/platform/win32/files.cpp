// Files and folders on Windows. Paths arrive as UTF-8 and are widened here.
#include "platform/files.h"

#include <atomic>

#include "platform/win32/native.h"

#include <shlobj.h>  // after windows.h, which it relies on

namespace win32 {

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

// UTF-16 to UTF-8; length -1 reads up to the terminating zero.
std::string narrow(const wchar_t* text, int length) {
  if (!text) return std::string();
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace win32

using win32::narrow;
using win32::widen;

namespace plat {

char pathSeparator() { return '\\'; }

// Size of a file in bytes, or -1 when it does not exist or is a folder.
int64_t fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// 1 when a file or folder exists at path.
int pathExists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

// 1 when path names a folder.
int isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1
                                                                                          : 0;
}

// Reads a whole file; returns 1 on success.
int readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) bytes.reserve(static_cast<size_t>(size.QuadPart));
  // Reads until the end rather than trusting the size, which may change meanwhile.
  char buffer[65536];
  int ok = 1;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ok = 0;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (!ok) bytes.clear();
  return ok;
}

namespace {

std::atomic<unsigned> tempCounter{0};

// Writes all bytes to an open file; returns 1 on success.
int writeAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t left = bytes.size() - done;
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return 0;
    done += written;
  }
  return 1;
}

}  // namespace

// Writes the bytes to a temporary file beside path, flushes it to the disk and
// then moves it over path in one step, so path holds either the old or the
// new content whatever happens in between.
int replaceFile(const std::string& path, const std::string& bytes) {
  std::wstring target = widen(path);
  if (target.empty()) return 0;
  // Unique per process and call, so two saves at once never share a temporary.
  std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                      std::to_wstring(tempCounter.fetch_add(1)) + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int ok = writeAll(file, bytes) && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) ok = MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

// Deletes a file; returns 1 when no file is there afterwards.
int deleteFile(const std::string& path) {
  std::wstring wide = widen(path);
  if (DeleteFileW(wide.c_str())) return 1;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0;
}

// Creates one folder; an existing folder counts as success.
int createFolder(const std::string& path) {
  std::wstring wide = widen(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return 1;
  return GetLastError() == ERROR_ALREADY_EXISTS && isFolder(path) ? 1 : 0;
}

// Removes an empty folder; returns 1 on success.
int removeFolder(const std::string& path) {
  return RemoveDirectoryW(widen(path).c_str()) ? 1 : 0;
}

// Names of the plain files directly inside folder (no folders, no "." or "..").
std::vector<std::string> listFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = widen(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Full path of the program's own file.
// NOTE: GetModuleFileNameW truncates silently to the buffer and returns its
// size, so the buffer grows until the path fits (paths can exceed MAX_PATH).
std::string programFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return narrow(buffer.c_str(), static_cast<int>(length));
    if (buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

// The process's current folder.
std::string currentFolder() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::string();
  std::wstring buffer(needed, L'\0');
  DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return std::string();
  return narrow(buffer.c_str(), static_cast<int>(length));
}

int setCurrentFolder(const std::string& path) {
  return SetCurrentDirectoryW(widen(path).c_str()) ? 1 : 0;
}

// Path of a shell folder (CSIDL number), ending in a backslash; empty when the
// shell does not know the folder or its path does not fit MAX_PATH.
std::string specialFolder(int id) {
  PIDLIST_ABSOLUTE items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, id, &items)) || !items) return std::string();
  wchar_t buffer[MAX_PATH + 1] = {};
  BOOL ok = SHGetPathFromIDListW(items, buffer);
  CoTaskMemFree(items);
  if (!ok || buffer[0] == L'\0') return std::string();
  std::string path = narrow(buffer);
  if (path.back() != '\\') path += '\\';
  return path;
}

}  // namespace plat
