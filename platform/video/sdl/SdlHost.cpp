// The desktop host: one SDL2 window per top-level window, OS events into the queue.
#include <SDL2/SDL.h>

#include <csignal>
#include <cstring>
#include <map>
#include <memory>

#include "platform/dbg.h"
#include "platform/input/input.h"
#include "platform/video/cursor.h"
#include "platform/video/gpu.h"
#include "platform/video/ui.h"

namespace plat::ui {

namespace {

// SDL keys to the platform's virtual-key codes, for the keys the program reads.
uintptr_t virtualKey(SDL_Keycode k) {
    // SDL's letter keycodes are lower-case ASCII while virtual keys use the capitals: 'c' is
    // SDLK_a + 2 and becomes 'A' + 2 = 0x43.
    if (k >= SDLK_a && k <= SDLK_z) return uintptr_t('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return uintptr_t(k);
    // F1 to F12 are consecutive on both sides, so F5 gives 0x70 + 4 = 0x74.
    if (k >= SDLK_F1 && k <= SDLK_F12) return uintptr_t(0x70 + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_RETURN: return 0x0D;
        case SDLK_SPACE: return 0x20;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        // Zero means the key has no translation; poll then posts no key message for it.
        default: return 0;
    }
}

// The cockpit's cursors on the desktop: an SDL colour cursor of the picture, or the system arrow.
void presentCursor(const Cursor* c, bool shown) {
    // The cursor made by the last call. SDL goes on using it after the call, so it has to stay
    // alive until a later one replaces it.
    static SDL_Cursor* current = nullptr;
    SDL_Cursor* next = nullptr;
    if (c && c->width > 0 && c->height > 0) {
        // The surface borrows the cursor's pixels instead of copying them, so argb must hold width
        // * height entries. The pitch is in bytes, and the masks describe 0xAARRGGBB words.
        SDL_Surface* s = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(c->argb.data()), c->width, c->height, 32,
                                                  c->width * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
        if (s) {
            // SDL copies the picture into the cursor, which is why the surface can be freed
            // straight away.
            next = SDL_CreateColorCursor(s, c->hotX, c->hotY);
            SDL_FreeSurface(s);
        }
    }
    // The replacement is set before the old cursor is freed, so the one freed is no longer in use.
    // A null next, from a missing picture or a failed creation, falls back to the system arrow.
    SDL_SetCursor(next ? next : SDL_GetDefaultCursor());
    if (current) SDL_FreeCursor(current);
    current = next;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// SDL's own handlers turn a termination signal into the quit event a closed window also gives,
// which the program answers with its "end the mission?" box: a signal then never ended it. Ours
// asks the windows to end the session; a second signal while that runs ends the process.
volatile std::sig_atomic_t g_endSession = 0;
// Runs in signal context, so it only touches a sig_atomic_t and calls functions allowed there.
// g_endSession goes from 0 to 1 here and from 1 to 2 in poll, which does the posting outside the
// handler.
extern "C" void onTerminationSignal(int sig) {
    if (g_endSession) {
        // The signal is blocked while its own handler runs, so the raised one waits until the
        // return and then meets the default action, which ends the process.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_endSession = 1;
}
void catchTerminationSignals() {
    // Zeroed flags leave the handler installed after its first run; the second signal has to reach
    // it too.
    struct sigaction a {};
    a.sa_handler = onTerminationSignal;
    sigemptyset(&a.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &a, nullptr);
}

class SdlHost : public Host {
public:
    SdlHost() { setCursorPresenter(&presentCursor); }
    // Undoes the set-up in order: the presenter goes first so no cursor call reaches SDL
    // afterwards, then the GL images while their windows still exist, then the windows, then the
    // subsystem makeSdlHost started.
    ~SdlHost() override {
        setCursorPresenter(nullptr);
        _pictures.clear();
        for (auto& [h, win] : _windows) SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool createNative(Handle w, const std::string& title, const Rect& client, uint32_t style, bool visible) override {
        Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        // WS_CAPTION is made of more than one bit, so all of them must be set; a window with a
        // border bit alone still counts as borderless.
        if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        // SDL needs a positive size, so an empty client area becomes 1 by 1.
        SDL_Window* win = SDL_CreateWindow(title.c_str(), client.left, client.top, std::max(1, client.width()),
                                           std::max(1, client.height()), flags);
        if (!win) {
            plat::dbg::debugOut(std::string("SDL_CreateWindow: ") + SDL_GetError() + "\n");
            return false;
        }
        _windows[w] = win;
        // SDL events carry a window's numeric id rather than its pointer; this second map leads
        // from there back to the handle.
        _ids[SDL_GetWindowID(win)] = w;
        return true;
    }

    void destroyNative(Handle w) override {
        auto it = _windows.find(w);
        if (it == _windows.end()) return;
        // The id can only be asked of a living window, so this comes before SDL_DestroyWindow.
        _ids.erase(SDL_GetWindowID(it->second));
        _pictures.erase(w);
        SDL_DestroyWindow(it->second);
        _windows.erase(it);
    }

    void updateNative(Handle w, const Rect& client, uint32_t style, bool visible) override {
        auto it = _windows.find(w);
        if (it == _windows.end()) return;
        SDL_Window* win = it->second;
        SDL_SetWindowBordered(win, (style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(win, std::max(1, client.width()), std::max(1, client.height()));
        SDL_SetWindowPosition(win, client.left, client.top);
        // Shown last, so the window appears with its border, size and place already settled.
        if (visible) SDL_ShowWindow(win);
        else SDL_HideWindow(win);
    }

    void poll() override {
        if (g_endSession == 1) {
            // Moved on before posting, so the windows are told once, while the value stays
            // non-zero and a further signal still ends the process.
            g_endSession = 2;
            for (auto& [h, win] : _windows) post(h, WM_ENDSESSION, 1, 0);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // The input layer reads keys and joysticks from the same pump.
            plat::input::sdl::handleEvent(&e);
            Handle w = nullptr;
            // An event can outlast its window in the queue. Its id is then unknown, the handle is
            // null and the event is dropped.
            auto find = [&](Uint32 id) {
                auto it = _ids.find(id);
                return it == _ids.end() ? nullptr : it->second;
            };
            switch (e.type) {
                case SDL_QUIT:
                    for (auto& [h, win] : _windows) post(h, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT:
                    w = find(e.window.windowID);
                    if (w && e.window.event == SDL_WINDOWEVENT_CLOSE) post(w, WM_CLOSE, 0, 0);
                    if (w && e.window.event == SDL_WINDOWEVENT_EXPOSED) post(w, WM_PAINT, 0, 0);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    w = find(e.key.windowID);
                    if (w) {
                        const uintptr_t vk = virtualKey(e.key.keysym.sym);
                        const intptr_t l = intptr_t(uint32_t(e.key.keysym.scancode) << 16);
                        if (vk) post(w, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, l);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    w = find(e.motion.windowID);
                    // Packs y into the high half and x into the low 16 bits: (300, 200) becomes
                    // 0x00C8012C. The mask on x keeps a negative x from spilling into y.
                    if (w) post(w, WM_MOUSEMOVE, 0, intptr_t((uint32_t(e.motion.y) << 16) | (uint32_t(e.motion.x) & 0xFFFF)));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    w = find(e.button.windowID);
                    if (!w) break;
                    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    // Stays zero for buttons other than left and right, which are not passed on.
                    uint32_t msg = 0;
                    if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    if (msg) post(w, msg, 0, intptr_t((uint32_t(e.button.y) << 16) | (uint32_t(e.button.x) & 0xFFFF)));
                    break;
                }
                default: break;
            }
        }
    }

    Point screenSize() override {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return Point{1024, 768};
        return Point{m.w, m.h};
    }

    int desktopDepth() override {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
        const int bpp = SDL_BITSPERPIXEL(m.format);
        // Other depths pass through, so a 565 desktop reports 16.
        return bpp == 24 ? 32 : bpp;  // an X visual of depth 24 is stored in 32 bits
    }

    bool showMessageBox(const std::string& text, const std::string& caption, uint32_t type, int& answer) override {
        SDL_MessageBoxButtonData buttons[3];
        int n = 0;
        // The low four bits choose the button set; the icon and default-button bits above them are
        // ignored.
        switch (type & 0xF) {
            case MB_OKCANCEL: buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
                              buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}; break;
            case MB_YESNO: buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
                           buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}; break;
            case MB_YESNOCANCEL: buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
                                 buttons[n++] = {0, IDNO, "No"};
                                 buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}; break;
            default: buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"}; break;
        }
        SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(), n, buttons, nullptr};
        int id = 0;
        if (SDL_ShowMessageBox(&data, &id) != 0) return false;
        // SDL reports -1 when the box is closed without a button, which counts as Cancel. If no
        // box could be shown, answer is left untouched.
        answer = id < 0 ? IDCANCEL : id;
        return true;
    }

    void* nativeWindow(Handle w) override {
        auto it = _windows.find(w);
        return it == _windows.end() ? nullptr : it->second;
    }

    bool showsImages() const override { return true; }

    // Through the GL context the 3D device shares: the picture becomes an image of its own size,
    // shown scaled to the window.
    bool presentImage(Handle w, const uint32_t* xrgb, int width, int height) override {
        auto it = _windows.find(w);
        if (it == _windows.end() || width <= 0 || height <= 0 || !plat::gl::ensureContext(it->second)) return false;
        Picture& p = _pictures[w];
        // Surface and image are replaced together when the size changes. A failed createImage
        // leaves gpu null, so the next call tries again.
        if (!p.gpu || p.surface->width() != width || p.surface->height() != height) {
            surf::SurfaceDesc d;
            d.width = width, d.height = height;
            d.format = surf::formatX888();
            d.formatGiven = true;
            p.surface = std::make_unique<surf::Surface>(nullptr, d);
            p.gpu = plat::gl::createImage(width, height);
            if (!p.gpu) return false;
        }
        // One copy is enough because both sides have rows of exactly width * 4 bytes; xrgb must
        // hold width * height pixels.
        std::memcpy(p.surface->cpu().data(), xrgb, size_t(width) * size_t(height) * 4);
        p.gpu->upload(*p.surface);
        return p.gpu->present(Rect{0, 0, width, height}, it->second);
    }

    const char* name() const override { return "sdl"; }

private:
    struct Picture {
        std::unique_ptr<surf::Surface> surface;
        std::unique_ptr<surf::GpuImage> gpu;
    };
    std::map<Handle, Picture> _pictures;
    std::map<Handle, SDL_Window*> _windows;
    std::map<Uint32, Handle> _ids;
};

}  // namespace

std::unique_ptr<Host> makeSdlHost() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        plat::dbg::debugOut(std::string("SDL video: ") + SDL_GetError() + "\n");
        return nullptr;
    }
    // Comes after SDL's start, so these handlers replace any that SDL installed for the same
    // signals.
    catchTerminationSignals();
    return std::make_unique<SdlHost>();
}

}  // namespace plat::ui
