/*
 * Runs a push button in a child window of its own: mouse messages come in through onMessage,
 * pictures go out through paint, and the parent hears of each change through notify. A press takes
 * the mouse capture, and until the release the pointer's crossings of the edge animate the button
 * in and out. The animation sleeps between pictures on the calling thread, so no other message is
 * handled there meanwhile. The bitmaps are loaded by base name before the window exists, because
 * the first one gives the window its size.
 */
#include "app/BitmapButton.h"

#include "SoundUnit/SoundUnit.h"
#include "app/CMainWindow.h"
#include "app/SoundParams.h"
#include "app/SurfaceHelpers.h"
#include "platform/time.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

BitmapButton::BitmapButton() = default;

BitmapButton::~BitmapButton() {
    // The window procedure holds a pointer to this object, so the window has to go first.
    if (_window) ui::destroyWindow(static_cast<ui::Handle>(_window));
}

void BitmapButton::setBitmaps(const std::string& baseName) {
    if (baseName != _baseName) {
        // Loading happens only when the base name changes; a picture that failed to load stays
        // null and paint skips it.
        for (int i = 0; i < 4; ++i) _images[i] = g2::loadBitmapFile(baseName + "_" + std::to_string(i) + ".bmp");
        _baseName = baseName;
    }
    if (_window) paint(_disabled ? 3 : 0);
}

void BitmapButton::getSize(int& width, int& height) const {
    if (_window) {
        const ui::Rect r = ui::getClientRect(static_cast<ui::Handle>(_window));
        width = r.width(), height = r.height();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (_images[i]) {
            width = _images[i]->width(), height = _images[i]->height();
            return;
        }
    width = height = 0;
}

bool BitmapButton::create(void* parent, int x, int y, const std::string& baseName) {
    if (_window) return false;
    if (baseName != _baseName) setBitmaps(baseName);
    // Without the first bitmap the window is 50 by 50.
    const int w = _images[0] ? _images[0]->width() : 50, h = _images[0] ? _images[0]->height() : 50;
    ui::CreateParams p;
    p.title = "BitmapButton";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | (_disabled ? ui::WS_DISABLED : 0);
    p.rect = ui::Rect{x, y, x + w, y + h};
    p.parent = static_cast<ui::Handle>(parent);
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wp, intptr_t lp) { return onMessage(msg, wp, lp); };
    _window = ui::createWindow(p);
    return _window != nullptr;
}

void BitmapButton::paint(int image) {
    if (!_window || !_images[image]) return;
    if (auto dc = g2::getWindowDC(static_cast<ui::Handle>(_window)))
        dc->drawBitmap(0, 0, _images[image]->width(), _images[image]->height(), *_images[image], 0, 0);
}

void BitmapButton::notify(int code) {
    ui::Handle parent = ui::getParent(static_cast<ui::Handle>(_window));
    if (parent) ui::send(parent, ui::WM_COMMAND, uintptr_t(code) << 16, reinterpret_cast<intptr_t>(_window));
}

void BitmapButton::animatePress(bool pressed) {
    // Makes repeated mouse moves on the same side of the edge cost nothing.
    if (pressed == _pressed) return;
    float length = 0.2f;
    if (theSoundUnit && theMainWindow) {
        const int media = pressed ? theMainWindow->buttonInSound() : theMainWindow->buttonOutSound();
        length = theSoundUnit->getDuration(media);
        theSoundUnit->play(media, &buttonPlayParams(), nullptr);
    }
    const int order[2][3] = {{2, 1, 0}, {0, 1, 2}};
    for (int image : order[pressed ? 1 : 0]) {
        if (!_images[image]) continue;
        paint(image);
        // Each picture stays for a quarter of the sound's length: 0.2 s gives 50 ms, so 150 ms for
        // three pictures.
        plat::time::sleepMs(uint32_t(length * 250.0f));
    }
    _pressed = pressed;
    notify(pressed ? kPressed : kReleased);
}

intptr_t BitmapButton::onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    ui::Handle self = static_cast<ui::Handle>(_window);
    // The casts keep the sign: under capture the pointer may be left of or above the window, and
    // 0xFFFF must read as -1.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    const ui::Rect c = ui::getClientRect(self);
    // The client rectangle, its edges included.
    const bool inside = pointInRect(x, y, 0, 0, c.right, c.bottom);
    switch (msg) {
    case ui::WM_PAINT:
        paint(_disabled ? 3 : 0);
        return 0;
    case ui::WM_LBUTTONDOWN:
        animatePress(true);
        ui::setCapture(self);
        if (_autoRepeat) {
            ui::setTimer(self, _firstTimer, 200);
            _inside = true;
        }
        return 0;
    case ui::WM_MOUSEMOVE:
        if (ui::getCapture() == self) animatePress(inside);
        return 0;
    case ui::WM_LBUTTONUP: {
        if (ui::getCapture() != self) return 0;
        ui::releaseCapture();
        animatePress(false);
        bool click = inside;
        if (_autoRepeat) {
            ui::killTimer(self, _firstTimer);
            ui::killTimer(self, _repeatTimer);
            ui::removeMessages(self, ui::WM_TIMER);
            // Here _inside means that no repeat has fired yet: a held button has sent its clicks
            // already, and the release must not add another.
            click = _inside;
        }
        if (click) notify(kClicked);
        return 0;
    }
    case ui::WM_TIMER:
        if (ui::getCapture() != self) return 0;
        if (wParam == _firstTimer) {
            // After the first 200 ms the slow timer gives way to one that clicks every 50 ms.
            ui::killTimer(self, _firstTimer);
            ui::setTimer(self, _repeatTimer, 50);
        } else if (wParam == _repeatTimer && _pressed) {
            notify(kClicked);
            _inside = false;
        }
        return 0;
    case ui::WM_DESTROY:
        // Cleared here so that the destructor does not destroy the window a second time.
        _window = nullptr;
        return 0;
    default:
        return 0;
    }
}
