#pragma once
// Windows and the message queue. A retained tree of our own windows with the message semantics
// the program's window procedures expect; top-level windows are backed by one OS window each
// (SDL2 on the desktop) or by nothing at all (the null host of headless and test runs).
// Message, style and flag numbers keep the platform's published values.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Saturated: a file's rectangle may span the whole int range.
    int32_t width() const { return span(left, right); }
    int32_t height() const { return span(top, bottom); }
    static int32_t span(int32_t from, int32_t to) {
        const int64_t d = int64_t(to) - from;
        return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : int32_t(d);
    }
    bool operator==(const Rect&) const = default;
};

struct WindowImpl;
using Handle = WindowImpl*;

struct Message {
    Handle window = nullptr;
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    Point pt;
};

// Message ids. WM_ENDSESSION (wParam 1) says the system ends the program (a terminal's
// interrupt, a hang-up or a termination signal): windows close without asking.
constexpr uint32_t WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                   WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                   WM_ENABLE = 0x000A, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_ENDSESSION = 0x0016, WM_ACTIVATEAPP = 0x001C, WM_COMMAND = 0x0111, WM_KEYDOWN = 0x0100,
                   WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_TIMER = 0x0113,
                   WM_NCHITTEST = 0x0084, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                   WM_LBUTTONDBLCLK = 0x0203,
                   WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A, WM_CAPTURECHANGED = 0x0215,
                   WM_USER = 0x0400;
// Window text, fonts and the non-client area.
constexpr uint32_t WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_GETMINMAXINFO = 0x0024,
                   WM_SETFONT = 0x0030, WM_NCCALCSIZE = 0x0083, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
                   WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
                   WM_NCLBUTTONDBLCLK = 0x00A3, WM_SYSCOMMAND = 0x0112, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                   WM_EXITSIZEMOVE = 0x0232;
// WM_SYSCOMMAND's commands.
constexpr uintptr_t SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
                    SC_RESTORE = 0xF120;
// Scroll codes of WM_HSCROLL and WM_VSCROLL, bars, info masks.
constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
              SB_ENDSCROLL = 8;
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3;
constexpr uint32_t SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_TRACKPOS = 0x10, SIF_ALL = 0x17;

// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u,
                   WS_DISABLED = 0x08000000u, WS_CLIPSIBLINGS = 0x04000000u, WS_CLIPCHILDREN = 0x02000000u,
                   WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u,
                   WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u;

// setPos flags.
constexpr uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
                   SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040;

// show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
              SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9;

// Message boxes: kinds and answers.
constexpr uint32_t MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// WM_ACTIVATE's low word.
constexpr uint32_t WA_INACTIVE = 0, WA_ACTIVE = 1;
// WM_NCHITTEST answers.
constexpr intptr_t HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3, HTHSCROLL = 6, HTVSCROLL = 7,
                   HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
                   HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18;
// Class styles.
constexpr uint32_t CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008;

using WindowProc = std::function<intptr_t(Handle, uint32_t, uintptr_t, intptr_t)>;

struct CreateParams {
    std::string title;
    uint32_t style = 0;
    Rect rect;               // window rectangle: screen coordinates, or the parent's client ones
    // A child's parent; for a WS_POPUP window its owner: an owned popup is placed in screen
    // coordinates, lies over its owner's picture and goes with the owner.
    Handle parent = nullptr;
    WindowProc proc;         // null: every message answers 0
    int id = 0;              // control id (GWL_ID)
    uint32_t classStyle = 0;  // CS_DBLCLKS: a second press within the double-click time is WM_LBUTTONDBLCLK
    bool topmost = false;    // an owned popup above every other popup of its owner
};

// A window region: sorted spans per row, in the window's coordinates; shared and immutable once
// given to a window.
struct Region {
    struct Span {
        int32_t y, x0, x1;  // x1 exclusive
    };
    std::vector<Span> spans;
    static Region rect(const Rect& r);
    // Adds the span [x0, x1) of row y (spans of a row may overlap; contains reads them all).
    void addSpan(int32_t y, int32_t x0, int32_t x1);
    // Both regions' points.
    void unite(const Region& other);
    // Only the points inside the rectangle.
    void clip(const Rect& r);
    // Without the points inside the rectangle.
    void subtract(const Rect& r);
    bool contains(int32_t x, int32_t y) const;
    bool empty() const { return spans.empty(); }
    Rect bounds() const;
};

// WM_GETMINMAXINFO's record (lParam points to it).
struct MinMaxInfo {
    Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};
// A window's place: how it shows and its rectangle when it is neither maximised nor minimised.
struct Placement {
    int showCmd = SW_SHOWNORMAL;
    Rect normal;
};
struct ScrollInfo {
    uint32_t mask = 0;
    int min = 0, max = 0;
    uint32_t page = 0;
    int pos = 0, trackPos = 0;
};

Handle createWindow(const CreateParams& params);
void destroyWindow(Handle w);
bool isWindow(Handle w);
int getId(Handle w);
// The owner of an owned popup (null for others).
Handle getOwner(Handle w);
// The sibling above (next) or below (previous) in the parent's z-order, or among the owner's
// popups; null at the end.
Handle getNextSibling(Handle w);
Handle getPrevSibling(Handle w);
// The window takes the region (null: rectangular again): it limits where the window takes the
// mouse and what of its picture shows.
void setWindowRegion(Handle w, std::shared_ptr<const Region> region);
std::shared_ptr<const Region> getWindowRegion(Handle w);
// The deepest visible, enabled or not, window under a screen point: owned popups first
// (topmost ones above), then top-level windows, then their children; null when none.
Handle windowFromPoint(Point screen);
// Every popup shown over a top-level window's picture (owned by it, its children or its
// popups), bottom first, topmost ones last.
std::vector<Handle> ownedPopups(Handle root);
// Height of the mouse cursor (SM_CYCURSOR).
int cursorHeight();
// The system's beep: logged.
void messageBeep(int type);

uint32_t getStyle(Handle w);
void setStyle(Handle w, uint32_t style);  // takes effect at the next setPos with SWP_FRAMECHANGED
// Extra width and height of the frame around the client area for a style.
Rect frameInsets(uint32_t style);
Rect getWindowRect(Handle w);
Rect getClientRect(Handle w);  // always at 0, 0
Point clientToScreen(Handle w, Point p);
bool setPos(Handle w, Handle insertAfter, int x, int y, int cx, int cy, uint32_t flags);
// SW_SHOWMAXIMIZED fills the parent's client area (the screen for a popup) and SW_RESTORE
// puts the window back at its normal place.
bool show(Handle w, int command);
bool isVisible(Handle w);
bool isZoomed(Handle w);
Placement getPlacement(Handle w);

// The non-client area. With SWP_FRAMECHANGED a window gets WM_NCCALCSIZE with a pointer to its
// window rectangle (in the parent's client coordinates) and keeps what its procedure made of
// it, inside the standard frame of its style, as its client area. Mouse messages over a child's
// or popup's non-client area come as WM_NC* with the WM_NCHITTEST answer in wParam and the
// screen point in lParam. A window's picture outside its client area is drawn through
// gfx2d::getWholeWindowDC.
Rect clientInsets(Handle w);

// The default handling of window messages that the procedures do not handle themselves:
// WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH keep the window's text; WM_NCLBUTTONDOWN on the caption
// drags the window, on a sizing border sizes it within its WM_GETMINMAXINFO, and either ends with
// WM_EXITSIZEMOVE; WM_SYSCOMMAND closes (WM_CLOSE), minimises, maximises or restores; the rest
// answers 0.
intptr_t defWindowProc(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// WM_SETTEXT and WM_GETTEXT through the window's procedure.
bool setWindowText(Handle w, const std::string& text);
std::string getWindowText(Handle w);

// The window's procedure; setProc answers the one it replaces (empty for an unknown window).
WindowProc getProc(Handle w);
WindowProc setProc(Handle w, WindowProc proc);
// Named properties: a value kept with the window until removed or the window goes.
bool setProp(Handle w, const std::string& name, void* value);
void* getProp(Handle w, const std::string& name);
void* removeProp(Handle w, const std::string& name);

// The plain scroll-bar calls: a window's two bars keep their range, page and position (the
// position within min .. max - max(page - 1, 0)); they are not drawn.
int setScrollInfo(Handle w, int bar, const ScrollInfo& info, bool redraw);
bool getScrollInfo(Handle w, int bar, ScrollInfo& info);
bool showScrollBar(Handle w, int bar, bool show);
bool isScrollBarShown(Handle w, int bar);
bool enableScrollBar(Handle w, int bar, uint32_t arrows);

// Queue. post is safe from any thread; a null window makes a thread message.
bool post(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Calls the window procedure at once on its own thread; from another thread the call is
// carried out by the queue's owner inside its get, peek or send, and the caller waits.
intptr_t send(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Blocks until a message in [min, max] (both 0: any) for the window (null: any) arrives;
// false for WM_QUIT.
bool get(Message& m, Handle filter = nullptr, uint32_t min = 0, uint32_t max = 0);
bool peek(Message& m, Handle filter = nullptr, uint32_t min = 0, uint32_t max = 0, bool remove = true);
// Key-down of a printable key also posts WM_CHAR; true when it did.
bool translate(const Message& m);
intptr_t dispatch(const Message& m);
void postQuit(int exitCode);
// The classic loop: onIdle(count) runs whenever the queue is empty; true asks to be called
// again at once, false waits for the next message. Returns the exit code of WM_QUIT.
int run(const std::function<bool(int)>& onIdle);

// Window timers (WM_TIMER with the id). They run on plat::time::tickMs, so on the virtual
// clock in tests. A timer has at most one message pending; periods under 10 ms run at 10.
uintptr_t setTimer(Handle w, uintptr_t id, uint32_t periodMs);
bool killTimer(Handle w, uintptr_t id);
// A thread timer: its procedure runs from the loop's dispatch of its WM_TIMER; a new id each
// time. killTimer(nullptr, id) stops it.
uintptr_t setThreadTimer(uint32_t periodMs, std::function<void(uintptr_t id)> proc);

// Get-message hooks run for every message the loop dispatches, after it has chosen the window
// (also a hidden one) and before the window gets it; a hook may change the message.
using GetMessageHook = std::function<void(Message&)>;
uintptr_t addGetMessageHook(GetMessageHook hook);
void removeGetMessageHook(uintptr_t id);

// The thread's caret: where the focused edit control shows it (its client coordinates), and
// the blink period.
void setCaretPos(Point p);
Point getCaretPos();
uint32_t getCaretBlinkTime();

// Mouse hooks run for every mouse message the loop dispatches, after it has chosen the window
// and before the window gets it: the message, the cursor in screen coordinates, the window and
// its hit-test code (HTCLIENT), and the message's extra info (0). A hook cannot change the
// message. The id removes it.
struct MouseHookInfo {
    Point pt;
    Handle window = nullptr;
    intptr_t hitTest = HTCLIENT;
    uintptr_t extraInfo = 0;
    bool operator==(const MouseHookInfo&) const = default;
};
using MouseHook = std::function<void(uint32_t msg, const MouseHookInfo&)>;
uintptr_t addMouseHook(MouseHook hook);
void removeMouseHook(uintptr_t id);

Point screenSize();
int desktopDepth();

// The mouse in screen coordinates as the last mouse message placed it; false before any.
bool getCursorPos(Point& out);
// Tests and hosts that move the pointer themselves; forget: as before any mouse message.
void setCursorPos(Point p);
void forgetCursorPos();

// Enabling (WM_ENABLE; a disabled window and its children get no input), focus (keys go to the
// focus window), mouse capture (the mouse goes to the capture window), minimised state
// (WM_ACTIVATE with 0x10000 when minimised, 1 when restored) and the active window.
// enable answers whether the window was disabled.
bool enable(Handle w, bool on);
bool isEnabled(Handle w);
Handle setFocus(Handle w);
Handle getFocus();
// WM_CAPTURECHANGED (lParam: the new holder) to another window that had the capture.
Handle setCapture(Handle w);
void releaseCapture();  // WM_CAPTURECHANGED to the window that had it
Handle getCapture();
bool isIconic(Handle w);
// WM_ACTIVATE WA_INACTIVE (lParam the new one) to the window that was active.
void setActiveWindow(Handle w);
Handle getActiveWindow();
Handle getParent(Handle w);
// The children of a window, the bottom of the z-order first.
std::vector<Handle> getChildren(Handle w);
std::vector<Handle> topLevelWindows();
// Posts WM_PAINT; updateNow paints at once, with the children when asked.
void invalidate(Handle w);
void updateNow(Handle w, bool children);
// Drops the queued messages of that id (for the window, or for all with null); how many.
int removeMessages(Handle filter, uint32_t msg);

// A dialog's own message loop: runs until endModal for the dialog (or the dialog's
// destruction, -1, or WM_QUIT, -1, which is posted again for the outer loop). eachPass runs
// whenever the queue is empty; the program's idle work does not run inside.
int runModal(Handle dialog, const std::function<void()>& eachPass = {});
bool endModal(Handle dialog, int result);
bool inModal(Handle dialog);

// The GDI picture: a top-level window shows its windows' drawing buffers, composed, until a 3D
// device presents into it, and again once the device flips to the GDI surface. The message
// loop presents what changed whenever the queue is empty (presentGdi); drawing, showing,
// moving and destroying windows mark a change.
void setGdiShown(Handle w, bool on);
bool gdiShown(Handle w);
void gdiChanged();
// Composes and presents every visible top-level GDI picture when something changed (at most
// every 15 ms unless forced); true when one was presented. Nothing without a host that shows
// pictures.
bool presentGdi(bool force = false);

// Shown by the desktop host; headless and test runs log the box and answer the script
// (default: the first button).
int messageBox(Handle owner, const std::string& text, const std::string& caption, uint32_t type);
void setMessageBoxScript(std::function<int(const std::string& text, const std::string& caption, uint32_t type)> s);

// The OS side: one native window per top-level window, events into the queue.
class Host {
public:
    virtual ~Host() = default;
    virtual bool createNative(Handle w, const std::string& title, const Rect& client, uint32_t style, bool visible) = 0;
    virtual void destroyNative(Handle w) = 0;
    virtual void updateNative(Handle w, const Rect& client, uint32_t style, bool visible) = 0;
    // Moves pending OS events into the queue.
    virtual void poll() = 0;
    virtual Point screenSize() = 0;
    virtual int desktopDepth() = 0;
    virtual bool showMessageBox(const std::string& text, const std::string& caption, uint32_t type, int& answer) = 0;
    // The OS window behind a top-level window, for the 3D device (null on the null host).
    virtual void* nativeWindow(Handle w) = 0;
    // Whether presentImage shows anything, and the composed GDI picture of a top-level window
    // (0x00RRGGBB, rows top first) on its OS window.
    virtual bool showsImages() const { return false; }
    virtual bool presentImage(Handle, const uint32_t*, int, int) { return false; }
    virtual const char* name() const = 0;
};

// The EDIT control. Its own processing keeps the text, a caret and a selection: WM_CHAR adds a
// printable character (replacing the selection) while the text is shorter than the limit and
// backspace removes the selection or the character before the caret; keys move the caret
// (with Shift the selection); the mouse places the caret and selects while the button is held.
// With ES_MULTILINE the text breaks into lines as gfx2d's drawText with DT_WORDBREAK breaks it
// (the font of WM_SETFONT, the client width), Return inserts a line break with ES_WANTRETURN.
// It answers the EM_ messages below and tells its parent EN_ codes in WM_COMMAND (control id
// in the low word) when its id is not 0. Positions stay within the text; WM_SETTEXT beyond
// the limit (30,000 by default) is cut. The hook sees every message first and answers true
// when it has handled it (result then goes back); a hook that wants the default first calls
// editDefault itself.
constexpr uint32_t ES_MULTILINE = 0x0004, ES_AUTOVSCROLL = 0x0040, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000;
constexpr uint32_t EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_LINESCROLL = 0x00B6, EM_GETLINECOUNT = 0x00BA,
                   EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_LIMITTEXT = 0x00C5, EM_LINEFROMCHAR = 0x00C9,
                   EM_GETFIRSTVISIBLELINE = 0x00CE, EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;
constexpr uint32_t EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_VSCROLL = 0x0602;
constexpr size_t kDefaultEditLimit = 30000;
using EditHook = std::function<bool(Handle, uint32_t, uintptr_t, intptr_t, intptr_t& result)>;
Handle createEdit(const CreateParams& params, size_t limit, EditHook hook);
// An EDIT control with the default limit and no hook (the style's ES_ bits choose).
Handle createEdit(const CreateParams& params);
intptr_t editDefault(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Empty for a window that is no edit control.
std::string getEditText(Handle w);
void setEditText(Handle w, const std::string& text);
void setEditLimit(Handle w, size_t limit);
bool isEdit(Handle w);

// The host of the process profile: SDL2 on the desktop, the null host otherwise.
Host& host();
void setHost(std::unique_ptr<Host> h);  // tests; null restores the profile's host
std::unique_ptr<Host> makeNullHost();
std::unique_ptr<Host> makeSdlHost();  // null when SDL cannot open a display
void* nativeWindow(Handle w);

}  // namespace plat::ui
