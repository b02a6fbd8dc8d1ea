/*
 * Builds and runs two text windows, one for help topics and the About box and one for the
 * agreement. A menu command is turned into a TextWindowDesc, which showTextWindow lays out from
 * the top down: the label is measured first, and the button position and window height follow from
 * it. Both windows run their own event loop until a button or the close box ends it. Each sets its
 * open flag once the window exists and hands that flag to endTrayQuiet after closing.
 */
#include "dialogs/textwindow.h"

#include <climits>

#include "app/ids.h"
#include "app/startup.h"
#include "app/uihelpers.h"
#include "app/windows.h"
#include "base/text.h"
#include "dialogs/agreementfile.h"
#include "dialogs/dialogloop.h"
#include "dialogs/messagebox.h"
#include "texts/catalog.h"

namespace {

constexpr int BodyLabel = 1, OkButton = 2;
// These reuse the numbers of BodyLabel and OkButton, which works because the control calls name
// the window as well.
constexpr int AgreementText = 1, AgreementLabel = 2, AgreeButton = 3, DeclineButton = 4,
              AgreementOk = 5;
const std::string crlf = "\r\n";

// Texts joined as lines, each ending with CR LF.
std::string lines(std::initializer_list<std::string> texts) {
  std::string out;
  for (const std::string& t : texts) out += t + crlf;
  return out;
}

std::string titleLine() { return programText(0) + " " + programText(4); }

// Both parts lose their mnemonic marks, which would otherwise show up in the window title.
std::string helpTitle(int entry) {
  return removeMnemonics(catalogText(20)) + " - " + removeMnemonics(catalogText(entry));
}

// The body of a help topic or the About box (72..75, 79).
std::string topicBody(int topic) {
  auto c = [](int i) { return catalogText(i); };
  switch (topic) {
    case 72:
      return lines({c(151), c(152), "", c(153), c(154), "", c(155), c(156), c(157), "", "", c(158)});
    case 73:
      return lines({c(159), "", c(160), "", c(161), "", c(162), "", c(163), "", "", c(164)});
    case 74: return lines({"- " + c(165), "", "- " + c(166), "", "- " + c(167)});
    case 75: return lines({"- " + c(168), "", "- " + c(169), "", "- " + c(170)});
    // Serves topic 79; infoTopicDesc turns away other numbers before it calls this.
    default:
      return lines({titleLine(), "", programText(13), programText(14), "",
                    "Website:" + programText(11), "Email: " + programText(10), "", c(136)});
  }
}

}  // namespace

int createFittedLabel(int window, int label, int x, int y, int width, int height,
                      const std::string& text, int font, int textFlags, int mode) {
  int w = 0, h = 0;
  // Mode 1 passes the width as the limit for wrapping, the other modes pass 0 to measure without
  // one.
  plat::measureText(window, font, text, mode == 1 ? width : 0, w, h);
  if (mode == 1 && h > 0) height = h;
  if (mode != 1 && w > 0) width = w;
  placeControl(window, label, plat::CtlLabel, x, y, width, height, text,
               plat::CtlWrap | ((textFlags & 1) ? plat::CtlAlignCentre : plat::CtlAlignLeft));
  // The label must use the font the text was measured with, or the fitted size would not match.
  if (font) plat::setControlFont(window, label, font);
  return mode == 1 ? height : width;
}

void showTextWindow(const TextWindowDesc& content) {
  const int parent = content.parentWindow;
  // Each parent has its own window id, so the main and the display window do not share one text
  // window.
  const int window = parent == DisplayWindow ? TextWindowOfDisplay : TextWindowOfMain;
  // From here on, each way out has to enable the parent again, including the failed creation
  // below.
  if (parent && plat::windowExists(parent)) plat::enableWindow(parent, 0);
  const int style =
      plat::WinTitled | plat::WinDialogFrame | (content.resizable ? plat::WinResizable : 0);
  const plat::WindowDesc desc{window, style, INT32_MIN, INT32_MIN, content.textWidth + 20,
                              content.textHeight + 63, content.title, parent};
  if (!plat::createWindow(desc)) {
    if (parent) plat::enableWindow(parent, 1);
    return;
  }
  // Set only after the window was created, because the failure path returns without calling
  // endTrayQuiet.
  infoDialogOpen = 1;
  plat::setDialogFrame(window);
  const int labelHeight = createFittedLabel(window, BodyLabel, 10, 10, content.textWidth,
                                            content.textHeight, content.body, content.font,
                                            content.textFlags, 1);
  // A measured height of 200 puts the button at 10 + 200 + 20 = 230 and makes the window 230 + 23
  // + 10 = 263 high. That is the height plus 63, the same sum the window was created with, so an
  // unmeasured text keeps the first size.
  int y = 10 + labelHeight + 20;
  addDialogButton(window, OkButton, (content.textWidth + 20 - 140) / 2, y, 140, 23, "OK");
  plat::setFocus(window, OkButton);
  y += 23 + 10;
  plat::resizeWindow(window, content.textWidth + 20, y);
  centreDialogVertically(window, y);
  if (content.resizable) {
    plat::setSizeLimits(window, content.textWidth + 20, labelHeight + 40, 0, 0);
    // Anchored after the resize above, so that fitting the window does not move or stretch the
    // controls.
    plat::anchorControl(window, BodyLabel,
                        plat::AnchorLeft | plat::AnchorTop | plat::AnchorRight | plat::AnchorBottom);
    plat::anchorControl(window, OkButton, plat::AnchorBottom);
  }
  // Escape is routed through the OK button, so the loop needs no key handling.
  plat::addShortcut(window, plat::KeyEscape, 0, OkButton);
  plat::showWindow(window, 1, 1);
  for (;;) {
    plat::Event ev{};
    waitDialogEvent(window, ev);
    if (ev.type == plat::EventClose || isButtonEvent(ev, OkButton)) break;
  }
  closeDialogWindow(window);
  if (parent) plat::enableWindow(parent, 1);
  endTrayQuiet(infoDialogOpen);
}

int infoTopicDesc(int command, TextWindowDesc& content) {
  int topic = command;
  int parent = MainWindow;
  // Display window commands lie 25 above those of the main window: 98 becomes topic 73, and 104
  // becomes 79.
  if ((command >= 97 && command <= 100) || command == 104) {
    topic = command - 25;
    parent = DisplayWindow;
  }
  // Returns before content is written, so an unknown command leaves the caller's description
  // unchanged.
  if (!((topic >= 72 && topic <= 75) || topic == 79)) return 0;
  // Defaults shared by the topics: resizable, left-aligned, 340 x 285. The cases below set the
  // title and change what differs.
  content = TextWindowDesc{parent, std::string(), 1, topicBody(topic), 340, 285, messageFont, 0};
  switch (topic) {
    case 72: content.title = helpTitle(21); break;
    case 73: content.title = helpTitle(23); break;
    case 74: content.title = helpTitle(24); content.textHeight = 150; break;
    case 75: content.title = helpTitle(25); content.textHeight = 195; break;
    default:
      // The About box is a smaller window of fixed size with centred text.
      content.resizable = 0;
      content.textWidth = 245;
      content.textHeight = 150;
      content.textFlags = 1;
      break;
  }
  return 1;
}

void showInfoTopic(int command) {
  TextWindowDesc content{};
  if (infoTopicDesc(command, content)) showTextWindow(content);
}

std::string agreementBody() {
  auto p = [](int i) { return programText(i); };
  std::string body = lines({titleLine(), p(13), p(14), "", "", p(27), p(28), p(29), "", p(30), "",
                            p(32) + ":"});
  // Clause i comes from program text 40 + i, so the first line is " 1. " and text 41, the last "
  // 8. " and text 48.
  for (int i = 1; i <= 8; ++i) body += " " + std::to_string(i) + ". " + p(40 + i) + crlf;
  // A single "-" marks this text as absent; its blank line is then left out too.
  if (p(49) != "-") body += lines({"", p(49)});
  body += lines({"", p(50), "", "", p(8), "", "Website:" + p(11), "Email: " + p(10)});
  return body;
}

int showAgreement(int firstRun, int caller) {
  // A recorded agreement ends the call before any window or flag is touched.
  if (firstRun && agreementRecorded(settingsLocation.agreementFile)) return 1;
  const int window = caller == DisplayWindow ? AgreementWindowOfDisplay : AgreementWindowOfMain;
  // NOTE: viewed from the tray menu the window is owned by the display window
  // of the same thread: a window owned by another thread's window would tie
  // the input of both threads together.
  const int parent = firstRun ? 0 : caller;
  const plat::WindowDesc desc{window,
                              plat::WinTitled | plat::WinResizable |
                                  (firstRun ? 0 : plat::WinDialogFrame),
                              INT32_MIN, INT32_MIN, 360, 300, catalogText(122), parent};
  // Without a window nobody can agree, so the result equals a refusal.
  if (!plat::createWindow(desc)) return 0;
  agreementDialogOpen = 1;
  if (!firstRun) plat::setDialogFrame(window);

  placeControl(window, AgreementText, plat::CtlTextBox, 10, 10, 340, 230, agreementBody(),
               plat::CtlReadOnly | plat::CtlWrap | plat::CtlBorder);
  // Top of the next row, 255. A viewed agreement adds only the button row, 23 + 10, and ends up
  // 288 high; the first start also adds the measured question and a gap of 10.
  int y = 10 + 230 + 15;
  if (firstRun) {
    y += createFittedLabel(window, AgreementLabel, 10, y, 340, 40, catalogText(123) + ":",
                           messageFont, 0, 1) +
         10;
    addDialogButton(window, AgreeButton, 25, y, 140, 23, catalogText(124));
    addDialogButton(window, DeclineButton, 195, y, 140, 23, catalogText(125));
    plat::setFocus(window, AgreeButton);
  } else {
    addDialogButton(window, AgreementOk, 110, y, 140, 23, "OK");
    plat::setFocus(window, AgreementOk);
  }
  y += 23 + 10;
  plat::resizeWindow(window, 360, y);
  centreDialogVertically(window, y);
  // The fitted size is also the smallest one, so the text box cannot shrink until the buttons run
  // into it.
  plat::setSizeLimits(window, 360, y, 0, 0);
  plat::anchorControl(window, AgreementText,
                      plat::AnchorLeft | plat::AnchorTop | plat::AnchorRight | plat::AnchorBottom);
  // Only the buttons of the current mode were created, hence the test for each id.
  for (int button : {AgreeButton, DeclineButton, AgreementOk})
    if (plat::controlExists(window, button)) plat::anchorControl(window, button, plat::AnchorBottom);
  // Escape declines at the first start and closes the view like OK.
  plat::addShortcut(window, plat::KeyEscape, 0, firstRun ? DeclineButton : AgreementOk);
  plat::showWindow(window, 1, 1);

  // Kept when the loop ends through AgreementOk or the close box.
  int result = -1;
  for (;;) {
    plat::Event ev{};
    waitDialogEvent(window, ev);
    if (ev.type == plat::EventClose || isButtonEvent(ev, AgreementOk)) break;
    if (firstRun && isButtonEvent(ev, AgreeButton)) {
      // A file that cannot be written only means the question comes again
      // at the next start.
      writeAgreementFile(settingsLocation.agreementFile);
      result = 2;
      break;
    }
    if (firstRun && isButtonEvent(ev, DeclineButton)) {
      result = 0;
      break;
    }
  }
  closeDialogWindow(window);
  endTrayQuiet(agreementDialogOpen);
  return result;
}
