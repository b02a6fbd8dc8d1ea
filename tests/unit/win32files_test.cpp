// Files in the Windows backend, under Wine in the cross build: shell links,
// read back through the shell's own link object (IShellLinkW and
// IPersistFile), and the file-open dialog as the sound browse button opens
// it, used from outside as a user would (it needs a display: tests/wine).
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/autostart.h"
#include "app/startup.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "../wine/linkfile.h"
#include "tempfolder.h"
#include "platform/win32/native.h"

#include <dlgs.h>  // after windows.h, which they rely on
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

using win32::narrow;
using win32::widen;

struct LinkFields {
  std::string target, arguments, workingFolder, description, iconFile;
  int iconIndex = -1, showCommand = -1, hotKey = -1;
};

// Loads a link file with the shell's link object; 1 when it loaded.
int readLink(const std::string& file, LinkFields& out) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int ok = 0;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
      if (SUCCEEDED(persist->Load(widen(file).c_str(), STGM_READ))) {
        std::vector<wchar_t> buf(32768);
        const int size = static_cast<int>(buf.size());
        auto text = [&buf] { return narrow(std::wstring(buf.data())); };
        buf[0] = 0;
        link->GetPath(buf.data(), size, nullptr, SLGP_RAWPATH);
        out.target = text();
        buf[0] = 0;
        link->GetArguments(buf.data(), size);
        out.arguments = text();
        buf[0] = 0;
        link->GetWorkingDirectory(buf.data(), size);
        out.workingFolder = text();
        buf[0] = 0;
        link->GetDescription(buf.data(), size);
        out.description = text();
        buf[0] = 0;
        int index = -1;
        link->GetIconLocation(buf.data(), size, &index);
        out.iconFile = text();
        out.iconIndex = index;
        WORD key = 0xffff;
        link->GetHotkey(&key);
        out.hotKey = key;
        ok = 1;
      }
      persist->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  out.showCommand = linkFileShowCommand(widen(file).c_str());
  if (out.showCommand < 0) return 0;
  return ok;
}

// Creates an empty file at a UTF-8 path (the narrow file streams would take
// the path in the ANSI code page).
void touch(const std::string& path) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  CloseHandle(h);
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(widen(folder + "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

TEST(Win32Shortcut, ALinkReadsBackWithItsFields) {
  TempFolder temp;
  // Blanks, an apostrophe and letters beyond ASCII in every path.
  const std::string folder = temp.folder() + "Zürich O'Brien ×\\";
  ASSERT_TRUE(CreateDirectoryW(widen(folder).c_str(), nullptr));
  const std::string target = folder + "Tallbell Ünïcode.exe";
  touch(target);

  // The program's own defaults: working folder and icon from the target.
  plat::ShortcutSpec s{};
  s.target = target;
  s.linkFile = folder + "Tallbell.lnk";
  s.iconFile = "|";
  s.showCommand = 1;
  ASSERT_EQ(createShortcut(s), 1);
  LinkFields link;
  ASSERT_EQ(readLink(s.linkFile, link), 1);
  EXPECT_EQ(link.target, target);
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.workingFolder, folder);
  EXPECT_EQ(link.description, "");
  EXPECT_EQ(link.iconFile, target);
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_EQ(link.showCommand, SW_SHOWNORMAL);
  EXPECT_EQ(link.hotKey, 0);

  // Every field given, over the link that is there: replaced in one step.
  s.arguments = "-Preset=3 \"a b\"";
  s.workingFolder = temp.folder();
  s.description = "Countdown – ü";
  s.iconFile = "C:\\windows\\notepad.exe";
  s.iconIndex = 2;
  s.showCommand = SW_SHOWMAXIMIZED;
  s.hotKey = MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_ALT);
  ASSERT_EQ(plat::writeShortcut(s), 1);
  ASSERT_EQ(readLink(s.linkFile, link), 1);
  EXPECT_EQ(link.arguments, s.arguments);
  EXPECT_EQ(link.workingFolder, temp.folder());
  EXPECT_EQ(link.description, s.description);
  EXPECT_EQ(link.iconFile, s.iconFile);
  EXPECT_EQ(link.iconIndex, 2);
  EXPECT_EQ(link.showCommand, SW_SHOWMAXIMIZED);
  EXPECT_EQ(link.hotKey, s.hotKey);
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Tallbell Ünïcode.exe", "Tallbell.lnk"}))
      << "no temporary file stays";
}

TEST(Win32Shortcut, ALinkThatCannotBeSavedLeavesNothing) {
  TempFolder temp;
  plat::ShortcutSpec s{};
  s.target = "C:\\windows\\notepad.exe";
  s.linkFile = temp.folder() + "missing\\Tallbell.lnk";
  s.showCommand = 1;
  EXPECT_EQ(plat::writeShortcut(s), 0);
  s.linkFile = "";
  EXPECT_EQ(plat::writeShortcut(s), 0);
  EXPECT_TRUE(namesIn(temp.folder()).empty());
}

// The link is written from threads whose COM is in either state, and the
// thread's COM is left as it was found.
TEST(Win32Shortcut, ComOfTheCallingThreadIsLeftAsItWas) {
  TempFolder temp;
  plat::ShortcutSpec s{};
  s.target = "C:\\windows\\notepad.exe";
  s.showCommand = 1;
  struct Result {
    int fresh = -1, multi = -1, single = -1;
    HRESULT afterFresh = E_FAIL;
  } r;
  std::thread([&] {
    s.linkFile = temp.folder() + "fresh.lnk";
    r.fresh = plat::writeShortcut(s);
    // Not initialised any more: a new initialisation is the first again.
    r.afterFresh = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(r.afterFresh)) CoUninitialize();
    // An apartment of the other kind is used as it is.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    s.linkFile = temp.folder() + "multi.lnk";
    r.multi = plat::writeShortcut(s);
    CoUninitialize();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    s.linkFile = temp.folder() + "single.lnk";
    r.single = plat::writeShortcut(s);
    CoUninitialize();
  }).join();
  EXPECT_EQ(r.fresh, 1);
  EXPECT_EQ(r.afterFresh, S_OK) << "the shortcut writer left COM initialised";
  EXPECT_EQ(r.multi, 1);
  EXPECT_EQ(r.single, 1);
  LinkFields link;
  for (const char* name : {"fresh.lnk", "multi.lnk", "single.lnk"}) {
    ASSERT_EQ(readLink(temp.folder() + name, link), 1) << name;
    EXPECT_EQ(link.target, s.target) << name;
  }
}

// The program's own link in the Startup folder of the (test) user.
TEST(Win32Shortcut, TheAutostartLinkPointsAtTheProgram) {
  const std::string startup = plat::specialFolder(plat::FolderStartup);
  if (startup.empty()) GTEST_SKIP() << "no Startup folder";
  const std::string linkFile = startup + "Tallbell.lnk";
  ASSERT_EQ(createAutostartLink(), 1);
  LinkFields link;
  ASSERT_EQ(readLink(linkFile, link), 1);
  const std::string program = plat::programFile();
  EXPECT_EQ(link.target, program);
  EXPECT_EQ(link.workingFolder, program.substr(0, program.find_last_of('\\') + 1));
  EXPECT_EQ(link.iconFile, program);
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.showCommand, SW_SHOWNORMAL);
  DeleteFileW(widen(linkFile).c_str());
}

// The dialog box of this process titled title, waited for up to 10 s.
HWND waitForDialog(const std::wstring& title) {
  for (int i = 0; i < 500; ++i) {
    HWND found = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", title.c_str()); w;
         w = FindWindowExW(nullptr, w, L"#32770", title.c_str())) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(w)) found = w;
    }
    if (found) return found;
    Sleep(20);
  }
  return nullptr;
}

// The items of the dialog's file-type list and the selected one.
std::vector<std::string> filterChoices(HWND dialog, int& selected) {
  HWND list = GetDlgItem(dialog, cmb1);
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    items.push_back(narrow(std::wstring(text.c_str())));
  }
  selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  return items;
}

class Win32GuiFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // NOTE: without a display Wine creates no top-level windows at all.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    if (!probe) GTEST_SKIP() << "no display to create windows on";
    DestroyWindow(probe);
  }
};

TEST_F(Win32GuiFileDialog, PicksAFileAndKeepsTheCurrentFolder) {
  TempFolder temp;
  const std::string file = temp.folder() + "alarm sound.mp3";
  HANDLE h = CreateFileW(widen(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  const std::string before = plat::currentFolder();

  std::string chosen = "?";
  // The empty pattern list of the second choice would end the system's list.
  std::thread user([&] {
    chosen = plat::openFileDialog(0, "Pick a sound",
                                  "Sounds|*.mp3;*.wav|Nothing||Wave (*.wav)|*.wav", 2);
  });
  HWND dialog = waitForDialog(L"Pick a sound");
  ASSERT_NE(dialog, nullptr) << "the dialog did not open";
  int selected = -1;
  EXPECT_EQ(filterChoices(dialog, selected),
            (std::vector<std::string>{"Sounds", "Wave (*.wav)"}));
  EXPECT_EQ(selected, 1) << "the choice given by its number (from 1) is active";
  // Typed into the file name field, then OK.
  SetDlgItemTextW(dialog, cmb13, widen(file).c_str());
  SetDlgItemTextW(dialog, edt1, widen(file).c_str());
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  user.join();
  EXPECT_EQ(chosen, file);
  EXPECT_EQ(plat::currentFolder(), before) << "relative settings paths resolve against it";

  std::thread cancelled([&] { chosen = plat::openFileDialog(0, "Pick again", "All|*.*", 1); });
  dialog = waitForDialog(L"Pick again");
  ASSERT_NE(dialog, nullptr);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  cancelled.join();
  EXPECT_EQ(chosen, "");
}

}  // namespace

#endif
