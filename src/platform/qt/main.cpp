// Entry point of the Linux program: Qt takes the process's first thread, the
// program runs on a thread of its own.
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/qt/internal.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qtb::runGui(argc, argv, [args] { runProgram(args); });
}
