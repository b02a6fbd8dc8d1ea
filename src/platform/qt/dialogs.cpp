// Standard requesters on Qt: QMessageBox, QFileDialog and QInputDialog, run
// modally on the GUI thread while the calling thread waits for the answer.
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include "platform/dialogs.h"
#include "platform/qt/internal.h"

namespace {

// Gives the keyboard back to the owner's window once a requester has closed,
// as Windows does when a modal box ends.
// NOTE: X hands the focus to the parent of the window that had it, the root
// window, when that window goes; window managers then activate the owner, but
// without one the owner would be left without the keyboard.
void returnKeyboard(int owner) {
  QWidget* top = qtb::topWidget(owner);
  if (top && top->isVisible() && top->isEnabled()) top->activateWindow();
}

}  // namespace

namespace plat {

int messageBox(int owner, int kind, int buttons, int style, const std::string& title,
               const std::string& text) {
  int answer = AnswerOk;
  qtb::onGui([&] {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == BoxQuestion) icon = QMessageBox::Question;
    else if (kind == BoxWarning) icon = QMessageBox::Warning;
    else if (kind == BoxError) icon = QMessageBox::Critical;
    const QMessageBox::StandardButtons set =
        buttons == ButtonsYesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), set,
                    qtb::topWidget(owner));
    if (style & BoxTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (style & BoxTaskModal) box.setWindowModality(Qt::ApplicationModal);
    const int r = box.exec();
    returnKeyboard(owner);
    answer = r == QMessageBox::Yes ? AnswerYes : r == QMessageBox::No ? AnswerNo : AnswerOk;
  });
  return answer;
}

// The filter "description|patterns|..." (patterns separated by ';') as Qt's
// "description (p1 p2)" list.
std::string openFileDialog(int owner, const std::string& title, const std::string& filter,
                           int filterIndex) {
  QString chosen;
  qtb::onGui([&] {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
      QString patterns = parts[i + 1];
      patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
      filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    QString selected = filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1]
                                                                         : QString();
    chosen = QFileDialog::getOpenFileName(qtb::topWidget(owner), QString::fromStdString(title),
                                          QString(), filters.join(QStringLiteral(";;")), &selected);
    returnKeyboard(owner);
  });
  return chosen.toStdString();
}

int inputBox(int owner, const std::string& title, const std::string& prompt,
             const std::string& initial, std::string& answer) {
  int ok = 0;
  qtb::onGui([&] {
    bool accepted = false;
    const QString text = QInputDialog::getText(qtb::topWidget(owner), QString::fromStdString(title),
                                               QString::fromStdString(prompt), QLineEdit::Normal,
                                               QString::fromStdString(initial), &accepted);
    returnKeyboard(owner);
    if (accepted) {
      answer = text.toStdString();
      ok = 1;
    }
  });
  return ok;
}

}  // namespace plat
