/*
 * Shows two closing pictures one after the other. A left press or key calls advance, which moves
 * from the first picture to the second and, when called again, asks the shell services once to end
 * the program. A timer started in create gives the window the focus, which key presses need.
 */
#include "shell/ExitWnd.h"

#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// The qualified call names this class's own destroy; it does nothing when the window is already
// gone.
ExitWnd::~ExitWnd() { ExitWnd::destroy(); }

bool ExitWnd::create(ui::Handle parent, const ui::Rect& rect, int id, const std::string& iniFile,
                     const std::string& section) {
    if (!PictureWnd::create(parent, rect.left, rect.top, rect.right, rect.bottom, id)) return false;
    _secondName = skin::readValue(iniFile, section, "ExitBmp2Back", kMaxSecondPicture + 1);
    if (!_secondName.empty()) _secondPicture.load(BitmapCache::shared(), shellServices().dataRoot() + _secondName);
    ui::setTimer(window(), kFocusTimer, kFocusPeriodMs);
    return true;
}

bool ExitWnd::destroy() {
    if (!window()) return false;
    ui::killTimer(window(), kFocusTimer);
    _firstPicture.release();
    _secondPicture.release();
    return PictureWnd::destroy();
}

bool ExitWnd::setFirstPicture(const std::string& path) {
    _firstPicture.release();
    _firstPicture.load(BitmapCache::shared(), path);
    // The picture is kept even without a window, so false means only that nothing was repainted.
    if (!window()) return false;
    repaint();
    return true;
}

void ExitWnd::paint() {
    if (!window()) return;
    const SkinBitmap& b = _showingFirst ? _firstPicture : _secondPicture;
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    // Black covers the whole window first, so a smaller or missing picture leaves no old pixels.
    dc->fillRect(c, g2::Brush{0});
    if (b) drawSlice(*dc, b, 0, 0, b.width(), b.height());
    ui::gdiChanged();
}

void ExitWnd::advance() {
    if (_showingFirst) {
        _showingFirst = false;
        repaint();
        return;
    }
    // One request is enough: the main window goes with the first.
    if (_ended) return;
    _ended = true;
    shellServices().exitProgram();
}

intptr_t ExitWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_LBUTTONDOWN):
    case int(ui::WM_KEYDOWN): advance(); return 0;
    case int(ui::WM_LBUTTONUP): ui::setFocus(window()); return 0;
    case int(ui::WM_TIMER):
        if (uintptr_t(wParam) == kFocusTimer) {
            // Acts once: the timer is stopped, and ticks already waiting are removed.
            ui::killTimer(window(), kFocusTimer);
            ui::removeMessages(window(), ui::WM_TIMER);
            ui::setFocus(window());
        }
        return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
