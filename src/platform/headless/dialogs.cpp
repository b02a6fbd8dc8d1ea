// Message boxes, file dialogs and input boxes of the headless backend: each one is printed
// for the script and the calling thread blocks until the driver answers it.
#include <deque>
#include <mutex>

#include "platform/dialogs.h"
#include "platform/headless/internal.h"

namespace headless {

namespace {

// A message box, a file dialog (buttons -1) that is answered with a path, or
// an input box (buttons -2) that is answered with a text (kept in path).
struct PendingBox {
  int id;
  int buttons;
  int answer;  // 0 while open
  std::string path;
};
enum { FileDialogButtons = -1, InputBoxButtons = -2, FileChosen = 1, FileCancelled = 2 };



std::mutex boxMutex;
std::condition_variable boxChanged;
std::deque<PendingBox*> openBoxes;
int nextBoxId = 1;

// Takes the oldest box off the list with its answer.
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
// Returns 1 when answered, 0 when none appeared, -1 when the answer does not
// fit, -2 when the oldest is a file dialog. OK confirms an input box with the
// text it offered.
int answerBox(const std::string& answer, int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  if (!boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return !openBoxes.empty(); }))
    return 0;
  PendingBox* box = openBoxes.front();
  if (box->buttons == FileDialogButtons) return -2;
  int value = 0;
  if (box->buttons == plat::ButtonsOk && answer == "ok") value = plat::AnswerOk;
  if (box->buttons == plat::ButtonsYesNo && answer == "yes") value = plat::AnswerYes;
  if (box->buttons == plat::ButtonsYesNo && answer == "no") value = plat::AnswerNo;
  if (box->buttons == InputBoxButtons && answer == "ok") value = FileChosen;
  if (!value) return -1;
  answerFrontLocked(value);
  return 1;
}

int answerInputBox(const std::string& text, int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  if (!boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return !openBoxes.empty(); }))
    return 0;
  if (openBoxes.front()->buttons != InputBoxButtons) return -1;
  openBoxes.front()->path = text;
  answerFrontLocked(FileChosen);
  return 1;
}

// Answers the oldest open requester, which must be a file dialog, with a
// path (chosen 1) or a cancel (chosen 0, also for an input box); waits up to
// realMs for one to appear.
// Returns 1 when answered, 0 when none appeared, -1 when it is a message box.
int answerFileDialog(int chosen, const std::string& path, int realMs) {
  std::unique_lock<std::mutex> lock(boxMutex);
  if (!boxChanged.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return !openBoxes.empty(); }))
    return 0;
  PendingBox* box = openBoxes.front();
  // A cancel also fits an input box.
  if (box->buttons != FileDialogButtons && (chosen || box->buttons != InputBoxButtons)) return -1;
  box->path = path;
  answerFrontLocked(chosen ? FileChosen : FileCancelled);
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
  PendingBox box{0, buttons, 0, {}};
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

std::string openFileDialog(int owner, const std::string& title, const std::string& filter,
                           int filterIndex) {
  using namespace headless;
  PendingBox box{0, FileDialogButtons, 0, {}};
  {
    std::lock_guard<std::mutex> g(boxMutex);
    box.id = nextBoxId++;
    emit("filedialog owner=" + std::to_string(owner) + " index=" + std::to_string(filterIndex) +
         " " + quote(title) + " " + quote(filter));
    // Without a script nobody picks a file: the dialog counts as cancelled.
    if (!driverRunning()) return std::string();
    openBoxes.push_back(&box);
    boxChanged.notify_all();
  }
  std::unique_lock<std::mutex> lock(boxMutex);
  boxChanged.wait(lock, [&box] { return box.answer != 0; });
  return box.answer == FileChosen ? box.path : std::string();
}

int inputBox(int owner, const std::string& title, const std::string& prompt,
             const std::string& initial, std::string& answer) {
  using namespace headless;
  PendingBox box{0, InputBoxButtons, 0, initial};
  {
    std::lock_guard<std::mutex> g(boxMutex);
    box.id = nextBoxId++;
    emit("input owner=" + std::to_string(owner) + " " + quote(title) + " " + quote(prompt) + " " +
         quote(initial));
    // Without a script nobody types: the box counts as cancelled.
    if (!driverRunning()) return 0;
    openBoxes.push_back(&box);
    boxChanged.notify_all();
  }
  std::unique_lock<std::mutex> lock(boxMutex);
  boxChanged.wait(lock, [&box] { return box.answer != 0; });
  if (box.answer != FileChosen) return 0;
  answer = box.path;
  return 1;
}

}  // namespace plat
