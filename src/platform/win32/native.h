// Helpers shared by the Win32 backend's files; never included by the program.
#pragma once
#include <windows.h>

#include <string>

namespace win32 {

// UTF-8 to UTF-16 for the wide Win32 calls (invalid bytes become U+FFFD).
std::wstring widen(const std::string& text);
// UTF-16 from a Win32 call to UTF-8; length -1 reads up to the terminating zero.
std::string narrow(const wchar_t* text, int length = -1);
inline std::string narrow(const std::wstring& text) {
  return narrow(text.c_str(), static_cast<int>(text.size()));
}

// Window property that carries the program's number of a native window, so
// any part of the backend can map a number back to its window.
inline constexpr const wchar_t* windowNumberProperty = L"TallbellWindowNumber";
// The program's top-level window with this number, or null.
HWND findProgramWindow(int number);
// Notes the calling thread as the program's main thread (posted events go there).
void markMainThread();

}  // namespace win32
