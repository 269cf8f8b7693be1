/*
 * Emulates a Win32-style window system inside one process: windows with procedures, a message
 * queue with timers, input routing, modal loops, scroll bar state, span regions and an edit
 * control. A Host supplies the native top-level windows; peek and get poll it, take a message from
 * the shared State, and dispatch redirects input to the capture, a popup, a child or the focus
 * window before send calls the procedure. The first thread to create a window, send or pump
 * becomes the owner, and a send from another thread waits until the owner serves it. State's mutex
 * is not recursive and is released before a procedure runs. A procedure may destroy windows, so
 * handles are looked up again after callbacks.
 */
#include "platform/video/ui.h"

#include <map>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dbg.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"

namespace plat::gfx2d {
// Declared by hand for destroyTree, which calls it shortly before the window is freed, while the
// pointer can still serve as a key.
void forgetWindow(plat::ui::WindowImpl* w);
}

namespace plat::ui {

// A window's procedure, shared: a call that must outlive a procedure destroying its own window
// keeps it with a reference instead of a copy of the function (whose captures would be allocated
// anew for every message).
class SharedProc {
public:
    SharedProc() = default;
    // An empty function becomes a null pointer, so the bool test means "has a procedure" and
    // callers need no second check.
    SharedProc(WindowProc p) : _p(p ? std::make_shared<const WindowProc>(std::move(p)) : nullptr) {}
    explicit operator bool() const { return _p != nullptr; }
    // Precondition: the object is not empty. The pointer is not tested here, so each caller tests
    // the SharedProc first.
    intptr_t operator()(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
        return (*_p)(w, msg, wParam, lParam);
    }
    // Returns a copy of the function itself, or an empty function when there is none; getProc and
    // setProc hand this out.
    WindowProc function() const { return _p ? *_p : WindowProc(); }

private:
    // Const and shared: giving a window another procedure swaps this pointer, while a call that
    // holds its own SharedProc keeps running the function it started with.
    std::shared_ptr<const WindowProc> _p;
};

// A Handle is a pointer to this struct, allocated in createWindow and freed in destroyTree. The
// links to parent, owner, children and popups are plain pointers, so both ends of a link have to
// be undone before the memory goes.
struct WindowImpl {
    std::string title;
    uint32_t style = 0;
    // The outer rectangle, frame included: in screen coordinates for windows without a parent,
    // relative to the parent's client area for a child.
    Rect rect;
    // Null for an owned popup, which keeps its owner in the owner field instead and so is placed
    // in screen coordinates.
    Handle parent = nullptr;
    SharedProc proc;
    // Bottom first: childAt searches from the back, so the child added last gets the mouse where
    // siblings overlap.
    std::vector<Handle> children;
    bool visible = false;
    // Set when the host has made a window for this one, which createWindow asks for top-level
    // windows alone; the host must not be called for others.
    bool native = false;
    // Kept in step with the WS_DISABLED bit of the style by enable.
    bool enabled = true;
    bool minimized = false;
    // Read and written at the root of a parent chain, so the value stored in a child has no
    // effect.
    bool gdiShown = true;
    int id = 0;
    Handle owner = nullptr;             // an owned popup's owner
    std::vector<Handle> popups;         // the popups this window owns, bottom first
    uint32_t classStyle = 0;
    bool topmost = false;
    // Relative to the top-left of the outer rectangle, not of the client area; null means the
    // whole rectangle.
    std::shared_ptr<const Region> region;
    Rect nc;                            // the non-client insets its WM_NCCALCSIZE added
    std::vector<std::pair<std::string, void*>> props;
    bool zoomed = false;
    Rect normal;                        // the place before maximising
    // Indexed by SB_HORZ and SB_VERT; barOf checks the index before it is used.
    ScrollInfo bars[2] = {{SIF_ALL, 0, 100, 0, 0, 0}, {SIF_ALL, 0, 100, 0, 0, 0}};
    bool barShown[2] = {false, false};
};

namespace {

// A timer is not queued when it comes due. takeTimer makes its message on demand, so a slow loop
// finds one message per timer and not a backlog.
struct Timer {
    Handle window;
    uintptr_t id;
    uint32_t period;
    // The tick at which it is due. Ticks wrap at 32 bits, so compare by signed difference and not
    // with a plain less-than.
    uint32_t next;
    std::shared_ptr<std::function<void(uintptr_t)>> proc;  // thread timers with a procedure
};

// A send made on another thread. The queue and the waiting sender share it, so it lives until both
// are done with it.
struct CrossSend {
    Handle window;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    // Fulfilled by serviceSends on the owner thread; the sender sleeps on its future.
    std::promise<intptr_t> result;
};

// Everything the windows of the process share. The queue, the marshalled sends and the timers are
// reached from other threads through post, send and the timer functions, which lock the mutex.
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Message> queue;
    std::deque<std::shared_ptr<CrossSend>> sends;
    std::vector<Timer> timers;
    std::vector<Handle> windows;
    // The thread on which window procedures run; it means something once ownerSet is true.
    std::thread::id owner;
    bool ownerSet = false;
    bool quit = false;
    int quitCode = 0;
    // Starts at 1, since 0 is what setTimer returns on failure.
    uintptr_t nextTimerId = 1;
    std::unique_ptr<Host> host;
    std::function<int(const std::string&, const std::string&, uint32_t)> boxScript;
    Handle focus = nullptr;
    Handle capture = nullptr;
    Handle active = nullptr;
    // One running modal loop. Ending it just sets the flag and the result; the entry stays until
    // its own runModal removes it.
    struct Modal {
        Handle dialog;
        bool ended;
        int result;
    };
    // A stack with the innermost loop last; runModal finds its own entry by index.
    std::vector<Modal> modals;
    std::vector<std::pair<uintptr_t, MouseHook>> mouseHooks;
    uintptr_t nextHookId = 1;
    // The last press, for double clicks.
    Handle lastDown = nullptr;
    uint32_t lastDownMs = 0;
    Point lastDownAt;
    // A window dragged by its caption (WM_NCHITTEST answered HTCAPTION).
    Handle moving = nullptr;
    // The screen point of the press. Each mouse move is measured from here and from moveRect, not
    // from the previous move, so clamping to the size limits leaves no lasting error.
    Point moveFrom;
    Rect moveRect;
    // A window sized by a border (its hit code) within its smallest size.
    intptr_t sizingEdge = 0;
    Point minTrack, maxTrack;  // 0: no limit
    std::vector<std::pair<uintptr_t, GetMessageHook>> getHooks;
    Point caret;
};

State& state() {
    static State* s = new State;  // outlives static destructors that may still post
    return *s;
}

// Compares pointers without following them, so a handle whose window has been freed may be passed.
// This is the test to repeat after any call that can run a procedure.
bool known(State& s, Handle w) { return w && std::find(s.windows.begin(), s.windows.end(), w) != s.windows.end(); }

// Call with the mutex held. The first caller's thread stays the owner, as nothing clears ownerSet.
void claimOwner(State& s) {
    if (!s.ownerSet) {
        s.owner = std::this_thread::get_id();
        s.ownerSet = true;
    }
}

// A WS_CHILD window without a parent is not top-level either, so it gets no native window and is
// left out of the window searches.
bool isTopLevel(Handle w) { return !w->parent && !w->owner && !(w->style & WS_CHILD); }


// The frame that the style implies plus the insets from WM_NCCALCSIZE. For a child the first part
// is zero, so only the second counts.
Rect insetsOf(Handle w) {
    Rect in = frameInsets(w->style);
    in.left += w->nc.left, in.top += w->nc.top, in.right += w->nc.right, in.bottom += w->nc.bottom;
    return in;
}

// The client area in screen coordinates. A captioned top-level window without a thick frame at
// 100,100 to 500,400 has insets 3, 26, 3, 3, which gives 103,126 to 497,397.
Rect clientOnScreen(Handle w) {
    Rect in = insetsOf(w);
    Rect r{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    // A window smaller than its own frame gets an empty client area instead of a negative width or
    // height.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (w->parent) {
        // Recurses through clientToScreen and back into this function until a window without a
        // parent is reached.
        Point o = clientToScreen(w->parent, Point{0, 0});
        r.left += o.x, r.right += o.x, r.top += o.y, r.bottom += o.y;
    }
    return r;
}

// The host is given the client rectangle, not the outer one.
void syncNative(Handle w) {
    if (w->native) host().updateNative(w, clientOnScreen(w), w->style, w->visible);
}

bool matches(const Message& m, Handle filter, uint32_t min, uint32_t max) {
    if (filter && m.window != filter) return false;
    // A range of 0 to 0 means no limit on the message number.
    if (min == 0 && max == 0) return true;
    return m.msg >= min && m.msg <= max;
}

// Runs marshalled sends; the lock is dropped around each call.
void serviceSends(State& s, std::unique_lock<std::mutex>& lock) {
    // Tested anew on every pass: while the lock is down other threads may add sends, and a nested
    // send or pump may already have emptied the list.
    while (!s.sends.empty()) {
        auto item = s.sends.front();
        // Taken off before unlocking, so a pump nested in the call cannot run the same send twice.
        s.sends.pop_front();
        lock.unlock();
        // send locks the mutex itself, hence the unlock before it. Setting the value is what lets
        // the other thread go on.
        item->result.set_value(send(item->window, item->msg, item->wParam, item->lParam));
        lock.lock();
    }
}

// A due timer produces its message only into an empty queue; a look without removal leaves it
// due (else the loop's look before its get would swallow every timer period).
bool takeTimer(State& s, Message& m, Handle filter, uint32_t min, uint32_t max, bool remove) {
    const uint32_t now = plat::time::tickMs();
    for (Timer& t : s.timers) {
        // The signed difference holds across the wrap of the clock: next 0xFFFFFFFB and now 5 give
        // 10, so the timer is due.
        if (int32_t(now - t.next) < 0) continue;
        Message tm{t.window, WM_TIMER, t.id, 0, now, {}};
        if (!matches(tm, filter, min, max)) continue;
        // Counted from now and not from the missed due time: a period of 10 due at 100 but taken
        // at 135 is next due at 145, and the missed periods are dropped.
        if (remove) t.next = now + t.period;
        m = tm;
        return true;
    }
    return false;
}

bool takeMessage(State& s, Message& m, Handle filter, uint32_t min, uint32_t max, bool remove) {
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        // WM_QUIT passes any filter, so a loop that looks for one window's messages still learns
        // that the program ends.
        if (it->msg == WM_QUIT || matches(*it, filter, min, max)) {
            m = *it;
            if (remove) s.queue.erase(it);
            return true;
        }
    }
    // Timers wait for an empty queue. A message that the filter refuses still counts as queued and
    // holds them back.
    if (s.queue.empty() && takeTimer(s, m, filter, min, max, remove)) return true;
    return false;
}

// How long get may sleep: at most 10 ms, so that the host is polled again soon even without a
// timer, and 0 when a timer is already due.
uint32_t msUntilNextTimer(State& s) {
    uint32_t best = 10;
    const uint32_t now = plat::time::tickMs();
    for (const Timer& t : s.timers) {
        int32_t d = int32_t(t.next - now);
        if (d <= 0) return 0;
        best = std::min(best, uint32_t(d));
    }
    return best;
}

// Frees a window with all below it. The caller must already have unlinked w from its parent's or
// owner's list, which is not touched here. WM_DESTROY reaches a window before its children, so its
// procedure still finds them.
void destroyTree(State& s, Handle w) {
    // Owned popups go before their owner, as the platform destroys them.
    for (Handle p : std::vector<Handle>(w->popups)) {
        // Breaks the link back, so the popup does not point at an owner that is about to be freed.
        p->owner = nullptr;
        destroyTree(s, p);
    }
    w->popups.clear();
    if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
    // Walks a copy, since a child's procedure may change the list during the loop.
    for (Handle c : std::vector<Handle>(w->children)) destroyTree(s, c);
    if (w->native) host().destroyNative(w);
    // The timers and queued messages of the window go before the memory does; otherwise the pump
    // would later hand out a dead handle.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const Timer& t) { return t.window == w; }),
                   s.timers.end());
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [w](const Message& m) { return m.window == w; }),
                  s.queue.end());
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), w), s.windows.end());
    plat::gfx2d::forgetWindow(w);
    // The State fields that may still name the window are cleared too, without any message about
    // lost focus or capture.
    if (s.focus == w) s.focus = nullptr;
    if (s.capture == w) s.capture = nullptr;
    if (s.active == w) s.active = nullptr;
    if (s.moving == w) s.moving = nullptr;
    if (s.lastDown == w) s.lastDown = nullptr;
    // A modal loop whose dialog vanishes ends with -1; with its flag unset runModal would keep
    // pumping for a window that is gone.
    for (auto& m : s.modals)
        if (m.dialog == w && !m.ended) m.ended = true, m.result = -1;
    delete w;
}

// A host without a screen. It reports success for native windows so that createWindow goes on, and
// declines message boxes so that messageBox falls back to its script or default answer.
class NullHost : public Host {
public:
    bool createNative(Handle, const std::string&, const Rect&, uint32_t, bool) override { return true; }
    void destroyNative(Handle) override {}
    void updateNative(Handle, const Rect&, uint32_t, bool) override {}
    void poll() override {}
    Point screenSize() override { return Point{1024, 768}; }
    int desktopDepth() override { return 32; }
    bool showMessageBox(const std::string&, const std::string&, uint32_t, int&) override { return false; }
    void* nativeWindow(Handle) override { return nullptr; }
    const char* name() const override { return "null"; }
};

}  // namespace

std::unique_ptr<Host> makeNullHost() { return std::make_unique<NullHost>(); }

// Makes the host at first use: the SDL one for the Desktop profile, and the null host for other
// profiles or when no SDL host could be made.
Host& host() {
    State& s = state();
    if (!s.host) {
        if (plat::profile::current() == plat::profile::Profile::Desktop) s.host = makeSdlHost();
        if (!s.host) s.host = makeNullHost();
    }
    return *s.host;
}

// Install a host before the first window: existing windows are not created again on the new one.
// With null, the next call of host() picks a default.
void setHost(std::unique_ptr<Host> h) { state().host = std::move(h); }

// Children have no native window of their own, so the root of the parent chain answers for them.
// An owned popup has no parent and is asked for itself.
void* nativeWindow(Handle w) {
    if (!isWindow(w)) return nullptr;
    while (w->parent) w = w->parent;
    return host().nativeWindow(w);
}

// The frame thickness by style: a thick frame with a caption gives 4 on the sides and 4 + 23 = 27
// on top, a caption alone gives 3 and 26.
Rect frameInsets(uint32_t style) {
    if (style & WS_CHILD) return Rect{};
    Rect r;
    // WS_CAPTION is made of more than one bit, so the whole mask is compared; a plain bit test
    // would take a mere border for a caption.
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    const int border = (style & WS_THICKFRAME) ? 4 : (caption ? 3 : 0);
    r.left = r.right = r.bottom = border;
    r.top = border + (caption ? 23 : 0);
    return r;
}

// Registers and links the window first, then creates the native one, then sends WM_CREATE. Returns
// null when the host refuses or the procedure answers -1.
Handle createWindow(const CreateParams& p) {
    State& s = state();
    Handle w = new WindowImpl;
    w->title = p.title;
    w->style = p.style;
    w->rect = p.rect;
    // A parent that is not a live window is treated as none.
    w->parent = p.parent && known(s, p.parent) ? p.parent : nullptr;
    // A popup with a parent becomes an owned window: it leaves the child tree, its rectangle is in
    // screen coordinates, and it is destroyed together with its owner.
    if (w->parent && (p.style & WS_POPUP)) {
        w->owner = w->parent;
        w->parent = nullptr;
    }
    w->id = p.id;
    w->classStyle = p.classStyle;
    w->topmost = p.topmost;
    w->proc = p.proc;
    w->visible = (p.style & WS_VISIBLE) != 0;
    w->enabled = (p.style & WS_DISABLED) == 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        claimOwner(s);
        s.windows.push_back(w);
    }
    // Linked before anything can fail, so destroyWindow can undo every case in the same way.
    if (w->parent) w->parent->children.push_back(w);
    if (w->owner) w->owner->popups.push_back(w);
    if (isTopLevel(w)) {
        w->native = host().createNative(w, w->title, clientOnScreen(w), w->style, w->visible);
        if (!w->native) {
            destroyWindow(w);
            return nullptr;
        }
    }
    if (w->proc && w->proc(w, WM_CREATE, 0, 0) == intptr_t(-1)) {
        // Runs the full destruction, so a procedure that refuses WM_CREATE still receives
        // WM_DESTROY.
        destroyWindow(w);
        return nullptr;
    }
    gdiChanged();
    return w;
}

// Takes the window out of its parent's or owner's list and then frees the tree. A null handle or
// one already destroyed is ignored.
void destroyWindow(Handle w) {
    State& s = state();
    if (!known(s, w)) return;
    if (w->parent) {
        auto& c = w->parent->children;
        c.erase(std::remove(c.begin(), c.end(), w), c.end());
    }
    if (w->owner) {
        auto& c = w->owner->popups;
        c.erase(std::remove(c.begin(), c.end(), w), c.end());
    }
    destroyTree(s, w);
    gdiChanged();
}

bool isWindow(Handle w) { return known(state(), w); }

uint32_t getStyle(Handle w) { return isWindow(w) ? w->style : 0; }
void setStyle(Handle w, uint32_t style) {
    if (!isWindow(w)) return;
    w->style = style;
    // Setting WS_VISIBLE here shows the window, but leaving the bit out does not hide it; hiding
    // is done by show or the native state stays as it was.
    w->visible = (style & WS_VISIBLE) != 0 || w->visible;
    gdiChanged();
}

// In screen coordinates. A child's stored rectangle is relative to its parent's client area, so
// that area's origin is added.
Rect getWindowRect(Handle w) {
    if (!isWindow(w)) return Rect{};
    if (!w->parent) return w->rect;
    Point o = clientToScreen(w->parent, Point{0, 0});
    return Rect{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
}

// The size of the client area with its origin at 0,0; empty for an unknown window.
Rect getClientRect(Handle w) {
    if (!isWindow(w)) return Rect{};
    Rect c = clientOnScreen(w);
    return Rect{0, 0, c.width(), c.height()};
}

// A point for an unknown window is returned unchanged.
Point clientToScreen(Handle w, Point p) {
    if (!isWindow(w)) return p;
    Rect c = clientOnScreen(w);
    return Point{p.x + c.left, p.y + c.top};
}

// Moves and sizes first, then lets the procedure set its non-client insets, then tells the host
// and sends WM_SIZE. The second parameter is ignored, so the order among siblings stays as it is.
bool setPos(Handle w, Handle, int x, int y, int cx, int cy, uint32_t flags) {
    if (!isWindow(w)) return false;
    if (!(flags & SWP_NOMOVE)) {
        // The size is read before the rectangle is replaced, so a plain move keeps it.
        const int wdt = w->rect.width(), hgt = w->rect.height();
        w->rect = Rect{x, y, x + wdt, y + hgt};
    }
    if (!(flags & SWP_NOSIZE)) {
        // A negative size counts as 0.
        w->rect.right = w->rect.left + std::max(0, cx);
        w->rect.bottom = w->rect.top + std::max(0, cy);
    }
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if ((flags & SWP_FRAMECHANGED) && w->proc) {
        // The procedure shrinks the window rectangle to its client area.
        Rect r = w->rect;
        // A reference of its own, as the procedure may destroy the window that holds the other
        // one.
        const SharedProc proc = w->proc;
        proc(w, WM_NCCALCSIZE, 0, intptr_t(&r));
        if (!isWindow(w)) return false;
        // The insets are the difference between the outer rectangle and the one the procedure
        // left: 10,10,110,60 shrunk to 12,30,108,58 gives 2, 20, 2, 2. An edge moved outwards
        // counts as 0.
        w->nc = Rect{std::max(0, r.left - w->rect.left), std::max(0, r.top - w->rect.top),
                     std::max(0, w->rect.right - r.right), std::max(0, w->rect.bottom - r.bottom)};
    }
    syncNative(w);
    gdiChanged();
    if (w->proc && (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))) {
        Rect c = getClientRect(w);
        // Width in the low 16 bits, height above: 300 by 200 is sent as 0x00C8012C.
        w->proc(w, WM_SIZE, 0, intptr_t((uint32_t(c.height()) << 16) | (uint32_t(c.width()) & 0xFFFF)));
    }
    // The window is looked up again because WM_SIZE may have destroyed it. WM_NCPAINT goes only to
    // visible windows with insets of their own.
    if (isWindow(w) && w->proc && w->visible && (w->nc.left || w->nc.top || w->nc.right || w->nc.bottom) &&
        (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)))
        w->proc(w, WM_NCPAINT, 1, 0);
    return true;
}

Rect clientInsets(Handle w) { return isWindow(w) ? insetsOf(w) : Rect{}; }

bool isZoomed(Handle w) { return isWindow(w) && w->zoomed; }

// Minimised wins over maximised in the command. The normal rectangle is the one kept from before
// maximising, or else the current one.
Placement getPlacement(Handle w) {
    Placement p;
    if (!isWindow(w)) return p;
    p.showCmd = w->minimized ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p.normal = w->zoomed ? w->normal : w->rect;
    return p;
}

// Returns whether the window was visible before the call, not whether it worked.
bool show(Handle w, int command) {
    if (!isWindow(w)) return false;
    const bool was = w->visible;
    if (!isTopLevel(w)) {
        // Maximised: the parent's client area (the screen for a popup); restored: the normal place.
        if (command == SW_SHOWMAXIMIZED && !w->zoomed) {
            // Saved before setPos overwrites the rectangle; SW_RESTORE and getPlacement read it.
            // The test on zoomed keeps a second maximise from saving the large rectangle as the
            // normal one.
            w->normal = w->rect;
            w->zoomed = true;
            const Point full = w->parent ? Point{getClientRect(w->parent).right, getClientRect(w->parent).bottom}
                                         : screenSize();
            setPos(w, nullptr, 0, 0, full.x, full.y, SWP_NOZORDER);
        } else if (command == SW_RESTORE && w->zoomed) {
            // Cleared before the move, so a procedure that asks isZoomed during WM_SIZE already
            // gets the new state.
            w->zoomed = false;
            setPos(w, nullptr, w->normal.left, w->normal.top, w->normal.width(), w->normal.height(), SWP_NOZORDER);
        }
        // setPos sends WM_SIZE, whose procedure may have destroyed the window.
        if (!isWindow(w)) return was;
    }
    // Minimising hides the window as well, so isVisible is false for a minimised one.
    w->visible = command != SW_HIDE && command != SW_MINIMIZE && command != SW_SHOWMINIMIZED;
    const bool wasMinimized = w->minimized;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) w->minimized = true;
    else if (command != SW_HIDE) w->minimized = false;
    // Minimising is told through WM_ACTIVATE: 0x10000 is the minimised flag in the high word, 1
    // the plain activation on return. It is sent only when the state changes.
    if (w->minimized != wasMinimized && w->proc)
        w->proc(w, WM_ACTIVATE, uintptr_t(w->minimized ? 0x10000u : 1u), 0);
    if (w->visible) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    syncNative(w);
    gdiChanged();
    // A window with its own frame has to draw it when it turns from hidden to visible.
    if (!was && w->visible && w->proc && (w->nc.left || w->nc.top || w->nc.right || w->nc.bottom))
        w->proc(w, WM_NCPAINT, 1, 0);
    return was;
}

bool isVisible(Handle w) { return isWindow(w) && w->visible; }

// May be called from any thread. A null window is accepted and queues a message for the thread; an
// unknown one returns false.
bool post(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (w && !known(s, w)) return false;
        s.queue.push_back(Message{w, msg, wParam, lParam, plat::time::tickMs(), {}});
    }
    // Notified after the lock is released, so that get does not wake just to wait for the mutex.
    s.wake.notify_all();
    return true;
}

// Calls the procedure directly on the owner thread; on another thread it queues the call and waits
// for the answer. An unknown window gives 0.
intptr_t send(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    State& s = state();
    std::shared_ptr<CrossSend> item;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!known(s, w)) return 0;
        claimOwner(s);
        if (std::this_thread::get_id() != s.owner) {
            item = std::make_shared<CrossSend>();
            item->window = w, item->msg = msg, item->wParam = wParam, item->lParam = lParam;
            s.sends.push_back(item);
        } else {
            // Sends that arrived from other threads go first, as the owner would have seen them.
            serviceSends(s, lock);
        }
    }
    if (item) {
        s.wake.notify_all();
        // Sleeps until the owner next calls peek, get or send, so the owner must not wait for this
        // thread without pumping.
        return item->result.get_future().get();
    }
    // A copy: the procedure may destroy its own window (WM_CLOSE's default, a closing popup).
    const SharedProc proc = w->proc;
    return proc ? proc(w, msg, wParam, lParam) : 0;
}

// Looks for a message without waiting; with remove false it stays in the queue.
bool peek(Message& m, Handle filter, uint32_t min, uint32_t max, bool remove) {
    State& s = state();
    // Polled before the lock is taken: a host that posts input while polled needs the same mutex.
    host().poll();
    presentGdi();
    std::unique_lock<std::mutex> lock(s.mutex);
    claimOwner(s);
    serviceSends(s, lock);
    if (!takeMessage(s, m, filter, min, max, remove)) return false;
    return true;
}

// Waits until a message passes the filter. Returns false for WM_QUIT, with m filled in, so that
// the caller can read the exit code.
bool get(Message& m, Handle filter, uint32_t min, uint32_t max) {
    State& s = state();
    for (;;) {
        host().poll();
        presentGdi();
        std::unique_lock<std::mutex> lock(s.mutex);
        claimOwner(s);
        serviceSends(s, lock);
        if (takeMessage(s, m, filter, min, max, true)) return m.msg != WM_QUIT;
        const uint32_t wait = msUntilNextTimer(s);
        if (wait > 0) {
            if (plat::profile::current() == plat::profile::Profile::Test) {
                // On the virtual clock nothing else moves time: waiting moves it on.
                lock.unlock();
                plat::time::sleepMs(wait);
            } else {
                // The mutex is released during the wait, and post, a marshalled send or postQuit
                // ends it early. After any wake the loop starts over, so a spurious one does no
                // harm.
                s.wake.wait_for(lock, std::chrono::milliseconds(wait));
            }
        }
    }
}

// Turns a key press into WM_CHAR and returns whether it posted one. It has to see key-up messages
// as well, or a Shift once pressed would stay on.
bool translate(const Message& m) {
    // Shift as the loop saw it go down and up: a held Shift makes capitals (callsigns, names).
    static bool shift = false;
    constexpr uintptr_t kShift = 0x10, kLeftShift = 0xA0, kRightShift = 0xA1;
    if ((m.msg == WM_KEYDOWN || m.msg == WM_KEYUP) &&
        (m.wParam == kShift || m.wParam == kLeftShift || m.wParam == kRightShift))
        shift = m.msg == WM_KEYDOWN;
    if (m.msg != WM_KEYDOWN) return false;
    const uintptr_t vk = m.wParam;
    char c = 0;
    // Letter keys carry the code of the capital: 0x41 gives 'a', and 'A' while Shift is down.
    // Digits, space, return, escape and backspace pass unchanged, whatever Shift is.
    if (vk >= 'A' && vk <= 'Z') c = char(shift ? vk : vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == 0x0D || vk == 0x1B || vk == 0x08) c = char(vk);
    if (!c) return false;
    // Posted to the end of the queue, so the key press now being handled reaches its window before
    // the character does.
    return post(m.window, WM_CHAR, uintptr_t(uint8_t(c)), m.lParam);
}

namespace {

// Both tests rely on the message numbers of a group lying next to each other.
bool isMouse(uint32_t msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL; }
bool isKey(uint32_t msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSKEYDOWN; }

// The deepest visible child under a point of the window's client area (client coordinates in
// and out).
Handle childAt(Handle w, Point& p) {
    // From the back, so the sibling added last is tried first.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Handle c = *it;
        if (!c->visible) continue;
        if (p.x >= c->rect.left && p.x < c->rect.right && p.y >= c->rect.top && p.y < c->rect.bottom &&
            (!c->region || c->region->contains(p.x - c->rect.left, p.y - c->rect.top))) {
            // Client coordinates of the child; its non-client area holds no children.
            const Rect in = insetsOf(c);
            // From the parent's client coordinates to the child's own: a child at 20,30 with
            // insets 2 on the left and 10 on top turns 25,45 into 3,5.
            Point q{p.x - c->rect.left - in.left, p.y - c->rect.top - in.top};
            const Rect cl = getClientRect(c);
            // The recursive call rewrites q when it finds something deeper, so the point handed
            // back belongs to the window returned. Over the child's frame no search is made and
            // the child itself is the answer.
            Handle d = q.x >= 0 && q.y >= 0 && q.x < cl.right && q.y < cl.bottom ? childAt(c, q) : nullptr;
            p = q;
            return d ? d : c;
        }
    }
    return nullptr;
}

// x in the low and y in the high 16 bits: -1,5 becomes 0x0005FFFF. unpackPoint reads them as
// signed, which restores the -1; points left of or above a window need that.
intptr_t packPoint(Point p) { return intptr_t((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x)); }
Point unpackPoint(intptr_t l) { return Point{int16_t(l & 0xFFFF), int16_t((l >> 16) & 0xFFFF)}; }

// A disabled ancestor blocks the window too. Owners are not followed, so a popup over a disabled
// owner still takes input.
bool enabledChain(Handle w) {
    for (; w; w = w->parent)
        if (!w->enabled) return false;
    return true;
}

}  // namespace

namespace {
// The last known mouse position on the screen; unknown until dispatch has seen a mouse message or
// setCursorPos has been called.
struct CursorState {
    Point at;
    bool known = false;
};
CursorState& cursorState() {
    static CursorState c;
    return c;
}
void noteCursor(Point p) {
    cursorState().at = p;
    cursorState().known = true;
}
}  // namespace

// Returns false and leaves the output alone while no position is known.
bool getCursorPos(Point& out) {
    if (!cursorState().known) return false;
    out = cursorState().at;
    return true;
}

// Changes the remembered position only: no mouse message is posted and the host is not told.
void setCursorPos(Point p) { noteCursor(p); }
void forgetCursorPos() { cursorState().known = false; }

namespace {
constexpr uint32_t kDoubleClickMs = 500;
// In pixels, to either side and for each axis by itself.
constexpr int kDoubleClickSlop = 2;

// Popups owned anywhere below the root, bottom first: an owner's popup comes before the popups
// which that one owns, and those owned by children are included.
std::vector<Handle> popupsOf(Handle root) {
    std::vector<Handle> all;
    // A std::function, so that the lambda can call itself by name.
    std::function<void(Handle)> collect = [&](Handle w) {
        for (Handle p : w->popups) {
            all.push_back(p);
            collect(p);
        }
        for (Handle c : w->children) collect(c);
    };
    collect(root);
    // The stable partition moves topmost popups to the end and keeps the order within both groups:
    // A (topmost), B, C becomes B, C, A.
    std::stable_partition(all.begin(), all.end(), [](Handle p) { return !p->topmost; });
    return all;
}

// The owned popup of the root under a screen point, topmost ones first, the latest above.
Handle popupAt(Handle root, Point screen) {
    const std::vector<Handle> all = popupsOf(root);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Handle p = *it;
        if (!p->visible) continue;
        const Rect r = p->rect;
        // A popup's rectangle is already in screen coordinates, so the point is compared directly.
        // The right and bottom edges do not belong to it.
        if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
        if (p->region && !p->region->contains(screen.x - r.left, screen.y - r.top)) continue;
        return p;
    }
    return nullptr;
}

void runMouseHooks(State& s, uint32_t msg, Handle target) {
    if (s.mouseHooks.empty()) return;
    MouseHookInfo info;
    getCursorPos(info.pt);
    info.window = target;
    // Runs over a copy, as a hook may add or remove hooks, itself included.
    for (auto& h : std::vector<std::pair<uintptr_t, MouseHook>>(s.mouseHooks)) h.second(msg, info);
}
}  // namespace

// Delivers one message. Input for a top-level window is redirected first; then the message hooks
// see it and send delivers it. Returns 0 when the message is swallowed or its window disappears on
// the way.
intptr_t dispatch(const Message& m) {
    // A message without a window is of use only to a thread timer's procedure; any other is
    // dropped.
    if (!m.window) {
        if (m.msg == WM_TIMER) {
            State& s = state();
            // The pointer is taken under the lock but called after it, since the procedure may
            // call killTimer, which locks the mutex and removes the entry that holds the function.
            std::shared_ptr<std::function<void(uintptr_t)>> proc;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                for (const Timer& t : s.timers)
                    if (!t.window && t.id == m.wParam) proc = t.proc;
            }
            if (proc && *proc) (*proc)(m.wParam);
        }
        return 0;
    }
    State& s = state();
    // The copy is redirected and rewritten; m keeps what the host delivered.
    Message r = m;
    // Input that the host delivers to a top-level window goes to the window it is meant for:
    // the capture or the child under the point for the mouse, the focus window for keys.
    if (known(s, m.window) && isTopLevel(m.window) && m.msg != WM_MOUSEWHEEL) {
        if (isMouse(m.msg)) {
            Point p = unpackPoint(m.lParam);
            // The host reports client coordinates of its top-level window, while drags, popups and
            // hit tests work on the screen.
            const Point screen = clientToScreen(m.window, p);
            noteCursor(screen);
            // During a drag every mouse message of a top-level window except the wheel ends in
            // this block; no window or hook sees it.
            if (s.moving && known(s, s.moving)) {
                // The caption drag: the window follows the mouse until the button comes up; a
                // border drag moves that edge, never below the smallest size.
                Handle w = s.moving;
                const int dx = screen.x - s.moveFrom.x, dy = screen.y - s.moveFrom.y;
                Rect base = s.moveRect;
                if (w->parent) {
                    // The saved rectangle is in screen coordinates but setPos expects a child's
                    // place relative to its parent, so the parent's origin is taken off.
                    const Point o = clientToScreen(w->parent, Point{0, 0});
                    base.left -= o.x, base.top -= o.y, base.right -= o.x, base.bottom -= o.y;
                }
                if (s.sizingEdge) {
                    Rect r = base;
                    const intptr_t e = s.sizingEdge;
                    const bool left = e == HTLEFT || e == HTTOPLEFT || e == HTBOTTOMLEFT;
                    const bool right = e == HTRIGHT || e == HTTOPRIGHT || e == HTBOTTOMRIGHT;
                    const bool top = e == HTTOP || e == HTTOPLEFT || e == HTTOPRIGHT;
                    const bool bottom = e == HTBOTTOM || e == HTBOTTOMLEFT || e == HTBOTTOMRIGHT;
                    // Within the smallest and (when given) the largest size.
                    const auto within = [](int v, int lo, int hi) { return hi > 0 ? std::clamp(v, lo, std::max(lo, hi)) : std::max(v, lo); };
                    // Pulling the left edge right by dx makes the window narrower, hence the
                    // minus. Width 200, dx 150 and a minimum of 100 give 50, raised to 100.
                    const int w0 = within(base.width() + (left ? -dx : right ? dx : 0), s.minTrack.x, s.maxTrack.x);
                    const int h0 = within(base.height() + (top ? -dy : bottom ? dy : 0), s.minTrack.y, s.maxTrack.y);
                    // Measured from the opposite edge, which stays put; once the size reaches a
                    // limit the window stops instead of being pushed along.
                    if (left) r.left = base.right - w0;
                    if (right) r.right = base.left + w0;
                    if (top) r.top = base.bottom - h0;
                    if (bottom) r.bottom = base.top + h0;
                    setPos(w, nullptr, r.left, r.top, r.width(), r.height(), SWP_NOZORDER);
                } else {
                    setPos(w, nullptr, base.left + dx, base.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                }
                if (m.msg == WM_LBUTTONUP) {
                    // Ended before WM_EXITSIZEMOVE is sent, so a procedure that pumps messages
                    // there finds no drag in progress.
                    s.moving = nullptr, s.sizingEdge = 0;
                    if (known(s, w)) send(w, WM_EXITSIZEMOVE, 0, 0);
                }
                return 0;
            }
            Handle popup = s.capture ? nullptr : popupAt(m.window, screen);
            if (s.capture && known(s, s.capture)) {
                // Converts from the top-level window's client area to that of the capture: point
                // 60,80 with origins 103,126 and 153,176 becomes 10,30. The result may be negative
                // or beyond the window.
                const Point c = clientToScreen(s.capture, Point{0, 0}), top = clientToScreen(m.window, Point{0, 0});
                r.window = s.capture;
                r.lParam = packPoint(Point{p.x + top.x - c.x, p.y + top.y - c.y});
            } else if (popup) {
                const Rect in = insetsOf(popup);
                Point q{screen.x - popup->rect.left - in.left, screen.y - popup->rect.top - in.top};
                const Rect cl = getClientRect(popup);
                Handle c = q.x >= 0 && q.y >= 0 && q.x < cl.right && q.y < cl.bottom ? childAt(popup, q) : nullptr;
                r.window = c ? c : popup;
                r.lParam = packPoint(q);
            } else if (Handle c = childAt(m.window, p)) {
                r.window = c;
                // childAt has already changed p into the child's client coordinates.
                r.lParam = packPoint(p);
            }
            // Over a child's or popup's non-client area: the window's hit test says which part.
            bool nonClient = false;
            intptr_t hit = HTCLIENT;
            // With a capture the target gets plain client messages even from outside its client
            // area, so no hit test is made.
            if (!s.capture && r.window != m.window && known(s, r.window)) {
                const Point q = unpackPoint(r.lParam);
                const Rect cl = getClientRect(r.window);
                if (q.x < 0 || q.y < 0 || q.x >= cl.right || q.y >= cl.bottom) {
                    // Sent with the screen point; the answer later becomes wParam of the
                    // non-client message.
                    hit = send(r.window, WM_NCHITTEST, 0, packPoint(screen));
                    if (!known(s, r.window)) return 0;
                    nonClient = hit != HTCLIENT;
                }
            }
            if (m.msg == WM_LBUTTONDOWN && !s.capture) {
                // A press outside the active owned popup takes the activation from it (the
                // shell's panels close when that happens); the window pressed becomes active.
                if (s.active && known(s, s.active) && (s.active->style & WS_POPUP) && s.active->owner) {
                    Handle pressed = r.window;
                    while (pressed->parent) pressed = pressed->parent;
                    // The activation moves to the root of the pressed window, and the popup that
                    // loses it may destroy itself or others; the target is therefore looked up
                    // again.
                    if (pressed != s.active) setActiveWindow(pressed);
                    if (!known(s, r.window)) return 0;
                }
                if (r.window->classStyle & CS_DBLCLKS && s.lastDown == r.window &&
                    plat::time::tickMs() - s.lastDownMs <= kDoubleClickMs &&
                    std::abs(screen.x - s.lastDownAt.x) <= kDoubleClickSlop &&
                    std::abs(screen.y - s.lastDownAt.y) <= kDoubleClickSlop) {
                    // A double click needs a class that asks for it, the same window, at most 500
                    // ms and at most 2 pixels of movement on each axis.
                    r.msg = WM_LBUTTONDBLCLK;
                    // Forgotten, so a third quick press starts a new pair instead of making a
                    // second double click.
                    s.lastDown = nullptr;
                } else {
                    s.lastDown = r.window, s.lastDownMs = plat::time::tickMs(), s.lastDownAt = screen;
                }
                // A popup answering HTCAPTION is dragged by any point the answer covers, one
                // answering a border is sized there (its client area may reach its edges).
                if (!nonClient && r.msg == WM_LBUTTONDOWN && (r.window->style & WS_POPUP) && r.window->proc && enabledChain(r.window)) {
                    Handle w = r.window;
                    // Asked on each press that lands in the client area of an enabled popup; an
                    // answer other than a caption or border lets the press go on as usual.
                    const intptr_t h = w->proc(w, WM_NCHITTEST, 0, packPoint(screen));
                    if (!known(s, w)) return 0;
                    // Relies on the border hit codes lying in one row from HTLEFT to
                    // HTBOTTOMRIGHT.
                    const bool sizing = h >= HTLEFT && h <= HTBOTTOMRIGHT;
                    if (h == HTCAPTION || (sizing && !w->zoomed)) {
                        MinMaxInfo mm;
                        if (sizing) {
                            // The procedure fills in its size limits. A move by the caption does
                            // not ask for them, as it leaves the size alone.
                            w->proc(w, WM_GETMINMAXINFO, 0, intptr_t(&mm));
                            if (!known(s, w)) return 0;
                        }
                        s.moving = w;
                        s.moveFrom = screen;
                        s.moveRect = getWindowRect(w);
                        s.sizingEdge = sizing ? h : 0;
                        // A negative limit becomes 0, which stands for no limit.
                        s.minTrack = Point{std::max(0, mm.minTrackSize.x), std::max(0, mm.minTrackSize.y)};
                        s.maxTrack = Point{std::max(0, mm.maxTrackSize.x), std::max(0, mm.maxTrackSize.y)};
                        // The window itself never gets this press, but the mouse hooks are still
                        // told of it.
                        runMouseHooks(s, r.msg, w);
                        return 0;
                    }
                }
            }
            if (nonClient) {
                switch (r.msg) {
                    case WM_MOUSEMOVE: r.msg = WM_NCMOUSEMOVE; break;
                    case WM_LBUTTONDOWN: r.msg = WM_NCLBUTTONDOWN; break;
                    case WM_LBUTTONUP: r.msg = WM_NCLBUTTONUP; break;
                    case WM_LBUTTONDBLCLK: r.msg = WM_NCLBUTTONDBLCLK; break;
                    default: return 0;  // other buttons do nothing there
                }
                // Non-client messages carry the hit code in wParam and a screen point in lParam,
                // unlike the client messages; defWindowProc starts its drag from both.
                r.wParam = uintptr_t(hit);
                r.lParam = packPoint(screen);
            }
            // A hook may destroy the target, so the window is checked before and after.
            if (known(s, r.window)) runMouseHooks(s, r.msg, r.window);
            if (!known(s, r.window)) return 0;
        } else if (isKey(m.msg) && s.focus && known(s, s.focus)) {
            // The focus may lie in a popup the window owns (a dialog over the main window).
            Handle f = s.focus;
            while (f->parent || f->owner) f = f->parent ? f->parent : f->owner;
            // Keys go to the focus window only when its chain of parents and owners ends at the
            // window the host named; otherwise that window keeps the message.
            if (f == m.window) r.window = s.focus;
        }
        // Input for a window that is disabled, or lies in a disabled one, is dropped; other
        // messages still pass.
        if ((isMouse(r.msg) || isKey(r.msg) || (r.msg >= WM_NCMOUSEMOVE && r.msg <= WM_NCLBUTTONDBLCLK)) &&
            !enabledChain(r.window))
            return 0;
    }
    if (!s.getHooks.empty()) {
        // The hooks see the redirected message, in the order they were added, and run over a copy
        // of the list so that they may remove themselves.
        for (auto& h : std::vector<std::pair<uintptr_t, GetMessageHook>>(s.getHooks)) {
            h.second(r);
            if (!known(s, r.window)) return 0;
        }
    }
    return send(r.window, r.msg, r.wParam, r.lParam);
}

// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE is sent
// only when the state changes.
bool enable(Handle w, bool on) {
    if (!isWindow(w)) return false;
    const bool was = !w->enabled;
    if (w->enabled != on) {
        w->enabled = on;
        if (on) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        // The focus is dropped without a WM_KILLFOCUS.
        if (!on && state().focus == w) state().focus = nullptr;
        // A disabled window is sent no mouse input, so a capture it kept would never see its
        // button come up and would swallow every later click of the program.
        if (!on && state().capture == w) releaseCapture();
        // Giving up the capture calls the procedure, which may have destroyed the window.
        if (!isWindow(w)) return was;
        if (w->proc) w->proc(w, WM_ENABLE, on ? 1 : 0, 0);
    }
    return was;
}

bool isEnabled(Handle w) { return isWindow(w) && w->enabled; }

// Returns the window that had the focus. An unknown window changes nothing, while null takes the
// focus away.
Handle setFocus(Handle w) {
    State& s = state();
    Handle old = s.focus;
    if (w && !isWindow(w)) return old;
    if (old == w) return old;
    // Stored before either message goes out, so getFocus called from those procedures returns the
    // new window.
    s.focus = w;
    if (old && known(s, old) && old->proc) old->proc(old, WM_KILLFOCUS, uintptr_t(w), 0);
    if (w && w->proc) w->proc(w, WM_SETFOCUS, uintptr_t(old), 0);
    return old;
}

Handle getFocus() { return state().focus; }

// An unknown or null window clears the capture. Returns the previous holder.
Handle setCapture(Handle w) {
    State& s = state();
    Handle old = s.capture;
    s.capture = isWindow(w) ? w : nullptr;
    // The window that loses the mouse is told, as by a release: a pressed button lets go.
    if (old && old != s.capture && known(s, old) && old->proc) old->proc(old, WM_CAPTURECHANGED, 0, intptr_t(s.capture));
    return old;
}

void releaseCapture() {
    State& s = state();
    Handle old = s.capture;
    // Cleared before the message, so a capture set again by the WM_CAPTURECHANGED procedure is
    // kept.
    s.capture = nullptr;
    if (old && known(s, old) && old->proc) old->proc(old, WM_CAPTURECHANGED, 0, 0);
}

Handle getCapture() { return state().capture; }

bool isIconic(Handle w) { return isWindow(w) && w->minimized; }

void setActiveWindow(Handle w) {
    State& s = state();
    if (w && !isWindow(w)) return;
    // Only a top-level window or an owned popup is active: a child handed in (a panel giving the
    // activation back to the window it lies in) activates the window it belongs to, so the
    // program's keys, read only while the main window is active, work again.
    while (w && w->parent) w = w->parent;
    Handle old = s.active;
    if (old == w) return;
    // Stored before the messages, so setting the same window again from a procedure returns early
    // and the calls do not go round in circles.
    s.active = w;
    // A window with a frame of its own draws it active or inactive.
    auto framed = [&](Handle h) { return h && known(s, h) && h->proc && (h->nc.left || h->nc.top || h->nc.right || h->nc.bottom); };
    // Each handle is looked up just before its call, as the procedure called before it may have
    // destroyed that window.
    if (framed(old)) old->proc(old, WM_NCACTIVATE, 0, 0);
    if (framed(w)) w->proc(w, WM_NCACTIVATE, 1, 0);
    // Only the deactivation is told: a popup that loses it closes. The window that becomes
    // active learns nothing (the main window reads WM_ACTIVATE as its minimise state).
    if (old && known(s, old) && old->proc) old->proc(old, WM_ACTIVATE, WA_INACTIVE, intptr_t(w));
}

Handle getActiveWindow() { return state().active; }

Handle getParent(Handle w) { return isWindow(w) ? w->parent : nullptr; }
Handle getOwner(Handle w) { return isWindow(w) ? w->owner : nullptr; }
int getId(Handle w) { return isWindow(w) ? w->id : 0; }

namespace {
// The neighbour in the parent's children or the owner's popups; null past either end and for
// top-level windows, which have no such list.
Handle siblingOf(Handle w, int step) {
    if (!isWindow(w)) return nullptr;
    const std::vector<Handle>* list = w->parent ? &w->parent->children : w->owner ? &w->owner->popups : nullptr;
    if (!list) return nullptr;
    auto it = std::find(list->begin(), list->end(), w);
    const ptrdiff_t i = (it - list->begin()) + step;
    return i >= 0 && i < ptrdiff_t(list->size()) ? (*list)[size_t(i)] : nullptr;
}
}  // namespace

Handle getNextSibling(Handle w) { return siblingOf(w, 1); }
Handle getPrevSibling(Handle w) { return siblingOf(w, -1); }

// The window shares the region instead of copying it; null gives back the whole rectangle.
void setWindowRegion(Handle w, std::shared_ptr<const Region> region) {
    if (!isWindow(w)) return;
    w->region = std::move(region);
    gdiChanged();
}

std::shared_ptr<const Region> getWindowRegion(Handle w) { return isWindow(w) ? w->region : nullptr; }

// The deepest visible window at a screen point. All owned popups are tried before any top-level
// window, since they lie above them; in both passes the window created later wins.
Handle windowFromPoint(Point screen) {
    State& s = state();
    std::vector<Handle> tops;
    for (Handle w : s.windows)
        if (isTopLevel(w)) tops.push_back(w);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Handle p = popupAt(*it, screen)) {
            const Rect in = insetsOf(p);
            Point q{screen.x - p->rect.left - in.left, screen.y - p->rect.top - in.top};
            const Rect cl = getClientRect(p);
            Handle c = q.x >= 0 && q.y >= 0 && q.x < cl.right && q.y < cl.bottom ? childAt(p, q) : nullptr;
            return c ? c : p;
        }
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Handle w = *it;
        if (!w->visible) continue;
        // A top-level window counts by its client area alone, so a point on its frame finds
        // nothing there.
        const Rect c = clientOnScreen(w);
        if (screen.x < c.left || screen.x >= c.right || screen.y < c.top || screen.y >= c.bottom) continue;
        Point q{screen.x - c.left, screen.y - c.top};
        Handle child = childAt(w, q);
        return child ? child : w;
    }
    return nullptr;
}

std::vector<Handle> ownedPopups(Handle root) { return isWindow(root) ? popupsOf(root) : std::vector<Handle>(); }

int cursorHeight() { return 32; }

void messageBeep(int type) { plat::dbg::debugOut("message beep " + std::to_string(type) + "\n"); }

namespace {
// Both hook lists: ids from one counter, removal by id.
template <class Hook> uintptr_t addHook(std::vector<std::pair<uintptr_t, Hook>>& hooks, Hook hook) {
    // Mouse hooks and message hooks share this counter, so no id appears in both lists.
    const uintptr_t id = state().nextHookId++;
    hooks.emplace_back(id, std::move(hook));
    return id;
}
template <class Hook> void removeHook(std::vector<std::pair<uintptr_t, Hook>>& hooks, uintptr_t id) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }), hooks.end());
}
}  // namespace

uintptr_t addMouseHook(MouseHook hook) { return addHook(state().mouseHooks, std::move(hook)); }
void removeMouseHook(uintptr_t id) { removeHook(state().mouseHooks, id); }

std::vector<Handle> getChildren(Handle w) { return isWindow(w) ? w->children : std::vector<Handle>(); }

// In the order of creation, with owned popups and children left out.
std::vector<Handle> topLevelWindows() {
    std::vector<Handle> out;
    for (Handle w : state().windows)
        if (isTopLevel(w)) out.push_back(w);
    return out;
}

// The flag belongs to the whole tree, so a child passes the call on to its root.
void setGdiShown(Handle w, bool on) {
    if (!isWindow(w)) return;
    while (w->parent) w = w->parent;
    if (w->gdiShown == on) return;
    w->gdiShown = on;
    gdiChanged();
}

bool gdiShown(Handle w) {
    if (!isWindow(w)) return false;
    while (w->parent) w = w->parent;
    return w->gdiShown;
}

void invalidate(Handle w) {
    // Each call queues a paint message of its own; they are not merged.
    if (isWindow(w)) post(w, WM_PAINT, 0, 0);
}

// Paints at once by calling the procedure, without the queue. Paint messages already posted stay
// there.
void updateNow(Handle w, bool children) {
    if (!isWindow(w)) return;
    if (w->proc && w->visible) w->proc(w, WM_PAINT, 0, 0);
    if (children)
        for (Handle c : std::vector<Handle>(w->children))
            if (isWindow(c)) updateNow(c, true);
}

// A null filter matches the messages of every window. Returns how many were removed.
int removeMessages(Handle filter, uint32_t msg) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const size_t before = s.queue.size();
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [&](const Message& m) { return m.msg == msg && (!filter || m.window == filter); }),
                  s.queue.end());
    return int(before - s.queue.size());
}

// Runs a nested message loop until endModal, the destruction of the dialog or WM_QUIT ends it, and
// returns the result; -1 for the last two and for an unknown dialog.
int runModal(Handle dialog, const std::function<void()>& eachPass) {
    State& s = state();
    if (!isWindow(dialog)) return -1;
    s.modals.push_back(State::Modal{dialog, false, 0});
    // The entry is found by index and not by reference: a nested runModal may grow the vector and
    // move its elements.
    const size_t depth = s.modals.size();
    Message m;
    for (;;) {
        if (s.modals[depth - 1].ended) break;
        if (peek(m)) {
            if (m.msg == WM_QUIT) {
                // peek has removed the quit message, so it is put back with the same code for the
                // loop outside.
                postQuit(int(intptr_t(m.wParam)));  // the outer loop ends too
                s.modals[depth - 1].ended = true;
                s.modals[depth - 1].result = -1;
                break;
            }
            translate(m);
            dispatch(m);
            continue;
        }
        // Called only when no message is waiting, so a busy queue postpones it. It may end the
        // loop itself, hence the test after it.
        if (eachPass) eachPass();
        if (s.modals[depth - 1].ended) break;
        // Keeps an idle loop from spinning; in the Test profile the sleep is also what moves the
        // clock and lets timers come due.
        plat::time::sleepMs(plat::profile::current() == plat::profile::Profile::Test ? 10 : 5);
    }
    const int result = s.modals[depth - 1].result;
    // Drops this loop's entry from the top of the stack.
    s.modals.resize(depth - 1);
    return result;
}

// Marks the first running entry for the dialog; the loop stops at its next test. The window is not
// destroyed, and false means that no running loop was found.
bool endModal(Handle dialog, int result) {
    for (auto& m : state().modals)
        if (m.dialog == dialog && !m.ended) {
            m.ended = true;
            m.result = result;
            return true;
        }
    return false;
}

bool inModal(Handle dialog) {
    for (auto& m : state().modals)
        if (m.dialog == dialog && !m.ended) return true;
    return false;
}

void postQuit(int exitCode) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The exit code goes through intptr_t, so a negative one such as -1 comes back unchanged
        // when run or runModal casts it again.
        s.queue.push_back(Message{nullptr, WM_QUIT, uintptr_t(intptr_t(exitCode)), 0, plat::time::tickMs(), {}});
    }
    s.wake.notify_all();
}

// The main loop; returns the exit code from WM_QUIT.
int run(const std::function<bool(int)>& onIdle) {
    int idleCount = 0;
    Message m;
    for (;;) {
        // Only looks, so the message stays for get below. onIdle receives 0, 1, 2 and so on until
        // it returns false or a message arrives; then get takes over and sleeps if need be.
        while (!peek(m, nullptr, 0, 0, false)) {
            if (!onIdle || !onIdle(idleCount++)) break;
        }
        if (!get(m)) return int(intptr_t(m.wParam));
        translate(m);
        dispatch(m);
        idleCount = 0;
    }
}

namespace {
// As the platform does, shorter periods run at its shortest one: a timer never floods the queue.
constexpr uint32_t kMinTimerMs = 10;
}  // namespace

// Starts a timer, or restarts the one with the same window and id. Returns 0 for an unknown
// window.
uintptr_t setTimer(Handle w, uintptr_t id, uint32_t periodMs) {
    periodMs = std::max(periodMs, kMinTimerMs);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (w && !known(s, w)) return 0;
    // Without a window and an id one is assigned; without a window but with an id, the given one
    // is used.
    if (!w && id == 0) id = s.nextTimerId++;
    for (Timer& t : s.timers) {
        if (t.window == w && t.id == id) {
            t.period = periodMs;
            t.next = plat::time::tickMs() + periodMs;
            return id;
        }
    }
    s.timers.push_back(Timer{w, id, periodMs, plat::time::tickMs() + periodMs, nullptr});
    // A window's timer may have the id 0, yet 0 is the sign of failure, so 1 is returned.
    return id ? id : 1;
}

// The id is always a new one, so a call adds a timer and never restarts another. dispatch finds
// the procedure by this id.
uintptr_t setThreadTimer(uint32_t periodMs, std::function<void(uintptr_t id)> proc) {
    periodMs = std::max(periodMs, kMinTimerMs);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uintptr_t id = s.nextTimerId++;
    // Held through a shared pointer so that dispatch can keep the function alive while it runs,
    // even if it kills its own timer.
    s.timers.push_back(Timer{nullptr, id, periodMs, plat::time::tickMs() + periodMs,
                             std::make_shared<std::function<void(uintptr_t)>>(std::move(proc))});
    return id;
}

// Timers made by setThreadTimer are killed with a null window.
bool killTimer(Handle w, uintptr_t id) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == s.timers.end()) return false;
    s.timers.erase(it);
    // A pending message of the timer goes with it.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [&](const Message& m) { return m.msg == WM_TIMER && m.window == w && m.wParam == id; }),
                  s.queue.end());
    return true;
}

Point screenSize() { return host().screenSize(); }
int desktopDepth() { return host().desktopDepth(); }

void setMessageBoxScript(std::function<int(const std::string&, const std::string&, uint32_t)> sc) {
    state().boxScript = std::move(sc);
}

// Asks the host in the Desktop profile; if that shows nothing, the script answers, and without a
// script the box is confirmed. The parent window is ignored.
int messageBox(Handle, const std::string& text, const std::string& caption, uint32_t type) {
    int answer = 0;
    if (plat::profile::current() == plat::profile::Profile::Desktop &&
        host().showMessageBox(text, caption, type, answer))
        return answer;
    plat::dbg::debugOut("message box \"" + caption + "\": " + text + "\n");
    if (state().boxScript) return state().boxScript(text, caption, type);
    // The low four bits of the type choose the set of buttons; the rest, such as the icon, does
    // not matter for the answer.
    switch (type & 0xF) {
        case MB_OKCANCEL: return IDOK;
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        default: return IDOK;
    }
}

// What a procedure falls back on: the title, drags from the caption or border, system commands and
// the hit test. Other messages give 0.
intptr_t defWindowProc(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    State& s = state();
    if (!known(s, w)) return 0;
    switch (msg) {
        case WM_SETTEXT:
            // lParam is a zero-terminated string; null empties the title.
            w->title = lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
            if (w->native) host().updateNative(w, clientOnScreen(w), w->style, w->visible);
            return 1;
        case WM_GETTEXT: {
            // wParam: the buffer's size, the closing zero included.
            if (!lParam || wParam == 0) return 0;
            // A six-letter title with a buffer of 4 copies three characters and the zero, and
            // returns 3.
            const size_t n = std::min(size_t(wParam) - 1, w->title.size());
            std::memcpy(reinterpret_cast<char*>(lParam), w->title.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return intptr_t(n);
        }
        case WM_GETTEXTLENGTH: return intptr_t(w->title.size());
        // Only notes the start of the drag and returns; the following mouse messages move or size
        // the window in dispatch.
        case WM_NCLBUTTONDOWN: {
            const intptr_t hit = intptr_t(wParam);
            const bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
            if (hit != HTCAPTION && !sizing) return 0;
            if (w->zoomed) return 0;  // a maximised window stays where it is
            MinMaxInfo mm;
            if (sizing && w->proc) {
                const SharedProc proc = w->proc;
                proc(w, WM_GETMINMAXINFO, 0, intptr_t(&mm));
                if (!known(s, w)) return 0;
            }
            s.moving = w;
            // A screen point, as dispatch packs it for non-client messages.
            s.moveFrom = unpackPoint(lParam);
            s.moveRect = getWindowRect(w);
            s.sizingEdge = sizing ? hit : 0;
            s.minTrack = Point{std::max(0, mm.minTrackSize.x), std::max(0, mm.minTrackSize.y)};
            s.maxTrack = Point{std::max(0, mm.maxTrackSize.x), std::max(0, mm.maxTrackSize.y)};
            return 0;
        }
        case WM_SYSCOMMAND:
            // The platform uses the low four bits of wParam for itself, so they are masked off.
            switch (wParam & 0xFFF0) {
                // Sent as WM_CLOSE to the window's own procedure, which decides what closing
                // means.
                case SC_CLOSE: return send(w, WM_CLOSE, 0, 0);
                case SC_MINIMIZE: show(w, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: show(w, SW_SHOWMAXIMIZED); return 0;
                case SC_RESTORE: show(w, SW_RESTORE); return 0;
                default: return 0;
            }
        case WM_NCHITTEST: {
            const Rect c = clientOnScreen(w);
            const Point p = unpackPoint(lParam);
            return p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom ? HTCLIENT : HTNOWHERE;
        }
        default: return 0;
    }
}

bool setWindowText(Handle w, const std::string& text) {
    // Sent and not stored directly, so a control that keeps its own text, such as the edit, can
    // take it. Send returns after the call, so the string outlives its use.
    return isWindow(w) && send(w, WM_SETTEXT, 0, intptr_t(text.c_str())) != 0;
}

std::string getWindowText(Handle w) {
    if (!isWindow(w)) return {};
    const intptr_t n = send(w, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    // One more than the length, for the closing zero that WM_GETTEXT writes.
    std::string out(size_t(n) + 1, '\0');
    const intptr_t got = send(w, WM_GETTEXT, out.size(), intptr_t(out.data()));
    // Cuts off the zero. The clamp keeps a procedure's odd answer, negative or larger than its own
    // length, from giving a wrong size.
    out.resize(size_t(std::clamp<intptr_t>(got, 0, n)));
    return out;
}

WindowProc getProc(Handle w) { return isWindow(w) ? w->proc.function() : WindowProc(); }

// Returns the former procedure so that the new one can pass messages on to it.
WindowProc setProc(Handle w, WindowProc proc) {
    if (!isWindow(w)) return WindowProc();
    WindowProc old = w->proc.function();
    w->proc = std::move(proc);
    return old;
}

// Replaces the value of an existing name. The window keeps the bare pointer and frees nothing when
// it is destroyed.
bool setProp(Handle w, const std::string& name, void* value) {
    if (!isWindow(w)) return false;
    for (auto& p : w->props)
        if (p.first == name) {
            p.second = value;
            return true;
        }
    w->props.emplace_back(name, value);
    return true;
}

void* getProp(Handle w, const std::string& name) {
    if (!isWindow(w)) return nullptr;
    for (const auto& p : w->props)
        if (p.first == name) return p.second;
    return nullptr;
}

// Returns the stored pointer so that the caller can release what it points to; null when the name
// is missing.
void* removeProp(Handle w, const std::string& name) {
    if (!isWindow(w)) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == name) {
            void* v = it->second;
            w->props.erase(it);
            return v;
        }
    return nullptr;
}

namespace {
// Null for an unknown window or any bar but the two single ones. The pointer leads into the window
// and dies with it.
ScrollInfo* barOf(Handle w, int bar) {
    if (!isWindow(w) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return &w->bars[bar];
}
}  // namespace

// Takes over the fields that the mask names, then brings page and position back into range.
// Returns the position really set.
int setScrollInfo(Handle w, int bar, const ScrollInfo& info, bool) {
    ScrollInfo* b = barOf(w, bar);
    if (!b) return 0;
    if (info.mask & SIF_RANGE) b->min = info.min, b->max = std::max(info.min, info.max);
    if (info.mask & SIF_PAGE) b->page = info.page;
    if (info.mask & SIF_POS) b->pos = info.pos;
    // In 64 bits, since a range across all of int would overflow 32.
    const int64_t span = int64_t(b->max) - b->min + 1;
    if (int64_t(b->page) > span) b->page = uint32_t(span);
    const int64_t top = int64_t(b->max) - std::max<int64_t>(int64_t(b->page) - 1, 0);
    // The last position still shows a full page: range 0 to 99, page 10 and position 95 give 99 -
    // 9 = 90. With page 0 the position may reach the maximum.
    b->pos = int(std::clamp<int64_t>(b->pos, b->min, std::max<int64_t>(b->min, top)));
    return b->pos;
}

// Fills in only the fields that the caller's mask names and leaves the others alone.
bool getScrollInfo(Handle w, int bar, ScrollInfo& info) {
    ScrollInfo* b = barOf(w, bar);
    if (!b) return false;
    if (info.mask & SIF_RANGE) info.min = b->min, info.max = b->max;
    if (info.mask & SIF_PAGE) info.page = b->page;
    if (info.mask & SIF_POS) info.pos = b->pos;
    if (info.mask & SIF_TRACKPOS) info.trackPos = b->trackPos;
    return true;
}

bool showScrollBar(Handle w, int bar, bool on) {
    if (!isWindow(w) || (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)) return false;
    // Each test excludes the other bar alone, so SB_BOTH passes both.
    if (bar != SB_VERT) w->barShown[SB_HORZ] = on;
    if (bar != SB_HORZ) w->barShown[SB_VERT] = on;
    return true;
}

// barOf comes first, which keeps a wrong bar from being used as an index.
bool isScrollBarShown(Handle w, int bar) { return barOf(w, bar) && w->barShown[bar]; }

bool enableScrollBar(Handle w, int bar, uint32_t) { return isWindow(w) && (bar == SB_HORZ || bar == SB_VERT || bar == SB_BOTH); }

uintptr_t addGetMessageHook(GetMessageHook hook) { return addHook(state().getHooks, std::move(hook)); }
void removeGetMessageHook(uintptr_t id) { removeHook(state().getHooks, id); }

// One caret position for the whole process; the edit with the focus writes it.
void setCaretPos(Point p) { state().caret = p; }
Point getCaretPos() { return state().caret; }
uint32_t getCaretBlinkTime() { return 500; }

// Cuts a rectangle out row by row. Ends are exclusive: a span 0 to 10 less 3 to 6 leaves 0 to 3
// and 6 to 10. The pieces keep the sorted order that the other methods need.
void Region::subtract(const Rect& r) {
    std::vector<Span> kept;
    kept.reserve(spans.size() + 4);
    for (const Span& sp : spans) {
        if (sp.y < r.top || sp.y >= r.bottom || sp.x1 <= r.left || sp.x0 >= r.right) {
            kept.push_back(sp);
            continue;
        }
        if (sp.x0 < r.left) kept.push_back(Span{sp.y, sp.x0, r.left});
        if (sp.x1 > r.right) kept.push_back(Span{sp.y, r.right, sp.x1});
    }
    spans = std::move(kept);
}

// One span for each row; a rectangle without width or height gives an empty region.
Region Region::rect(const Rect& r) {
    Region out;
    for (int32_t y = r.top; y < r.bottom; ++y) out.addSpan(y, r.left, r.right);
    return out;
}

// Inserts at the sorted place, by row and then by left end; contains and bounds rely on that
// order. Overlapping spans are kept side by side and not merged.
void Region::addSpan(int32_t y, int32_t x0, int32_t x1) {
    if (x1 <= x0) return;
    const Span s{y, x0, x1};
    auto it = std::upper_bound(spans.begin(), spans.end(), s,
                               [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    spans.insert(it, s);
}

// The other region must not be this one, since its spans are walked while new ones are inserted
// here.
void Region::unite(const Region& other) {
    for (const Span& s : other.spans) addSpan(s.y, s.x0, s.x1);
}

// Spans that end up empty are dropped, and the order of the rest is kept.
void Region::clip(const Rect& r) {
    std::vector<Span> kept;
    for (Span s : spans) {
        if (s.y < r.top || s.y >= r.bottom) continue;
        s.x0 = std::max(s.x0, r.left), s.x1 = std::min(s.x1, r.right);
        if (s.x1 > s.x0) kept.push_back(s);
    }
    spans = std::move(kept);
}

// A binary search finds the first span of the row; the row is then scanned, as its spans may
// overlap.
bool Region::contains(int32_t x, int32_t y) const {
    auto it = std::lower_bound(spans.begin(), spans.end(), y, [](const Span& a, int32_t v) { return a.y < v; });
    for (; it != spans.end() && it->y == y; ++it)
        if (x >= it->x0 && x < it->x1) return true;
    return false;
}

Rect Region::bounds() const {
    if (spans.empty()) return Rect{};
    // The rows come from the first and last span thanks to the order, plus 1 for the exclusive
    // bottom. Left and right need the pass over all spans.
    Rect r{spans.front().x0, spans.front().y, spans.front().x1, spans.back().y + 1};
    for (const Span& s : spans) r.left = std::min(r.left, s.x0), r.right = std::max(r.right, s.x1);
    return r;
}

namespace {
// What an edit control keeps beside its window, found by handle. The text is a byte string, and
// limit, anchor and caret count bytes.
struct EditState {
    std::string text;
    size_t limit = kDefaultEditLimit;
    uint32_t style = 0;
    size_t anchor = 0, caret = 0;  // the selection runs between them; the caret is where typing goes
    // The first line in view. A single-line edit leaves it at 0.
    int firstLine = 0;
    std::shared_ptr<gfx2d::Font> font;
    // A cache of where each line starts and ends in the text; linesOf rebuilds it when linesValid
    // is false or the width differs.
    std::vector<gfx2d::TextLine> lines;
    bool linesValid = false;
    int linesWidth = -1;
};
// Edit controls are made and used on the thread of the message loop.
std::map<Handle, EditState>& edits() {
    // A map keeps its elements in place when others are added, so an EditState reference held
    // during a callback survives the creation of another edit, though not the destruction of its
    // own.
    static std::map<Handle, EditState> m;
    return m;
}

EditState* editOf(Handle w) {
    auto it = edits().find(w);
    return it == edits().end() ? nullptr : &it->second;
}

bool multiline(const EditState& e) { return (e.style & ES_MULTILINE) != 0; }
// At least 1, as callers divide by it; 16 stands in while no font is set.
int lineHeightOf(const EditState& e) { return e.font ? std::max(1, e.font->height()) : 16; }

// The reference is to the cache itself, so its content changes with the next rebuild; do not keep
// it across a change of the text.
const std::vector<gfx2d::TextLine>& linesOf(Handle w, EditState& e) {
    const int width = getClientRect(w).width();
    if (!e.linesValid || e.linesWidth != width) {
        // Only a multiline edit wraps; otherwise the whole text is one line.
        if (multiline(e)) gfx2d::breakTextLines(e.font.get(), e.text, width, true, e.lines);
        else e.lines.assign(1, gfx2d::TextLine{0, e.text.size()});
        e.linesValid = true;
        e.linesWidth = width;
    }
    return e.lines;
}

// The line holding a character; a line break's characters belong to the line they end.
int lineOfChar(const std::vector<gfx2d::TextLine>& lines, size_t ch) {
    int line = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].start <= ch) line = int(i);
        else break;
    return line;
}

// Without a font every width is 0, so points and caret fall on the start of a line.
int widthOf(const EditState& e, size_t from, size_t to) {
    if (!e.font || to <= from) return 0;
    return e.font->textWidth(e.text.data() + from, to - from);
}

size_t selStart(const EditState& e) { return std::min(e.anchor, e.caret); }
size_t selEnd(const EditState& e) { return std::max(e.anchor, e.caret); }

// Tells the parent by WM_COMMAND with the code in the high and the id in the low 16 bits. An edit
// with id 0 stays silent. The parent's procedure may destroy the edit, so its state must not be
// used unchecked afterwards.
void notifyParent(Handle w, uint32_t code) {
    if (!isWindow(w) || w->id == 0 || !w->parent) return;
    send(w->parent, WM_COMMAND, uintptr_t((code << 16) | (uint32_t(w->id) & 0xFFFF)), intptr_t(w));
}

Point caretPoint(Handle w, EditState& e) {
    const auto& lines = linesOf(w, e);
    const int line = lineOfChar(lines, e.caret);
    // A caret among the characters of a line break is drawn at the end of the visible line.
    const size_t end = std::min(e.caret, lines[size_t(line)].end);
    return Point{widthOf(e, lines[size_t(line)].start, end), (line - e.firstLine) * lineHeightOf(e)};
}

// Keeps the caret's line in view; tells the parent when the view scrolled.
void showCaret(Handle w, EditState& e) {
    if (multiline(e)) {
        const auto& lines = linesOf(w, e);
        const int line = lineOfChar(lines, e.caret);
        // Whole lines that fit, but at least one, so that a very low edit can still scroll to its
        // caret.
        const int visible = std::max(1, getClientRect(w).height() / lineHeightOf(e));
        const int before = e.firstLine;
        if (line < e.firstLine) e.firstLine = line;
        if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
        e.firstLine = std::clamp(e.firstLine, 0, int(lines.size()) - 1);
        // The caret position is shared by the process, so an edit without the focus must not write
        // it.
        if (getFocus() == w) setCaretPos(caretPoint(w, e));
        // Last in the branch, since the state may be gone after the parent has been told.
        if (e.firstLine != before) notifyParent(w, EN_VSCROLL);
        return;
    }
    if (getFocus() == w) setCaretPos(caretPoint(w, e));
}

// The byte position nearest to a client point. Points outside the text are clamped to the first or
// last line and to the ends of a line.
size_t charFromPoint(Handle w, EditState& e, Point p) {
    const auto& lines = linesOf(w, e);
    // A point above the client area counts as the line before the first visible one, which lets a
    // drag scroll upwards.
    const int line = std::clamp(e.firstLine + (p.y < 0 ? -1 : p.y / lineHeightOf(e)), 0, int(lines.size()) - 1);
    const gfx2d::TextLine& l = lines[size_t(line)];
    size_t best = l.start;
    for (size_t c = l.start; c < l.end; ++c) {
        // Past the middle of a character the caret goes after it.
        const int mid = (widthOf(e, l.start, c) + widthOf(e, l.start, c + 1)) / 2;
        if (p.x >= mid) best = c + 1;
        else break;
    }
    return best;
}

// Replaces the selection with the text as far as the limit lets it; false when nothing changed.
bool replaceSelection(Handle w, EditState& e, const std::string& with) {
    const size_t a = selStart(e), b = selEnd(e);
    // The room left once the selection is gone: limit 10, text 9 and 2 selected give 10 - 7 = 3.
    // The comparison first keeps the unsigned subtraction from wrapping.
    const size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
    const std::string put = with.substr(0, room);
    if (a == b && put.empty()) return false;
    e.text.replace(a, b - a, put);
    e.anchor = e.caret = a + put.size();
    // Must come before showCaret, which works out lines from the new text.
    e.linesValid = false;
    showCaret(w, e);
    // Comes last, as the parent may destroy the edit in answer.
    notifyParent(w, EN_CHANGE);
    return true;
}

// Replaces the whole text, cut to the limit, and scrolls to the top before bringing the caret into
// view. It sends no EN_CHANGE; a caller that wants one sends it.
void setTextOf(Handle w, EditState& e, const std::string& text, size_t caret) {
    if (text.size() > e.limit)
        plat::dbg::debugOut("edit: a text of " + std::to_string(text.size()) + " characters is cut to " +
                            std::to_string(e.limit) + "\n");
    e.text = text.substr(0, e.limit);
    e.anchor = e.caret = std::min(caret, e.text.size());
    e.firstLine = 0;
    e.linesValid = false;
    showCaret(w, e);
}

// "\r\n" moves and deletes as one.
size_t stepBack(const EditState& e, size_t at) {
    // In "ab\r\n" position 4 goes back to 2, so the caret never stops between the two characters.
    if (at == 0) return 0;
    if (at >= 2 && e.text[at - 1] == '\n' && e.text[at - 2] == '\r') return at - 2;
    return at - 1;
}
// The way forward: in "ab\r\n" position 2 goes to 4. At the end of the text it stays there.
size_t stepOn(const EditState& e, size_t at) {
    if (at >= e.text.size()) return e.text.size();
    if (e.text[at] == '\r' && at + 1 < e.text.size() && e.text[at + 1] == '\n') return at + 2;
    return at + 1;
}

intptr_t packPos(int x, int y) { return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
}  // namespace

// Wraps a window around the edit's procedure. The hook sees each message first and, by returning
// true, ends it with its own result.
Handle createEdit(const CreateParams& params, size_t limit, EditHook hook) {
    CreateParams p = params;
    p.proc = [hook](Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        intptr_t result = 0;
        // WM_DESTROY is kept apart because a hook must not be able to stop the state from being
        // erased.
        if (msg != WM_DESTROY && hook && hook(w, msg, wParam, lParam, result)) return result;
        if (msg == WM_DESTROY) {
            if (hook) hook(w, msg, wParam, lParam, result);
            edits().erase(w);
            return 0;
        }
        return editDefault(w, msg, wParam, lParam);
    };
    // The state exists before the window's first message.
    Handle w = createWindow(p);
    if (w) {
        EditState& e = edits()[w];
        e.limit = limit;
        e.style = params.style;
        // The title serves as the first text, with the caret at its end. It is set after the
        // limit, so it is cut to it.
        if (!params.title.empty()) setTextOf(w, e, params.title, params.title.size());
    }
    return w;
}

Handle createEdit(const CreateParams& params) { return createEdit(params, kDefaultEditLimit, nullptr); }

// The edit's own handling of a message, after the hook has let it through. Messages it does not
// know go to defWindowProc.
intptr_t editDefault(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    EditState* ep = editOf(w);
    // There is no state during WM_CREATE, since createEdit adds it after createWindow has
    // returned; such messages give 0.
    if (!ep) return 0;
    EditState& e = *ep;
    const bool readOnly = (e.style & ES_READONLY) != 0;
    switch (msg) {
        case WM_CHAR:
            if (readOnly) return 0;
            if (wParam == 8) {
                // Without a selection the character before the caret is selected first, so one
                // path deletes both cases.
                if (selStart(e) == selEnd(e)) e.anchor = stepBack(e, e.caret);
                replaceSelection(w, e, std::string());
            } else if (wParam == 0x0D) {
                // A return without ES_WANTRETURN or in a single-line edit is ignored; otherwise it
                // goes in as two characters.
                if (multiline(e) && (e.style & ES_WANTRETURN)) replaceSelection(w, e, "\r\n");
            } else if (wParam >= 0x20 && wParam != 0x7F && wParam < 0x100) {
                // Control characters and 0x7F are kept out by the test above; the rest goes in as
                // one byte.
                replaceSelection(w, e, std::string(1, char(wParam)));
            }
            return 0;
        case WM_KEYDOWN: {
            const auto& lines = linesOf(w, e);
            const int line = lineOfChar(lines, e.caret);
            size_t to = e.caret;
            switch (wParam) {
                // With a selection the arrow goes to its near edge instead of moving a step from
                // the caret.
                case 0x25: to = selStart(e) != selEnd(e) ? selStart(e) : stepBack(e, e.caret); break;  // left
                case 0x27: to = selStart(e) != selEnd(e) ? selEnd(e) : stepOn(e, e.caret); break;    // right
                case 0x24: to = lines[size_t(line)].start; break;                                    // home
                case 0x23: to = lines[size_t(line)].end; break;                                      // end
                case 0x26:                                                                           // up
                case 0x28: {                                                                         // down
                    const int next = line + (wParam == 0x26 ? -1 : 1);
                    // On the first or last line the caret stays, but the selection is still
                    // dropped below.
                    if (next < 0 || next >= int(lines.size())) break;
                    const Point at = caretPoint(w, e);
                    // Keeps the caret's x and looks for the nearest character in the other line.
                    // The y is relative to the view and may lie outside it.
                    to = charFromPoint(w, e, Point{at.x, (next - e.firstLine) * lineHeightOf(e)});
                    break;
                }
                case 0x2E:  // delete
                    if (readOnly) return 0;
                    // The same way as for backspace, but with the character after the caret.
                    if (selStart(e) == selEnd(e)) e.anchor = stepOn(e, e.caret);
                    replaceSelection(w, e, std::string());
                    return 0;
                default: return 0;
            }
            // Moving the caret always collapses the selection.
            e.anchor = e.caret = std::min(to, e.text.size());
            showCaret(w, e);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (getFocus() != w) setFocus(w);
            // The change of focus notifies the parent, which may destroy the edit; e would then
            // refer to an erased map entry.
            if (!editOf(w)) return 0;
            e.anchor = e.caret = charFromPoint(w, e, unpackPoint(lParam));
            // Mouse moves outside the window are needed to extend the selection, until the button
            // comes up.
            setCapture(w);
            showCaret(w, e);
            return 0;
        case WM_MOUSEMOVE:
            if (getCapture() != w) return 0;
            // Only the caret follows the mouse; the anchor stays at the press, and the text
            // between them is selected.
            e.caret = charFromPoint(w, e, unpackPoint(lParam));
            showCaret(w, e);
            return 0;
        case WM_LBUTTONUP:
            if (getCapture() == w) releaseCapture();
            return 0;
        case WM_SETTEXT:
            // Puts the caret at the start and tells the parent, whereas setEditText puts it at the
            // end and tells nobody.
            setTextOf(w, e, lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string(), 0);
            notifyParent(w, EN_CHANGE);
            return 1;
        case WM_GETTEXT: {
            if (!lParam || wParam == 0) return 0;
            const size_t n = std::min(size_t(wParam) - 1, e.text.size());
            std::memcpy(reinterpret_cast<char*>(lParam), e.text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return intptr_t(n);
        }
        case WM_GETTEXTLENGTH: return intptr_t(e.text.size());
        case WM_SETFONT:
            // wParam: a pointer to the font's shared pointer (copied); null: no font.
            e.font = wParam ? *reinterpret_cast<const std::shared_ptr<gfx2d::Font>*>(wParam) : nullptr;
            // Where the lines wrap depends on the widths of the font.
            e.linesValid = false;
            return 0;
        case WM_SETFOCUS:
            showCaret(w, e);
            notifyParent(w, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS: notifyParent(w, EN_KILLFOCUS); return 0;
        case EM_GETSEL:
            // Either pointer may be null. They receive full 32-bit positions, while the packed
            // result below is capped at 0xFFFF each: a selection from 3 to 7 returns 0x00070003.
            if (wParam) *reinterpret_cast<uint32_t*>(wParam) = uint32_t(selStart(e));
            if (lParam) *reinterpret_cast<uint32_t*>(lParam) = uint32_t(selEnd(e));
            return intptr_t((uint32_t(std::min<size_t>(selEnd(e), 0xFFFF)) << 16) | uint32_t(std::min<size_t>(selStart(e), 0xFFFF)));
        case EM_SETSEL: {
            // A negative start drops the selection and a negative end means the end of the text,
            // so 0 and -1 select everything.
            const intptr_t a = intptr_t(wParam), b = lParam;
            const size_t n = e.text.size();
            if (a < 0) {
                e.anchor = e.caret;  // no selection
            } else {
                e.anchor = std::min(size_t(a), n);
                e.caret = b < 0 ? n : std::min(size_t(b), n);
            }
            showCaret(w, e);
            return 0;
        }
        case EM_LIMITTEXT:
            // 0 stands for the default limit. Text already longer is not cut here, unlike in
            // setEditLimit.
            e.limit = wParam ? size_t(wParam) : kDefaultEditLimit;
            return 0;
        case EM_GETLINECOUNT: return intptr_t(linesOf(w, e).size());
        case EM_GETFIRSTVISIBLELINE: return multiline(e) ? e.firstLine : 0;
        case EM_LINEINDEX: {
            const auto& lines = linesOf(w, e);
            // A negative line means the one with the caret. A line past the last gives -1.
            const intptr_t line = intptr_t(wParam) < 0 ? lineOfChar(lines, e.caret) : intptr_t(wParam);
            return line < intptr_t(lines.size()) ? intptr_t(lines[size_t(line)].start) : -1;
        }
        case EM_LINELENGTH: {
            const auto& lines = linesOf(w, e);
            // wParam is a character position and not a line number; a negative one means the
            // caret.
            const size_t ch = intptr_t(wParam) < 0 ? e.caret : std::min(size_t(wParam), e.text.size());
            const gfx2d::TextLine& l = lines[size_t(lineOfChar(lines, ch))];
            return intptr_t(l.end - l.start);
        }
        case EM_LINEFROMCHAR: {
            const auto& lines = linesOf(w, e);
            const size_t ch = intptr_t(wParam) < 0 ? e.caret : std::min(size_t(wParam), e.text.size());
            return lineOfChar(lines, ch);
        }
        case EM_LINESCROLL:
            // Scrolls by lParam lines, negative for up, within the text. The caret does not move
            // and no EN_VSCROLL is sent.
            if (multiline(e)) e.firstLine = std::clamp(e.firstLine + int(lParam), 0, int(linesOf(w, e).size()) - 1);
            return 1;
        case EM_POSFROMCHAR: {
            // The character's top-left in the client area; -1 past the text or above the view.
            if (wParam > e.text.size()) return -1;
            const auto& lines = linesOf(w, e);
            const int line = lineOfChar(lines, size_t(wParam));
            if (line < e.firstLine) return -1;
            const size_t end = std::min(size_t(wParam), lines[size_t(line)].end);
            return packPos(widthOf(e, lines[size_t(line)].start, end), (line - e.firstLine) * lineHeightOf(e));
        }
        case EM_CHARFROMPOS: {
            const size_t ch = charFromPoint(w, e, unpackPoint(lParam));
            const int line = lineOfChar(linesOf(w, e), ch);
            // The character in the low and its line in the high 16 bits; a position beyond 0xFFFF
            // is capped.
            return intptr_t((uint32_t(line & 0xFFFF) << 16) | uint32_t(std::min<size_t>(ch, 0xFFFF)));
        }
        // The next use of the lines wraps them to the new width.
        case WM_SIZE: e.linesValid = false; return 0;
        default: return defWindowProc(w, msg, wParam, lParam);
    }
}

// Reads the state directly, without a message, so the hook does not see it; empty for a window
// that is no edit.
std::string getEditText(Handle w) {
    const EditState* e = editOf(w);
    return e ? e->text : std::string();
}

void setEditText(Handle w, const std::string& text) {
    if (EditState* e = editOf(w)) setTextOf(w, *e, text, text.size());
}

// Cuts a text that is too long at once and puts the caret at its end. Here 0 is a real limit and
// leaves no text.
void setEditLimit(Handle w, size_t limit) {
    EditState* e = editOf(w);
    if (!e) return;
    e->limit = limit;
    if (e->text.size() > limit) setTextOf(w, *e, e->text.substr(0, limit), limit);
}

bool isEdit(Handle w) { return edits().count(w) != 0; }

}  // namespace plat::ui
