// Entry point of the Linux program: Qt takes the process's first thread, the
// program runs on a thread of its own.
#include <malloc.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/qt/internal.h"

int main(int argc, char** argv) {
  // One heap for every thread. glibc gives each new thread that allocates an
  // arena of its own, and each arena keeps its own free space resident; the
  // program's ten or so threads allocate little (a frame or a text a second),
  // so sharing the main arena costs no measurable time and saves some 150 to
  // 200 kB. Set before any thread starts.
  mallopt(M_ARENA_MAX, 1);
  std::vector<std::string> args(argv + 1, argv + argc);
  return qtb::runGui(argc, argv, [args] { runProgram(args); });
}
