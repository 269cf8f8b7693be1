/*
 * Shows one picture in a framed popup cut to the picture's size. create first makes a hidden 100 x
 * 100 window, attaches the frame and measures the client area left, then resizes the window around
 * the picture and shows it.
 */
#include "shell/BriefPictureWnd.h"

#include "ui/BitmapCache.h"
#include "ui/SkinControl.h"
#include "ui/SkinFrameUser.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// One painter, made on first use, serves the frames of all picture windows.
SkinFrameUser& titlePainter() {
    static SkinFrameUser painter;
    return painter;
}
}  // namespace

BriefPictureWnd::~BriefPictureWnd() {
    // Destroyed here so that any message this sends still reaches this class's onMessage.
    destroyWindow();
    _picture.release();
}

bool BriefPictureWnd::create(ui::Handle parent, int x, int y, const std::string& pictureFile) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "BriefPicture";
    p.style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    p.rect = {x - 100, y, x, y + 100};
    p.parent = parent;
    if (!createWindow(p)) return false;
    _frame = std::make_unique<CFrame>();
    _frame->init(window(), &titlePainter());
    _picture.release();
    // A picture that does not load still counts as success; the window just stays hidden at its
    // first size.
    if (!_picture.load(BitmapCache::shared(), pictureFile)) return true;
    // The frame takes its border and title out of the window: what is left is the client area.
    const ui::Rect in = ui::getClientRect(window());
    // With a client area of 92 x 70 the frame takes 8 and 30, so a 300 x 200 picture needs a 308 x
    // 230 window.
    const int fw = 100 - in.width(), fh = 100 - in.height();
    const int w = _picture.width() + fw, h = _picture.height() + fh;
    ui::setPos(window(), nullptr, x - w, y, w, h, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    ui::show(window(), ui::SW_SHOW);
    paint();
    return true;
}

void BriefPictureWnd::paint() {
    if (!window()) return;
    auto dc = g2::getWindowDC(window());
    if (!dc || !_picture) return;
    drawSlice(*dc, _picture, 0, 0, _picture.width(), _picture.height());
    ui::gdiChanged();
}

intptr_t BriefPictureWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_CLOSE): destroyWindow(); return 0;
    case int(ui::WM_DESTROY): _picture.release(); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
