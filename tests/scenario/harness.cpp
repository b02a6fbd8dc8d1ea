/*
 * Runs a program as a child process with pipes on its standard input and output, and offers the
 * tests temporary folders, file access and shell commands. A reader thread collects the child's
 * output lines under a mutex, while the test's thread sends commands and takes the lines in order
 * through a cursor that only moves forward. The end of the output wakes a waiting test at once, so
 * a program that died costs no full time-out.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

Session::Session(const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& program) {
  // A program that died leaves a closed pipe: writing to it must fail the
  // test at hand, not kill the whole runner.
  signal(SIGPIPE, SIG_IGN);
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) return;
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  // argv and envp hold pointers into argStore and envStore, so those must be complete before their
  // addresses are taken and must outlive the spawn.
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // The caller's variables come last and so replace inherited ones of the same name.
  for (auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> envStore;
  for (auto& [k, v] : merged) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, inPipe[1]);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held the output's write end, readLoop would
  // never see the end of the output.
  close(inPipe[0]);
  close(outPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  reader_ = std::thread([this] { readLoop(); });
}

// The order matters: the child's death ends its output, that lets the reader thread finish, and
// only then may the descriptor it reads from be closed.
Session::~Session() {
  if (pid_ > 0 && waitExit(0) == -1) {
    kill(pid_, SIGKILL);
    waitExit(5000);
  }
  if (in_ >= 0) close(in_);
  if (reader_.joinable()) reader_.join();
  if (out_ >= 0) close(out_);
}

// A read may end in the middle of a line, so the rest waits in pending: "ab\ncd" followed by "e\n"
// gives the lines "ab" and "cde".
void Session::readLoop() {
  std::string pending;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> g(mutex_);
      lines_.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      changed_.notify_all();
    }
  }
  std::lock_guard<std::mutex> g(mutex_);
  // A last line without a line break still counts.
  if (!pending.empty()) lines_.push_back(pending);
  eof_ = true;
  changed_.notify_all();
}

void Session::send(const std::string& line) {
  const std::string text = line + "\n";
  if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) {
    // The program has gone; later expectations will fail and show why.
  }
}

void Session::closeInput() {
  if (in_ >= 0) close(in_);
  // The -1 turns later sends into no-ops and keeps the destructor from closing the descriptor
  // twice.
  in_ = -1;
}

// Lines that do not match are consumed too, so callers must await lines in the order they are
// printed; lines() still has them all.
std::string Session::expect(const std::string& pattern, int timeoutMs) {
  const std::regex re(pattern);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (consumed_ < lines_.size()) {
      const std::string& line = lines_[consumed_++];
      if (std::regex_search(line, re)) return line;
    }
    // Checked only once the collected lines are used up, so the last words of an ended program can
    // still match.
    if (eof_) return std::string();
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::string();
  }
}

// A child can be reaped only once, so its code is kept for later calls; -2 stands for not reaped
// yet.
int Session::waitExit(int timeoutMs) {
  if (exitCode_ != -2) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Death by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> Session::lines() {
  std::lock_guard<std::mutex> g(mutex_);
  return lines_;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/tallbell-test-XXXXXX";
  const char* p = mkdtemp(tmpl);
  path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The folders vanish with this object, so it must outlive the session that uses them.
std::map<std::string, std::string> Folders::env() const {
  return {{"TALLBELL_PROGRAM_DIR", program.path()},
          {"TALLBELL_APPDATA_DIR", appData.path()},
          {"TALLBELL_STARTUP_DIR", startup.path()},
          {"TALLBELL_RUNTIME_DIR", runtime.path()},
          {"TALLBELL_LANGID", "0x0409"}};
}

// A file that cannot be opened reads as empty text.
std::string readWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Standard error is not captured unless the command redirects it. exitCode stays untouched when
// the shell cannot be started, which is why callers preset it to -1.
std::string runCommand(const std::string& command, int* exitCode) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}
