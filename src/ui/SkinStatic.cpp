/*
 * Shows one picture in a popup described by a section of a layout file. create fills a StaticStyle
 * from that section, then opens the window at the style's rectangle and paints it at once.
 * Painting needs the style, so it is kept until the window is destroyed, cannot be opened, or the
 * control itself goes.
 */
#include "ui/SkinStatic.h"

#include <cstring>

#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool StaticStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                       const std::string& section) {
    // Keys the section lacks leave their field as it was, while a bmpBack key without a value
    // releases the picture.
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "rect")) readIniRect(rect, file, section, key);
        else if (skin::keyIs(key, "bmpBack")) {
            const std::string v = skin::readValue(file, section, key);
            if (v.empty()) bmpBack.release();
            else bmpBack.load(cache, prefix + v);
        }
    }
    return true;
}

SkinStatic::~SkinStatic() {
    // The window goes first, while its messages can still reach this class's onMessage. If
    // WM_DESTROY has dropped the style by then, dropStyle finds a null pointer and does nothing.
    destroy();
    dropStyle();
}

void SkinStatic::dropStyle() {
    if (_ownsStyle && _style) {
        _style->clear();
        delete _style;
    }
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinStatic::create(ui::Handle parent, int, BitmapCache* cache, const std::string& prefix,
                        const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    // The tip value names another section of the same file, which holds the tooltip's text and
    // colours.
    const std::string tip = skin::readValue(iniFile, section, "tip", 260);
    if (!tip.empty()) _toolTip.loadStyle(iniFile, tip);
    if (!_style) {
        _style = new StaticStyle;
        _ownsStyle = true;
    }
    _style->load(cache, prefix, iniFile, section);
    _ownsStyle = true;
    if (!createWindow(parent)) {
        dropStyle();
        return false;
    }
    return true;
}

bool SkinStatic::createWindow(ui::Handle parent) {
    if (!_style) return false;
    if (!createControlWindow(parent, 0, ui::WS_POPUP | ui::WS_VISIBLE, _style->rect)) return false;
    paint();
    return window() != nullptr;
}

void SkinStatic::paint() {
    if (!window() || !_style || !_style->bmpBack) return;
    if (g2::DC* dc = windowDC()) {
        const SkinBitmap& b = _style->bmpBack;
        dc->blit(0, 0, b.width(), b.height(), *b.bitmap(), b.getRect().left, b.getRect().top, g2::SRCCOPY);
    }
}

intptr_t SkinStatic::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(ui::WM_DESTROY):
            DefWindowProc(message, wParam, lParam);
            if (_ownsStyle) dropStyle();
            _style = nullptr;
            return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        // The request goes to the owner, or to the parent when there is no owner; the popup does
        // not destroy itself here.
        case int(ui::WM_CLOSE): {
            ui::Handle owner = ui::getOwner(window());
            if (!owner) owner = ui::getParent(window());
            if (owner) ui::send(owner, ui::WM_CLOSE, 0, 0);
            return 0;
        }
        case int(ui::WM_NCHITTEST): return ui::HTCAPTION;
        default: return DefWindowProc(message, wParam, lParam);
    }
}

