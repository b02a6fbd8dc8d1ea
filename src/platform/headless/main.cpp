// Entry point of the headless program: the driver reads the script while the
// program runs on the main thread.
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/headless/internal.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  headless::markMainThread();
  headless::startDriver();
  runProgram(args);
}
