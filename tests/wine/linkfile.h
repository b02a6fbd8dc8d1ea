// The show command of a shell link file, read from the file itself.
// NOTE: Wine's link object does not take the show command back from a file,
// so the Windows tests read the 32-bit field at offset 60 of the header
// (whose first byte is its size, 0x4C).
#pragma once
#include <windows.h>

// The show command, or -1 when the file is no shell link.
inline int linkFileShowCommand(const wchar_t* file) {
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  unsigned char header[76] = {};
  DWORD got = 0;
  if (!ReadFile(h, header, sizeof header, &got, nullptr)) got = 0;
  CloseHandle(h);
  if (got < sizeof header || header[0] != 0x4C) return -1;
  return static_cast<int>(header[60] | header[61] << 8 | header[62] << 16 |
                          static_cast<unsigned>(header[63]) << 24);
}
