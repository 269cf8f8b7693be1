/*
 * Composes a text over a small picture in a bitmap and shows that bitmap in a child window. create
 * loads the picture and gives the bitmap and the window its size; setText draws picture and text
 * anew, and paint only copies the result. Text set before create is stored but not drawn, because
 * there is no bitmap yet.
 */
#include "shell/PilotNameLabel.h"

#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

bool PilotNameLabel::create(ui::Handle parent, const char* layoutFile, const char* section) {
    if (window()) return false;
    const std::string root = shellServices().dataRoot();
    const std::string spec = skin::readValue(layoutFile, section, "PilotNameBmp", 260);
    if (!spec.empty()) _picture.load(BitmapCache::shared(), root + spec);
    // The clamp keeps a negative size from reaching the bitmap.
    _composed = std::make_shared<g2::Bitmap>(std::max(0, _picture.width()), std::max(0, _picture.height()), 24);
    ui::Point at;
    readIniPoint(at, layoutFile, section, "PilotNamePoint");
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.parent = parent;
    p.id = 1;
    p.rect = ui::Rect{at.x, at.y, at.x + _picture.width(), at.y + _picture.height()};
    return createWindow(p);
}

bool PilotNameLabel::destroy() {
    if (!window()) return false;
    _picture.release();
    _composed.reset();
    _text.clear();
    destroyWindow();
    return true;
}

void PilotNameLabel::setText(const char* text) {
    _text = text ? text : "";
    if (!_composed) return;
    auto dc = g2::DC::forBitmap(_composed);
    // The picture is laid in first on each call and so covers the previous text.
    if (_picture) drawSlice(*dc, _picture, 0, 0, _picture.width(), _picture.height());
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(g2::rgb(200, 200, 200));
    dc->selectFont(ShellFontCache::get(8));
    ui::Rect r{0, 0, _composed->width(), _composed->height()};
    // DT_NOPREFIX keeps an ampersand in the text as a character; otherwise it would underline the
    // next letter.
    dc->drawText(_text, r, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER | g2::DT_NOPREFIX);
    paint();
}

void PilotNameLabel::paint() {
    if (!window() || !_composed) return;
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, _composed->width(), _composed->height(), *_composed, 0, 0);
    ui::gdiChanged();
}

intptr_t PilotNameLabel::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_PAINT)) {
        paint();
        return 0;
    }
    return defaultProc(message, wParam, lParam);
}
