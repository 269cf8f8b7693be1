/*
 * Draws text labels in two columns over a background picture and keeps the composed bitmap for
 * repainting. Create reads the grid, setBackground supplies the picture, and drawLabels combines
 * them; paint only copies the last result, so a new background appears after the next drawLabels.
 */
#include "shell/GridLabelWnd.h"

#include <cctype>

#include "shell/ShellFontCache.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

GridLabelWnd::~GridLabelWnd() { GridLabelWnd::destroy(); }

bool GridLabelWnd::create(ui::Handle parent, int left, int top, int right, int bottom, int id,
                          const std::string& iniFile, const std::string& section) {
    if (!PictureWnd::create(parent, left, top, right, bottom, id)) return false;
    struct Key {
        const char* name;
        int* value;
    } keys[] = {{"xStart", &_xStart}, {"yStart", &_yStart}, {"xStep", &_xStep}, {"yStep", &_yStep}};
    for (const Key& k : keys) {
        const std::string v = skin::readValue(iniFile, section, k.name, kMaxValue + 1);
        // Each of the four keys must start with a digit, so a missing or negative value makes
        // create fail.
        if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) return false;
        *k.value = skin::parseInt(v.c_str());
    }
    return true;
}

bool GridLabelWnd::destroy() {
    if (!window()) return false;
    _composed.reset();
    _slice.release();
    return PictureWnd::destroy();
}

bool GridLabelWnd::setBackground(const std::string& file) {
    _picture = g2::loadBitmapFile(file);
    _slice.release();
    _slice.load(BitmapCache::shared(), file);
    // Without a window the picture is still kept for drawLabels, though the result is false.
    if (!window() || !_picture) return false;
    repaint();
    return true;
}

ui::Point GridLabelWnd::labelPosition(int i) const {
    // Four labels fill the first column and the rest go in the second: label 5 sits at xStart +
    // xStep, yStart + yStep.
    if (i < 4) return ui::Point{_xStart, _yStart + i * _yStep};
    return ui::Point{_xStart + _xStep, _yStart + (i - 4) * _yStep};
}

void GridLabelWnd::drawLabels(const std::string* texts, int count) {
    const int w = std::max(0, _slice.width()), h = std::max(0, _slice.height());
    _composed = std::make_shared<g2::Bitmap>(w, h, 24);
    auto dc = g2::DC::forBitmap(_composed);
    if (_slice) drawSlice(*dc, _slice, 0, 0, w, h);
    dc->setBkMode(g2::TRANSPARENT);
    dc->selectFont(ShellFontCache::get(9));
    for (int i = 0; i < count; ++i) {
        // A null array draws empty labels; otherwise it must hold count strings.
        const std::string text = texts ? texts[i] : std::string();
        const ui::Point at = labelPosition(i);
        // The dark copy, one pixel right and down, goes first so that the white text lies over its
        // shadow.
        dc->setTextColour(g2::rgb(20, 20, 20));
        dc->textOut(at.x + 1, at.y + 1, text);
        dc->setTextColour(g2::rgb(255, 255, 255));
        dc->textOut(at.x, at.y, text);
    }
    if (window()) {
        const ui::Rect src = _slice.getRect();
        if (auto wdc = g2::getWindowDC(window())) wdc->blit(src.left, src.top, w, h, *_composed, 0, 0, g2::SRCCOPY);
        ui::gdiChanged();
    }
}

void GridLabelWnd::paint() {
    if (!window() || !_composed) return;
    if (auto dc = g2::getWindowDC(window())) dc->blit(0, 0, _composed->width(), _composed->height(), *_composed, 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}
