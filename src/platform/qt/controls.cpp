// Controls on Qt: one widget kind per control kind, children of their
// window's client area (or of a tab page), their user signals as events,
// focus changes, option groups and anchoring. GUI thread only inside.
//
// The controls of a window that has never been shown are records only: the
// program builds its settings window at start and may never open it, and
// its few hundred widgets cost memory the whole time. Until the window's
// first show (or a call that reads a widget) the calls that change its
// controls are kept in order and replayed on the new widgets then; list
// lines, tab names, geometry and anchors are kept in the records, so that
// the calls that read those need no widget.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QTabWidget>
#include <QAbstractItemView>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui.h"
#include "platform/image.h"
#include "platform/qt/internal.h"

namespace {

struct ControlRecord {
  QWidget* w = nullptr;  // null while the window's widgets are not built
  int kind = 0;
  int flags = 0;
  int tabs = 0, page = 0;
  int anchors = 0;
  QRect bounds;  // geometry while there is no widget
  QRect base;    // geometry when anchored
  int baseWidth = 0, baseHeight = 0;
  int maxLength = 0;
  // While there is no widget: the lines of a drop-down or list, the names
  // of a tab control's pages and how many pages it has.
  std::vector<QString> items;
  int pages = 0;
};

std::map<int, std::map<int, ControlRecord>> controlSets;  // window -> id -> control

// The texts of the entry fields that have widgets, kept by the GUI thread as
// they change, so that reading one needs no trip to the GUI thread (a
// running countdown reads two every second).
std::mutex entryTextsMutex;
std::map<std::pair<int, int>, std::string> entryTexts;  // (window, id) -> text

void noteEntryText(int window, int id, const QString& text) {
  std::lock_guard<std::mutex> g(entryTextsMutex);
  entryTexts[{window, id}] = text.toStdString();
}

// The kept text of a built entry field; 0 when the control is none.
int keptEntryText(int window, int id, std::string& text) {
  std::lock_guard<std::mutex> g(entryTextsMutex);
  auto it = entryTexts.find({window, id});
  if (it == entryTexts.end()) return 0;
  text = it->second;
  return 1;
}
// The windows whose widgets are not built yet: the calls made on their
// controls, in order, to run on the widgets when they are built.
std::map<int, std::vector<std::function<void()>>> unbuilt;
// Set while the program changes a control, so that its signal raises no event.
int programChange = 0;

ControlRecord* findControl(int window, int control) {
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return nullptr;
  auto it = set->second.find(control);
  return it == set->second.end() ? nullptr : &it->second;
}

// Runs fn with the control's record on the GUI thread; nothing when it does
// not exist. The record may have no widget yet.
template <typename F>
void withRecord(int window, int control, F fn) {
  qtb::onGui([&] {
    ControlRecord* rec = findControl(window, control);
    if (rec) {
      ++programChange;
      fn(*rec);
      --programChange;
    }
  });
}

// Runs fn with the control's record and its widget, built first if need be.
template <typename F>
void withControl(int window, int control, F fn) {
  qtb::onGui([&] {
    qtb::buildControls(window);
    ControlRecord* rec = findControl(window, control);
    if (rec) {
      ++programChange;
      fn(*rec);
      --programChange;
    }
  });
}

// Changes the control's widget now, or keeps the change for when the
// widget is built (GUI thread); fn is kept by value, so it holds copies.
template <typename F>
void runOrKeep(int window, int control, ControlRecord& rec, F fn) {
  auto pending = unbuilt.find(window);
  if (pending != unbuilt.end()) {
    pending->second.push_back([window, control, fn] {
      if (ControlRecord* r = findControl(window, control)) fn(*r);
    });
    return;
  }
  ++programChange;
  fn(rec);
  --programChange;
}

// Changes the control's widget, now or once it is built; nothing when the
// control does not exist.
template <typename F>
void changeControl(int window, int control, F fn) {
  qtb::onGui([&] {
    if (ControlRecord* rec = findControl(window, control)) runOrKeep(window, control, *rec, fn);
  });
}

QRect boundsOf(const ControlRecord& c) { return c.w ? c.w->geometry() : c.bounds; }

void setBounds(ControlRecord& c, const QRect& r) {
  if (c.w) c.w->setGeometry(r);
  // As QWidget::setGeometry takes it: no negative size.
  else c.bounds = QRect(r.topLeft(), r.size().expandedTo(QSize(0, 0)));
}

void controlEvent(int window, int control, int detail) {
  if (!programChange) qtb::queueWindowEvent(window, plat::EventControl, control, detail);
}

int isEntry(int kind) {
  return kind == plat::CtlEntry || kind == plat::CtlDigitEntry || kind == plat::CtlSpin;
}

// A label or image that reports clicks when the program asks for them.
class ClickLabel : public QLabel {
 public:
  ClickLabel(QWidget* parent, int windowNumber, int controlNumber, int clicks)
      : QLabel(parent), number(windowNumber), id(controlNumber), clickable(clicks) {
    if (!clickable) setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  int number, id, clickable;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (clickable && e->button() == Qt::LeftButton) controlEvent(number, id, plat::ControlClicked);
  }
};

// Narrows a spin field's arrows so that its entry keeps room for the digits
// of its range (two at least), as the Windows backend does; the arrows keep
// 8 pixels. Fusion's arrows take 14, which leaves a 35-pixel field room for
// two digits only.
// NOTE: only Fusion draws the arrows where this style puts them; others draw
// them at their own places, which would then cover the text.
class SpinFieldStyle : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    QRect r = QProxyStyle::subControlRect(control, option, part, widget);
    const auto* spin = qobject_cast<const QSpinBox*>(widget);
    if (control != CC_SpinBox || !spin || option->direction != Qt::LeftToRight) return r;
    const QRect up = QProxyStyle::subControlRect(CC_SpinBox, option, SC_SpinBoxUp, widget);
    const QRect entry = QProxyStyle::subControlRect(CC_SpinBox, option, SC_SpinBoxEditField, widget);
    // The entry reaches the arrows, which move right by what it lacks.
    const int room = up.left() - entry.left();
    const int shift = std::clamp(neededWidth(spin) - room, 0, std::max(0, up.width() - 8));
    if (part == SC_SpinBoxUp || part == SC_SpinBoxDown) r.setLeft(r.left() + shift);
    else if (part == SC_SpinBoxEditField) r.setRight(up.left() + shift - 1);
    return r;
  }

 private:
  // The entry's width for the widest number of the range, with the entry's
  // own margins (2 pixels a side) and the caret's pixel.
  static int neededWidth(const QSpinBox* spin) {
    const QString low = QString::number(spin->minimum()), high = QString::number(spin->maximum());
    QString widest(std::max<qsizetype>(2, std::max(low.size(), high.size())), QLatin1Char('0'));
    if (spin->minimum() < 0) widest[0] = QLatin1Char('-');
    return spin->fontMetrics().horizontalAdvance(widest) + 2 * 2 + 1;
  }
};

// The style of spin fields, or null to keep the application's.
QStyle* spinFieldStyle() {
  static QStyle* style =
      QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
          ? new SpinFieldStyle
          : nullptr;
  return style;
}

// The rectangle of the options' enclosing frame (the smallest frame control
// around it), or an empty one.
QRect enclosingFrame(const std::map<int, ControlRecord>& set, const ControlRecord& c) {
  QRect best;
  for (const auto& [id, f] : set) {
    if (f.kind != plat::CtlFrame || f.tabs != c.tabs || f.page != c.page) continue;
    const QRect r = boundsOf(f);
    if (!r.contains(boundsOf(c))) continue;
    if (best.isNull() || r.width() * r.height() < best.width() * best.height()) best = r;
  }
  return best;
}

// Checks one option and clears the other options of its group (same page, same frame).
void checkOption(int window, int option) {
  auto& set = controlSets[window];
  auto self = set.find(option);
  if (self == set.end()) return;
  const QRect frame = enclosingFrame(set, self->second);
  ++programChange;
  for (auto& [id, o] : set) {
    if (o.kind != plat::CtlOption || o.tabs != self->second.tabs || o.page != self->second.page)
      continue;
    if (id != option && enclosingFrame(set, o) != frame) continue;
    static_cast<QRadioButton*>(o.w)->setChecked(id == option);
  }
  --programChange;
}

// The page widget of a tab control, made when the page is not there yet.
QWidget* pageWidget(int window, int tabs, int page) {
  ControlRecord* t = findControl(window, tabs);
  if (!t || t->kind != plat::CtlTabs) return nullptr;
  auto* tw = static_cast<QTabWidget*>(t->w);
  ++programChange;
  while (tw->count() <= page) tw->addTab(new QWidget, QString());
  --programChange;
  return tw->widget(page);
}

// The validator that keeps what the user types within the control's rules:
// digits only for digit entries, at most maxLength characters.
// NOTE: QLineEdit's own maxLength would also cut the texts the program sets;
// a validator applies to typing only.
// (A validator of its own rather than a regular expression: the expression
// engine would be loaded for this alone.)
class EntryLimit : public QValidator {
 public:
  EntryLimit(int digits, int maxLength, QObject* parent)
      : QValidator(parent), digits_(digits), maxLength_(maxLength) {}
  State validate(QString& input, int&) const override {
    int characters = 0;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input[i];
      if (c.isLowSurrogate() && i > 0 && input[i - 1].isHighSurrogate()) continue;
      if (digits_ ? (c < QLatin1Char('0') || c > QLatin1Char('9')) : c == QLatin1Char('\n'))
        return Invalid;
      ++characters;
    }
    return maxLength_ > 0 && characters > maxLength_ ? Invalid : Acceptable;
  }

 private:
  int digits_, maxLength_;
};

void limitEntry(QLineEdit* e, int digits, int maxLength) {
  e->setValidator(new EntryLimit(digits, maxLength, e));
}

// A label's text as Windows shows it: "&&" is one "&", a single "&" only
// marks the next letter (underlined there) and is not shown.
QString shownLabelText(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
      ++i;
      if (text[i] != QLatin1Char('&')) {
        out += text[i];
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

Qt::Alignment alignmentOf(int flags) {
  if (flags & plat::CtlAlignCentre) return Qt::AlignHCenter;
  if (flags & plat::CtlAlignRight) return Qt::AlignRight;
  return Qt::AlignLeft;
}

QWidget* buildWidget(const plat::ControlDesc& d, QWidget* parent) {
  const int window = d.window, id = d.id;
  const QString text = QString::fromStdString(d.text);
  switch (d.kind) {
    case plat::CtlLabel:
    case plat::CtlImage: {
      auto* l = new ClickLabel(parent, window, id, d.flags & plat::CtlClickable);
      if (d.kind == plat::CtlLabel) {
        l->setText(shownLabelText(text));
        l->setProperty("programText", text);
      }
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(d.flags & plat::CtlWrap);
      // One line of text sits in the middle of the label's height.
      l->setAlignment(d.kind == plat::CtlImage ? Qt::AlignCenter
                      : alignmentOf(d.flags) | ((d.flags & plat::CtlWrap) ? Qt::AlignTop : Qt::AlignVCenter));
      if (d.flags & plat::CtlBorder) l->setFrameStyle(QFrame::Box | QFrame::Plain);
      return l;
    }
    case plat::CtlEntry:
    case plat::CtlDigitEntry: {
      auto* e = new QLineEdit(text, parent);
      e->setAlignment(alignmentOf(d.flags));
      e->setReadOnly(d.flags & plat::CtlReadOnly);
      limitEntry(e, d.kind == plat::CtlDigitEntry, d.maxLength);
      QObject::connect(e, &QLineEdit::textEdited, e,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      noteEntryText(window, id, e->text());
      QObject::connect(e, &QLineEdit::textChanged, e,
                       [window, id](const QString& t) { noteEntryText(window, id, t); });
      return e;
    }
    case plat::CtlSpin: {
      auto* s = new QSpinBox(parent);
      if (QStyle* style = spinFieldStyle()) s->setStyle(style);
      s->setRange(d.minValue, d.maxValue);
      s->setValue(text.toInt());
      s->setAlignment(alignmentOf(d.flags));
      s->setReadOnly(d.flags & plat::CtlReadOnly);
      QObject::connect(s, &QSpinBox::textChanged, s,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return s;
    }
    case plat::CtlTextBox: {
      auto* t = new QPlainTextEdit(text, parent);
      t->setReadOnly(d.flags & plat::CtlReadOnly);
      QObject::connect(t, &QPlainTextEdit::textChanged, t,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return t;
    }
    case plat::CtlButton:
    case plat::CtlToggleButton:
    case plat::CtlImageButton:
    case plat::CtlImageToggle: {
      auto* b = new QPushButton(text, parent);
      b->setCheckable(d.kind == plat::CtlToggleButton || d.kind == plat::CtlImageToggle);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, b,
                       [window, id] { controlEvent(window, id, plat::ControlClicked); });
      return b;
    }
    case plat::CtlOption: {
      // The backend checks the options of a group itself (checkOption): the
      // program does not create a group's options one after the other.
      auto* r = new QRadioButton(text, parent);
      r->setAutoExclusive(false);
      QObject::connect(r, &QRadioButton::clicked, r, [window, id] {
        checkOption(window, id);
        controlEvent(window, id, plat::ControlClicked);
      });
      return r;
    }
    case plat::CtlCheckBox: {
      auto* c = new QCheckBox(text, parent);
      QObject::connect(c, &QCheckBox::clicked, c,
                       [window, id] { controlEvent(window, id, plat::ControlClicked); });
      return c;
    }
    case plat::CtlDropDown: {
      auto* c = new QComboBox(parent);
      QObject::connect(c, &QComboBox::activated, c,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return c;
    }
    case plat::CtlList: {
      auto* l = new QListWidget(parent);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      // A user's pick raises a change; the program's setControlState does not.
      QObject::connect(l, &QListWidget::itemClicked, l,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return l;
    }
    case plat::CtlSlider: {
      auto* s = new QSlider(Qt::Horizontal, parent);
      s->setRange(d.minValue, d.maxValue);
      s->setValue(d.minValue);
      QObject::connect(s, &QSlider::valueChanged, s,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return s;
    }
    case plat::CtlTabs: {
      // The pages are named with addListItem.
      auto* t = new QTabWidget(parent);
      QObject::connect(t, &QTabWidget::currentChanged, t,
                       [window, id] { controlEvent(window, id, plat::ControlChanged); });
      return t;
    }
    case plat::CtlFrame: {
      QFrame* f;
      if (!text.isEmpty()) {
        f = nullptr;
        auto* g = new QGroupBox(text, parent);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        return g;
      }
      f = new QFrame(parent);
      f->setFrameStyle((d.flags & plat::CtlBorder) ? (QFrame::Box | QFrame::Plain)
                                                   : (QFrame::Box | QFrame::Sunken));
      f->setAttribute(Qt::WA_TransparentForMouseEvents);
      return f;
    }
    default: return nullptr;
  }
}

// The widget of a control, placed and shown (GUI thread).
QWidget* makeControl(const plat::ControlDesc& desc, QWidget* parent, const QRect& bounds) {
  ++programChange;
  QWidget* w = buildWidget(desc, parent);
  --programChange;
  if (!w) return nullptr;
  w->setFont(qtb::defaultFont());
  w->setGeometry(bounds);
  if (desc.kind == plat::CtlFrame) w->lower();
  w->show();
  return w;
}

// Focus changes of entries become ControlBlur on the one that lost the focus,
// then ControlFocus on the one that got it.
void watchFocus() {
  static int watching = 0;
  if (watching) return;
  watching = 1;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
    int window = 0;
    const int lost = qtb::controlNumberOf(old, window);
    if (lost) {
      ControlRecord* rec = findControl(window, lost);
      if (rec && isEntry(rec->kind)) qtb::queueWindowEvent(window, plat::EventControl, lost, plat::ControlBlur);
    }
    const int got = qtb::controlNumberOf(now, window);
    if (got) {
      ControlRecord* rec = findControl(window, got);
      if (rec && isEntry(rec->kind)) qtb::queueWindowEvent(window, plat::EventControl, got, plat::ControlFocus);
    }
  });
}

}  // namespace

namespace qtb {

void forgetControls(int window) {
  controlSets.erase(window);
  unbuilt.erase(window);
  std::lock_guard<std::mutex> g(entryTextsMutex);
  entryTexts.erase(entryTexts.lower_bound({window, INT_MIN}),
                   entryTexts.lower_bound({window + 1, INT_MIN}));
}

void deferControls(int window) { unbuilt[window]; }

void buildControls(int window) {
  auto pending = unbuilt.find(window);
  if (pending == unbuilt.end()) return;
  const std::vector<std::function<void()>> calls = std::move(pending->second);
  unbuilt.erase(pending);
  ++programChange;
  for (const auto& call : calls) call();
  --programChange;
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return;
  for (auto& [id, c] : set->second) std::vector<QString>().swap(c.items);
}

int controlNumberOf(QWidget* w, int& window) {
  window = windowNumberOf(w);
  if (!window) return 0;
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return 0;
  for (; w; w = w->parentWidget())
    for (const auto& [id, c] : set->second)
      if (c.w == w) return id;
  return 0;
}

void applyAnchors(int window, int width, int height) {
  auto set = controlSets.find(window);
  if (set == controlSets.end()) return;
  for (auto& [id, c] : set->second) {
    if (!c.anchors) continue;
    const int dx = width - c.baseWidth, dy = height - c.baseHeight;
    QRect r = c.base;
    if ((c.anchors & plat::AnchorRight) && (c.anchors & plat::AnchorLeft)) r.setRight(r.right() + dx);
    else if (c.anchors & plat::AnchorRight) r.translate(dx, 0);
    if ((c.anchors & plat::AnchorBottom) && (c.anchors & plat::AnchorTop)) r.setBottom(r.bottom() + dy);
    else if (c.anchors & plat::AnchorBottom) r.translate(0, dy);
    setBounds(c, r);
  }
}

}  // namespace qtb

namespace plat {

int createControl(const ControlDesc& desc) {
  int ok = 0;
  qtb::onGui([&] {
    const int window = desc.window;
    QWidget* client = qtb::clientWidget(window);
    if (!client) return;
    auto pending = unbuilt.find(window);
    QWidget* parent = client;
    if (pending == unbuilt.end()) {
      if (desc.tabs) parent = pageWidget(window, desc.tabs, desc.page);
      if (!parent) return;
    } else if (desc.tabs) {
      // The page is there from now on, as pageWidget would make it.
      ControlRecord* t = findControl(window, desc.tabs);
      if (!t || t->kind != CtlTabs || desc.page < 0) return;
      t->pages = std::max(t->pages, desc.page + 1);
      pending->second.push_back(
          [window, tabs = desc.tabs, page = desc.page] { pageWidget(window, tabs, page); });
    }
    if (findControl(window, desc.id) || desc.kind < CtlLabel || desc.kind > CtlList) return;
    watchFocus();
    ControlRecord rec;
    rec.kind = desc.kind;
    rec.flags = desc.flags;
    rec.tabs = desc.tabs;
    rec.page = desc.page;
    rec.maxLength = desc.maxLength;
    if (pending != unbuilt.end()) {
      setBounds(rec, QRect(desc.x, desc.y, desc.width, desc.height));
      controlSets[window][desc.id] = rec;
      // Built in the order of creation, where the calls between them were
      // made: the same stacking and Tab order as at once.
      pending->second.push_back([desc] {
        ControlRecord* c = findControl(desc.window, desc.id);
        QWidget* at = desc.tabs ? pageWidget(desc.window, desc.tabs, desc.page)
                                : qtb::clientWidget(desc.window);
        if (c && at) c->w = makeControl(desc, at, c->bounds);
      });
      ok = 1;
      return;
    }
    rec.w = makeControl(desc, parent, QRect(desc.x, desc.y, desc.width, desc.height));
    if (!rec.w) return;
    controlSets[window][desc.id] = rec;
    ok = 1;
  });
  return ok;
}

int controlExists(int window, int control) {
  int yes = 0;
  withRecord(window, control, [&](ControlRecord&) { yes = 1; });
  return yes;
}

void setControlText(int window, int control, const std::string& text) {
  // A running countdown writes the minutes field every second, mostly with
  // the text it has: an entry that shows the text already is left as it is,
  // without a trip to the GUI thread (and its caret stays where it was).
  std::string shown;
  if (keptEntryText(window, control, shown) && shown == text) return;
  const QString t = QString::fromStdString(text);
  changeControl(window, control, [t](ControlRecord& c) {
    switch (c.kind) {
      case CtlLabel:
        static_cast<QLabel*>(c.w)->setText(shownLabelText(t));
        c.w->setProperty("programText", t);
        break;
      case CtlEntry:
      case CtlDigitEntry: static_cast<QLineEdit*>(c.w)->setText(t); break;
      case CtlSpin: static_cast<QSpinBox*>(c.w)->setValue(t.toInt()); break;
      case CtlTextBox: static_cast<QPlainTextEdit*>(c.w)->setPlainText(t); break;
      case CtlButton:
      case CtlToggleButton:
      case CtlImageButton:
      case CtlImageToggle:
      case CtlOption:
      case CtlCheckBox: static_cast<QAbstractButton*>(c.w)->setText(t); break;
      case CtlFrame:
        if (auto* g = qobject_cast<QGroupBox*>(c.w)) g->setTitle(t);
        break;
      default: break;
    }
  });
}

std::string controlText(int window, int control) {
  std::string kept;
  if (keptEntryText(window, control, kept)) return kept;
  QString t;
  withControl(window, control, [&](ControlRecord& c) {
    switch (c.kind) {
      case CtlLabel: t = c.w->property("programText").toString(); break;
      case CtlEntry:
      case CtlDigitEntry: t = static_cast<QLineEdit*>(c.w)->text(); break;
      case CtlSpin: t = static_cast<QSpinBox*>(c.w)->text(); break;
      case CtlTextBox: t = static_cast<QPlainTextEdit*>(c.w)->toPlainText(); break;
      case CtlButton:
      case CtlToggleButton:
      case CtlImageButton:
      case CtlImageToggle:
      case CtlOption:
      case CtlCheckBox: t = static_cast<QAbstractButton*>(c.w)->text(); break;
      case CtlDropDown: t = static_cast<QComboBox*>(c.w)->currentText(); break;
      case CtlFrame:
        if (auto* g = qobject_cast<QGroupBox*>(c.w)) t = g->title();
        break;
      default: break;
    }
  });
  return t.toStdString();
}

void setControlState(int window, int control, int state) {
  changeControl(window, control, [state](ControlRecord& c) {
    switch (c.kind) {
      case CtlToggleButton:
      case CtlImageToggle:
      case CtlOption:
      case CtlCheckBox: static_cast<QAbstractButton*>(c.w)->setChecked(state != 0); break;
      case CtlSpin: static_cast<QSpinBox*>(c.w)->setValue(state); break;
      case CtlSlider: static_cast<QSlider*>(c.w)->setValue(state); break;
      case CtlDropDown: static_cast<QComboBox*>(c.w)->setCurrentIndex(state); break;
      case CtlTabs: static_cast<QTabWidget*>(c.w)->setCurrentIndex(state); break;
      case CtlList: {
        auto* l = static_cast<QListWidget*>(c.w);
        const QSignalBlocker quiet(l);
        if (state < 0 || state >= l->count()) l->setCurrentRow(-1), l->clearSelection();
        else l->setCurrentRow(state);
        break;
      }
      default: break;
    }
  });
}

int controlState(int window, int control) {
  int state = 0;
  withControl(window, control, [&](ControlRecord& c) {
    switch (c.kind) {
      case CtlToggleButton:
      case CtlImageToggle:
      case CtlOption:
      case CtlCheckBox: state = static_cast<QAbstractButton*>(c.w)->isChecked() ? 1 : 0; break;
      case CtlSpin: state = static_cast<QSpinBox*>(c.w)->value(); break;
      case CtlSlider: state = static_cast<QSlider*>(c.w)->value(); break;
      case CtlDropDown: state = static_cast<QComboBox*>(c.w)->currentIndex(); break;
      case CtlTabs: state = static_cast<QTabWidget*>(c.w)->currentIndex(); break;
      case CtlList: {
        auto* l = static_cast<QListWidget*>(c.w);
        state = l->selectedItems().isEmpty() ? -1 : l->currentRow();
        break;
      }
      default: break;
    }
  });
  return state;
}

void enableControl(int window, int control, int on) {
  changeControl(window, control, [on](ControlRecord& c) { c.w->setEnabled(on != 0); });
}

void showControl(int window, int control, int on) {
  changeControl(window, control, [on](ControlRecord& c) { c.w->setVisible(on != 0); });
}

void setControlBounds(int window, int control, int x, int y, int width, int height) {
  withRecord(window, control, [&](ControlRecord& c) {
    setBounds(c, QRect(x, y, width, height));
    if (c.anchors) {
      c.base = boundsOf(c);
      QWidget* client = qtb::clientWidget(window);
      c.baseWidth = client->width();
      c.baseHeight = client->height();
    }
  });
}

void setFocus(int window, int control) {
  changeControl(window, control, [](ControlRecord& c) { c.w->setFocus(Qt::OtherFocusReason); });
}

int focusedControl(int window) {
  int id = 0;
  qtb::onGui([&] {
    QWidget* top = qtb::topWidget(window);
    if (!top) return;
    qtb::buildControls(window);
    int owner = 0;
    id = qtb::controlNumberOf(top->focusWidget(), owner);
  });
  return id;
}

void setTooltip(int window, int control, const std::string& text) {
  const QString t = QString::fromStdString(text);
  changeControl(window, control, [t](ControlRecord& c) { c.w->setToolTip(t); });
}

void setCueText(int window, int control, const std::string& text) {
  const QString t = QString::fromStdString(text);
  changeControl(window, control, [t](ControlRecord& c) {
    if (auto* e = qobject_cast<QLineEdit*>(c.w)) e->setPlaceholderText(t);
  });
}

void selectText(int window, int control, int start, int end) {
  changeControl(window, control, [start, end](ControlRecord& c) {
    QLineEdit* e = qobject_cast<QLineEdit*>(c.w);
    if (!e) return;
    const int length = e->text().size();
    const int from = std::clamp(start, 0, length);
    const int to = end < 0 ? length : std::clamp(end, from, length);
    e->setSelection(from, to - from);
  });
}

void addListItem(int window, int control, const std::string& text) {
  const QString t = QString::fromStdString(text);
  auto add = [t](ControlRecord& c) {
    if (c.kind == CtlDropDown) {
      static_cast<QComboBox*>(c.w)->addItem(t);
    } else if (c.kind == CtlList) {
      static_cast<QListWidget*>(c.w)->addItem(t);
    } else if (c.kind == CtlTabs) {
      auto* tw = static_cast<QTabWidget*>(c.w);
      // A page that a control asked for before it was named is named now.
      int named = tw->property("named").toInt();
      if (named < tw->count()) tw->setTabText(named, t);
      else tw->addTab(new QWidget, t);
      tw->setProperty("named", named + 1);
    }
  };
  qtb::onGui([&] {
    ControlRecord* rec = findControl(window, control);
    if (!rec) return;
    if (!rec->w) {
      if (rec->kind == CtlTabs && static_cast<int>(rec->items.size()) >= rec->pages) ++rec->pages;
      if (rec->kind == CtlDropDown || rec->kind == CtlList || rec->kind == CtlTabs)
        rec->items.push_back(t);
    }
    runOrKeep(window, control, *rec, add);
  });
}

void clearList(int window, int control) {
  auto clear = [](ControlRecord& c) {
    if (c.kind == CtlDropDown) static_cast<QComboBox*>(c.w)->clear();
    else if (c.kind == CtlList) static_cast<QListWidget*>(c.w)->clear();
  };
  qtb::onGui([&] {
    ControlRecord* rec = findControl(window, control);
    if (!rec) return;
    if (!rec->w && (rec->kind == CtlDropDown || rec->kind == CtlList)) rec->items.clear();
    runOrKeep(window, control, *rec, clear);
  });
}

int listCount(int window, int control) {
  int n = 0;
  withRecord(window, control, [&](ControlRecord& c) {
    if (!c.w) n = c.kind == CtlTabs ? c.pages : static_cast<int>(c.items.size());
    else if (c.kind == CtlDropDown) n = static_cast<QComboBox*>(c.w)->count();
    else if (c.kind == CtlList) n = static_cast<QListWidget*>(c.w)->count();
    else if (c.kind == CtlTabs) n = static_cast<QTabWidget*>(c.w)->count();
  });
  return n;
}

std::string listItemText(int window, int control, int index) {
  QString t;
  withRecord(window, control, [&](ControlRecord& c) {
    // A tab page that no name reached yet has an empty one.
    if (!c.w) {
      if (index >= 0 && index < static_cast<int>(c.items.size())) t = c.items[index];
    } else if (c.kind == CtlDropDown) t = static_cast<QComboBox*>(c.w)->itemText(index);
    else if (c.kind == CtlList && index >= 0 && index < static_cast<QListWidget*>(c.w)->count())
      t = static_cast<QListWidget*>(c.w)->item(index)->text();
    else if (c.kind == CtlTabs) t = static_cast<QTabWidget*>(c.w)->tabText(index);
  });
  return t.toStdString();
}

void setDropDownWidth(int window, int control, int width) {
  changeControl(window, control, [width](ControlRecord& c) {
    if (c.kind == CtlDropDown) static_cast<QComboBox*>(c.w)->view()->setMinimumWidth(width);
  });
}

// Shows the picture of image handle `image` on a label or button as it is
// now: the copy is taken at the call, also for a widget built later.
static void showPicture(int window, int control, int image) {
  qtb::onGui([&] {
    ControlRecord* rec = findControl(window, control);
    if (!rec) return;
    const int k = rec->kind;
    if (k == CtlLabel || k == CtlImage) {
      const QPixmap p = image ? qtb::imagePixmap(image) : QPixmap();
      runOrKeep(window, control, *rec, [p](ControlRecord& c) {
        if (auto* l = qobject_cast<QLabel*>(c.w)) l->setPixmap(p);
      });
    } else if (k == CtlButton || k == CtlToggleButton || k == CtlImageButton || k == CtlImageToggle) {
      const QIcon icon = image ? qtb::imageIcon(image) : QIcon();
      const QSize size = image ? QSize(imageWidth(image), imageHeight(image)) : QSize();
      runOrKeep(window, control, *rec, [icon, size](ControlRecord& c) {
        auto* b = qobject_cast<QPushButton*>(c.w);
        if (!b) return;
        b->setIcon(icon);
        if (size.isValid()) b->setIconSize(size);
      });
    }
  });
}

void setControlImage(int window, int control, int image) {
  if (const int handle = namedImage(image)) showPicture(window, control, handle);
}

void setControlPicture(int window, int control, int image) { showPicture(window, control, image); }

int controlSize(int window, int control, int& width, int& height) {
  width = height = 0;
  int ok = 0;
  withRecord(window, control, [&](ControlRecord& c) {
    const QRect r = boundsOf(c);
    width = r.width();
    height = r.height();
    ok = 1;
  });
  return ok;
}

void setControlFont(int window, int control, int font) {
  qtb::onGui([&] {
    ControlRecord* rec = findControl(window, control);
    if (!rec) return;
    const QFont f = qtb::fontOf(font);
    runOrKeep(window, control, *rec, [f](ControlRecord& c) { c.w->setFont(f); });
  });
}

void anchorControl(int window, int control, int anchors) {
  withRecord(window, control, [&](ControlRecord& c) {
    c.anchors = anchors;
    c.base = boundsOf(c);
    QWidget* client = qtb::clientWidget(window);
    c.baseWidth = client->width();
    c.baseHeight = client->height();
  });
}

void clearAnchors(int window) {
  qtb::onGui([window] {
    auto set = controlSets.find(window);
    if (set == controlSets.end()) return;
    for (auto& [id, c] : set->second) c.anchors = 0;
  });
}

void measureText(int window, int font, const std::string& text, int wrapWidth, int& width,
                 int& height) {
  (void)window;
  qtb::onGui([&] {
    const QFontMetrics m(qtb::fontOf(font));
    const QString t = QString::fromStdString(text);
    if (wrapWidth > 0) {
      const QRect r = m.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, t);
      width = r.width();
      height = r.height();
    } else {
      width = m.horizontalAdvance(t);
      height = m.height();
    }
  });
}

// The width of a sunken edge, as Windows draws it.
int edgeWidth() { return 2; }

int scrollBarWidth() {
  int w = 17;
  qtb::onGui([&] { w = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); });
  return w;
}

}  // namespace plat
