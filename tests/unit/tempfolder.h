// A fresh folder under the system's temporary folder for one test, removed
// afterwards; it works for the native and the Windows (Wine) test runs alike.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tallbell-test-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
             std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder with the platform's separator at the end.
  std::string folder() const { return path_.string() + plat::pathSeparator(); }
  // Creates a file of size bytes in the folder and returns its path.
  std::string file(const std::string& name, size_t size) const {
    const std::string p = folder() + name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p;
  }

 private:
  std::filesystem::path path_;
};
