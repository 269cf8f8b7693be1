/*
 * Opens a popup sized to its picture, centres it on the parent and disables the parent until it
 * closes. show stores the inputs and creates the window; init then reads the layout, makes the
 * buttons and the optional model viewer, and paints. Button clicks, the OK and Cancel commands,
 * Escape, Return and the close message all end in close, which gives the parent back and releases
 * what was made.
 */
#include "shell/P3DDialog.h"

#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

P3DDialog::~P3DDialog() { close(); }

bool P3DDialog::show(ui::Handle parent, const std::string& pictureSpec, const std::string& modelFile) {
    if (window()) return false;
    _parent = parent;
    _modelFile = modelFile;
    _picture.release();
    _picture.load(BitmapCache::shared(), pictureSpec);
    ui::CreateParams p;
    p.title = "P3DDialog";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    // A placeholder size: init sets the real one after loading the background, whose size serves
    // when there is no picture.
    p.rect = {0, 0, 1, 1};
    p.parent = parent;
    if (!createWindow(p)) return false;
    init();
    return true;
}

void P3DDialog::init() {
    const std::string root = shellServices().dataRoot();
    const std::string layout = root + "/DAT/screenReference.ini";
    BitmapCache* cache = BitmapCache::shared();
    const std::string back = skin::readValue(layout, "P3DWindow", "BackBmp", 260);
    _back.release();
    if (!back.empty()) _back.load(cache, root + back);
    readIniRect(_pictRect, layout, "P3DWindow", "pictRect");
    const int pw = _picture ? _picture.width() : _back.width();
    const int ph = _picture ? _picture.height() : _back.height();
    _closeStyle.load(cache, root, layout, "CloseButton");
    ui::Rect r = _closeStyle.rect;
    // The layout's right value is used as the button's width and its left is ignored: with right
    // 20 and a dialog 400 wide, the button spans 380 to 400.
    r.left = pw - r.right;
    r.right = pw;
    _closeStyle.rect = r;
    _close.createWithStyle(window(), kClose, &_closeStyle);
    _ok.create(window(), kOk, cache, root, layout, "P3dOKButton");
    // The picture's size, centred on the parent.
    ui::Rect area = _parent ? ui::getWindowRect(_parent) : ui::Rect{0, 0, ui::screenSize().x, ui::screenSize().y};
    // A parent 800 wide at left 100 and a picture 400 wide give x = 100 + 200 = 300.
    const int x = area.left + (area.width() - pw) / 2, y = area.top + (area.height() - ph) / 2;
    ui::setPos(window(), nullptr, x, y, pw, ph, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (_parent) ui::enable(_parent, false);
    if (!_modelFile.empty()) {
        ui::Rect modelRect;
        readIniRect(modelRect, root + "/DAT/ScreenReference.ini", "P3DWindow", "3DRect");
        _viewer = std::make_unique<P3DWindow>();
        if (_viewer->create(window(), modelRect)) _viewer->loadModel(_modelFile);
    }
    paint();
}

void P3DDialog::repaint() {
    if (_viewer && _viewer->exists()) _viewer->render();
}

void P3DDialog::close() {
    // Makes a repeated close, such as the destructor's after a click on OK, do nothing.
    if (!window()) return;
    if (_parent && ui::isWindow(_parent)) ui::enable(_parent, true);
    // The viewer and the buttons are children of this window, so they go before it does.
    _viewer.reset();
    _close.destroy();
    _ok.destroy();
    destroyWindow();
    _picture.release();
    _back.release();
}

void P3DDialog::paint() {
    if (!window()) return;
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(window());
    dc->fillRect(c, g2::Brush{0});
    if (_back) drawSlice(*dc, _back, 0, 0, c.width(), c.height());
    // The picture's part over the background at the same place (the cached background itself
    // is left as it is).
    if (_picture && _picture.bitmap()) {
        // Without a background the picture fills the whole client area. The source offset counts
        // from the picture's own source rectangle, not from the bitmap's corner.
        const ui::Rect part = _back ? _pictRect : c;
        dc->drawBitmap(part.left, part.top, part.width(), part.height(), *_picture.bitmap(),
                       _picture.getRect().left + part.left, _picture.getRect().top + part.top);
    }
    ui::gdiChanged();
}

intptr_t P3DDialog::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT): paint(); return 0;
    case int(skin::kButtonNotify): {
        // lParam carries the button's handle and the low 16 bits of wParam the notification code.
        // A zero lParam gives id 0, which matches neither button.
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        if ((id == kClose || id == kOk) && int(uintptr_t(wParam) & 0xFFFF) == skin::kClicked) {
            close();
            return 0;
        }
        return 1;
    }
    case int(ui::WM_COMMAND):
        if ((wParam & 0xFFFF) == uintptr_t(ui::IDOK) || (wParam & 0xFFFF) == uintptr_t(ui::IDCANCEL)) {
            close();
            return 0;
        }
        break;
    case int(ui::WM_KEYDOWN):
        if (wParam == kVkEscape || wParam == kVkReturn) {
            close();
            return 0;
        }
        break;
    case int(ui::WM_CLOSE): close(); return 0;
    default: break;
    }
    return defaultProc(message, wParam, lParam);
}
