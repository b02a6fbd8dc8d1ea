// Message boxes of the headless backend: each box is printed for the script
// and the calling thread blocks until the driver answers it.
#include <deque>
#include <mutex>

#include "platform/dialogs.h"
#include "platform/headless/internal.h"

namespace headless {

namespace {

struct PendingBox {
  int id;
  int buttons;
  int answer;  // 0 while open
  int input;   // an input box: its text is answered too
  std::string text;
};


std::mutex boxMutex;
std::condition_variable boxChanged;
std::deque<PendingBox*> openBoxes;
int nextBoxId = 1;

// Answers the oldest box with value.
void answerFrontLocked(int value) {
  PendingBox* box = openBoxes.front();
  box->answer = value;
  openBoxes.pop_front();
  boxChanged.notify_all();
}
const char* kindWord(int kind) {
  switch (kind) {
    case plat::BoxInfo: return "info";
    case plat::BoxQuestion: return "question";
    case plat::BoxWarning: return "warning";
    case plat::BoxError: return "error";
  }
  return "plain";
}

}  // namespace

// Answers the oldest open box; waits up to realMs for one to appear.
// Returns 1 when answered, 0 when none appeared, -1 when the answer does not fit.
int answerBox(const std::string& answer, int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  if (!boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return !openBoxes.empty(); }))
    return 0;
  PendingBox* box = openBoxes.front();
  int value = 0;
  if (box->buttons == plat::ButtonsOk && answer == "ok") value = plat::AnswerOk;
  if (box->buttons == plat::ButtonsYesNo && answer == "yes") value = plat::AnswerYes;
  if (box->buttons == plat::ButtonsYesNo && answer == "no") value = plat::AnswerNo;
  if (box->input && answer == "cancel") value = -1;
  if (!value) return -1;
  answerFrontLocked(value);
  return 1;
}

int answerInputBox(const std::string& text, int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  if (!boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return !openBoxes.empty(); }))
    return 0;
  if (!openBoxes.front()->input) return -1;
  openBoxes.front()->text = text;
  answerFrontLocked(plat::AnswerOk);
  return 1;
}

// Waits up to realMs until a box is open; returns 1 when one is.
int waitForBox(int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  return boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                             [] { return !openBoxes.empty(); })
             ? 1
             : 0;
}

int waitForProgramReady(int realMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> g(boxMutex);
      if (!openBoxes.empty()) return 1;
    }
    {
      // A box opens under its own lock, so the wait for idleness is bounded
      // to look at the boxes again now and then.
      std::unique_lock<std::mutex> lock(clockMutex);
      if (programIdleLocked()) return 1;
      idleChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
  }
  return 0;
}

}  // namespace headless

namespace plat {

int messageBox(int owner, int kind, int buttons, int style, const std::string& title,
               const std::string& text) {
  using namespace headless;
  PendingBox box{0, buttons, 0, 0, std::string()};
  {
    std::lock_guard<std::mutex> g(boxMutex);
    box.id = nextBoxId++;
    std::string styles;
    if (style & BoxTaskModal) styles += "taskmodal";
    if (style & BoxTopmost) styles += styles.empty() ? "topmost" : ",topmost";
    emit(std::string("box ") + kindWord(kind) + (buttons == ButtonsYesNo ? " yesno " : " ok ") +
         (styles.empty() ? "-" : styles) + " owner=" + std::to_string(owner) + " " +
         quote(title) + " " + quote(text));
    if (!driverRunning()) {
      // No script answers boxes (the program is used as a library, e.g. by
      // unit tests): OK boxes are confirmed and questions answered No.
      return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
    }
    openBoxes.push_back(&box);
    boxChanged.notify_all();
  }
  std::unique_lock<std::mutex> lock(boxMutex);
  boxChanged.wait(lock, [&box] { return box.answer != 0; });
  return box.answer;
}

int inputBox(int owner, const std::string& title, const std::string& prompt,
             const std::string& initial, std::string& answer) {
  using namespace headless;
  PendingBox box{0, ButtonsOk, 0, 1, initial};
  {
    std::lock_guard<std::mutex> g(boxMutex);
    box.id = nextBoxId++;
    emit("input owner=" + std::to_string(owner) + " " + quote(title) + " " + quote(prompt) + " " +
         quote(initial));
    // Without a script nobody types: the box is cancelled.
    if (!driverRunning()) return 0;
    openBoxes.push_back(&box);
    boxChanged.notify_all();
  }
  std::unique_lock<std::mutex> lock(boxMutex);
  boxChanged.wait(lock, [&box] { return box.answer != 0; });
  if (box.answer != AnswerOk) return 0;
  answer = box.text;
  return 1;
}

}  // namespace plat
