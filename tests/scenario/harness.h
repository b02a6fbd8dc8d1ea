// Runs the headless program as a child process and talks to it through the
// driver protocol: commands go to its standard input, its output lines are
// collected and matched.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

class Session {
 public:
  // Starts the program with arguments and extra environment variables.
  Session(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::string& program = TALLBELL_HEADLESS);
  ~Session();

  // Sends one command line.
  void send(const std::string& line);
  // Closes the program's standard input (the script ends).
  void closeInput();
  // Waits for an output line matching pattern (searched, not anchored);
  // returns it, or an empty text after the time-out. Lines are consumed in order.
  std::string expect(const std::string& pattern, int timeoutMs = 10000);
  // Waits for the process to end; returns its exit code, or -1 after the time-out.
  int waitExit(int timeoutMs = 10000);
  // Every line printed so far.
  std::vector<std::string> lines();
  // Process id of the program.
  int pid() const { return pid_; }

 private:
  void readLoop();
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  size_t consumed_ = 0;
  bool eof_ = false;
  int exitCode_ = -2;
};

// A fresh temporary folder removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The folders a test program runs with: program folder, application data,
// Startup folder and the single-instance lock folder, all temporary.
struct Folders {
  TempDir program, appData, startup, runtime;
  std::map<std::string, std::string> env() const;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Output of a command run through the shell.
std::string runCommand(const std::string& command, int* exitCode = nullptr);
