// Windows, controls, menus, keyboard shortcuts and the event loop.
// Every object is named by a small number that the program chooses. A window
// belongs to the thread that created it; its events come out of that thread's
// waitEvent only. Any thread may change any window or control.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct Rect {
  int left, top, right, bottom;
};

// Window styles (combinable).
enum WindowStyle {
  WinTitled = 0x1,      // title bar with system menu and close box
  WinResizable = 0x2,   // sizing border
  WinBorderless = 0x4,  // popup without frame
  WinTool = 0x8,        // tool window: small title, no taskbar button
  WinLayered = 0x10,    // per-pixel or constant-alpha layered window
  WinClickThrough = 0x20,
  WinNoTaskbar = 0x40,
  WinDialogFrame = 0x80,  // dialog frame, no icon in the title bar
};

struct WindowDesc {
  int id;
  int style;
  int x, y, width, height;  // client area; x = y = INT32_MIN centres on the screen
  std::string title;
  int owner;  // window number or 0
};

int createWindow(const WindowDesc& desc);
void destroyWindow(int window);
int windowExists(int window);
void showWindow(int window, int show, int activate);
// Shows (grow from the centre) or hides (shrink to the centre) with an animation.
void animateWindow(int window, int show, int ms);
void activateWindow(int window);
// Number of the program's window in the foreground, or 0.
int foregroundWindow();
void enableWindow(int window, int on);
void setWindowTitle(int window, const std::string& title);
// Outer rectangle in screen coordinates; returns 0 if the window does not exist.
int windowRect(int window, Rect& r);
void moveWindow(int window, int x, int y);
void resizeWindow(int window, int width, int height);
void setSizeLimits(int window, int minWidth, int minHeight, int maxWidth, int maxHeight);
void setTopmost(int window, int on);
void flashWindow(int window, int invert);
void setLayered(int window, int on);
void setLayeredAlpha(int window, int alpha);
// Removes the title bar's icon and gives the window a dialog frame.
void setDialogFrame(int window);
void setWindowColour(int window, uint32_t colour);
// Hands a left-button press to the system as a press on a title bar: the
// window follows the mouse until the button is released; returns after that.
void beginSystemDrag(int window);
// Starts the system's keyboard move of the window (arrow keys, Return ends it).
void beginKeyboardMove(int window);
// 1 while the window is shown.
int windowVisible(int window);
// Redraws the window and all its controls at once.
void repaintWindow(int window);

// Desktop geometry.
void screenSize(int& width, int& height);
Rect workArea();
int screenDpiY();
void cursorPos(int& x, int& y);
void showCursor(int on);
// Confines the pointer to r; with r null frees it.
void clipCursor(const Rect* r);
// The rectangle the pointer is confined to now (the whole screen when free).
void cursorClipRect(Rect& r);
// Screen position of the window's client-area origin; 0 if no such window.
int clientOrigin(int window, int& x, int& y);
// The system's colour of button faces and dialog backgrounds, 0x00BBGGRR.
uint32_t buttonFaceColour();

// Controls.
//  - A user's edit of an entry raises EventControl/ControlChanged; texts that
//    the program sets with setControlText never do.
//  - Focus changes, by the user or by setFocus, raise ControlBlur on the entry
//    that loses the focus and then ControlFocus on the entry that gets it
//    (entries only; other controls take the focus silently).
//  - A toggle button flips its state when clicked, then raises ControlClicked;
//    buttons, check boxes and options raise ControlClicked.
//  - CtlDigitEntry accepts only the digits 0-9 from the user; maxLength limits
//    what the user can type, not what the program sets.
enum ControlKind {
  CtlLabel = 1, CtlEntry, CtlDigitEntry, CtlButton, CtlToggleButton, CtlOption, CtlCheckBox,
  CtlDropDown, CtlSpin, CtlSlider, CtlTabs, CtlImageButton, CtlImageToggle, CtlFrame,
  CtlTextBox, CtlImage,
  CtlList,  // a list of lines with one selectable line; state is its index, -1 none
};
enum ControlFlags {
  CtlAlignLeft = 0x1, CtlAlignCentre = 0x2, CtlAlignRight = 0x4, CtlClickable = 0x8,
  CtlReadOnly = 0x10, CtlWrap = 0x20, CtlBorder = 0x40,
};
struct ControlDesc {
  int window;
  int id;
  int kind;
  int x, y, width, height;
  std::string text;
  int flags;
  int maxLength;            // entries: characters, 0 no limit
  int minValue, maxValue;   // spin fields and sliders
  int tabs, page;           // control placed on page `page` of tab control `tabs` (0: none)
};
int createControl(const ControlDesc& desc);
int controlExists(int window, int control);
void setControlText(int window, int control, const std::string& text);
std::string controlText(int window, int control);
// State: check/option/toggle 0/1, spin/slider value, drop-down/tab index.
void setControlState(int window, int control, int state);
int controlState(int window, int control);
void enableControl(int window, int control, int on);
void showControl(int window, int control, int on);
void setControlBounds(int window, int control, int x, int y, int width, int height);
// Width and height of a control; returns 0 (and 0 x 0) for a missing control.
int controlSize(int window, int control, int& width, int& height);
void setFocus(int window, int control);
int focusedControl(int window);
void setTooltip(int window, int control, const std::string& text);
void setCueText(int window, int control, const std::string& text);
void selectText(int window, int control, int start, int end);
void addListItem(int window, int control, const std::string& text);
void clearList(int window, int control);
int listCount(int window, int control);
std::string listItemText(int window, int control, int index);
void setDropDownWidth(int window, int control, int width);
void setControlImage(int window, int control, int image);
// Shows an image handle of image.h (not a number given with nameImage) on an
// image control or image button, with its pixels as they are at this call;
// set it again after drawing into the image. 0 takes it off.
void setControlPicture(int window, int control, int image);
void setControlFont(int window, int control, int font);
enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
void anchorControl(int window, int control, int anchors);
void clearAnchors(int window);

// Text measured with a font on the window's surface (wrapWidth 0: one line;
// font 0: the window's default font).
void measureText(int window, int font, const std::string& text, int wrapWidth, int& width,
                 int& height);
// System metrics the layout arithmetic needs.
int edgeWidth();
int scrollBarWidth();

// Menus. Entry kinds and states.
enum { MenuText = 0, MenuSeparator = 1, MenuEnabled = 0, MenuGreyed = 1 };
int createMenu(int menu, int popup);
void appendMenuEntry(int menu, int id, int kind, const std::string& text, int state);
void appendSubmenu(int menu, int submenu, const std::string& title);
void removeMenuEntry(int menu, int id);
void updateMenuEntry(int menu, int id, const std::string& text, int state);
void checkMenuEntry(int menu, int id, int on);
void attachMenuBar(int window, int menu);
int menuBarHeight(int window);
// Pops a menu up for the owner window at screen point (x, y); the chosen
// entry arrives as an EventMenu in the owner's thread.
void popupMenu(int menu, int owner, int x, int y);

// Keyboard shortcuts deliver EventMenu with the given id.
enum Modifier { ModCtrl = 1, ModAlt = 2, ModShift = 4 };
enum Key {
  KeyReturn = 0x0D, KeyEscape = 0x1B, KeySpace = 0x20, KeyTab = 0x09, KeyF1 = 0x70,
  KeyContextMenu = 0x5D,  // letters and digits use their upper-case ASCII code
};
void addShortcut(int window, int key, int modifiers, int id);
void removeShortcuts(int window);

// Events. Mouse events carry client coordinates in x, y. EventWheel carries
// the signed wheel delta (120 a notch) in detail. EventOtherActivated tells a
// window that it lost the activation to another window (of this program or
// not). EventTimer carries the timer id in control. EventMouseMove comes only
// while the left button is held down (drags); EventLeftUp when it is released.
enum EventType {
  EventTimeout = 0, EventMenu, EventControl, EventClose, EventOtherActivated, EventLeftDown,
  EventLeftDouble, EventRightDown, EventMiddleDown, EventWheel, EventTimer, EventTray,
  EventCustom, EventDisplayChanged, EventTaskbarCreated, EventDragEnded, EventMouseMove,
  EventLeftUp,
};
enum ControlEvent { ControlChanged = 1, ControlFocus, ControlBlur, ControlClicked };
enum TrayEvent { TrayLeftDown = 1, TrayLeftDouble, TrayRightDown, TrayMiddleDown, TrayRightDouble };
struct Event {
  int type;
  int window;
  int control;  // control id, menu id, timer id or tray icon id
  int detail;   // ControlEvent, TrayEvent, wheel delta, custom event number
  int value;
  int x, y;
  uint64_t time;  // tick count (tickCount) when the user or the system caused it
};
// Waits for the next event of the calling thread's windows, at most ms (ms < 0:
// without time-out). Returns 0 with type EventTimeout when the time ran out.
int waitEvent(Event& ev, int ms);
// Posts a custom event; it always arrives in the main thread's waitEvent.
void postMainEvent(int number, int control, int value);
void startWindowTimer(int window, int timer, int ms);
void stopWindowTimer(int window, int timer);

}  // namespace plat
