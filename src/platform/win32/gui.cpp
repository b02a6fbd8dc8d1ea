// The Win32 event loop: each window-owning thread pumps its own message
// queue; posted custom events go to the main thread's queue.
#include <atomic>

#include "platform/gui.h"
#include "platform/win32/native.h"

namespace {

// Thread message that carries a posted custom event: wParam = event number,
// lParam = control << 32 | value (LPARAM is 64 bits wide on x86-64).
constexpr UINT customEventMessage = WM_APP + 1;

std::atomic<DWORD> mainThreadId{0};

}  // namespace

namespace win32 {
// Notes the calling thread as the program's main thread.
void markMainThread() { mainThreadId = GetCurrentThreadId(); }
}  // namespace win32

namespace plat {

int waitEvent(Event& ev, int ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == customEventMessage && msg.hwnd == nullptr) {
        ev = Event{};
        ev.type = EventCustom;
        ev.detail = static_cast<int>(msg.wParam);
        ev.control = static_cast<int>(static_cast<int64_t>(msg.lParam) >> 32);
        ev.value = static_cast<int>(static_cast<int64_t>(msg.lParam) & 0xFFFFFFFF);
        return 1;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    DWORD wait = INFINITE;
    if (ms >= 0) {
      const ULONGLONG passed = GetTickCount64() - start;
      if (passed >= static_cast<ULONGLONG>(ms)) {
        ev = Event{};
        ev.type = EventTimeout;
        return 0;
      }
      wait = static_cast<DWORD>(ms - passed);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void postMainEvent(int number, int control, int value) {
  const LPARAM packed = static_cast<LPARAM>((static_cast<int64_t>(control) << 32) |
                                            static_cast<uint32_t>(value));
  PostThreadMessageW(mainThreadId, customEventMessage, static_cast<WPARAM>(number), packed);
}

}  // namespace plat
