/*
 * Carries the life of a page that its subclasses build on: loading makes the buttons, the help
 * area and the picture, layout then sets the position and the scales, and drawing copies the
 * picture there. Layout must come before drawing, because design points go through those scales.
 * Unloading empties the areas and drops the picture, and may be repeated.
 */
#include "CockpitRender/CRMfdPage.h"

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CockpitPanelConfig.h"

CRRect CRMfdPage::bezelRect(int n) {
    // Buttons run in fives: above, below, left, right, all outside the 132-unit page. Button 14 is
    // the fifth on the left, at {-15, 103, -5, 113}.
    static constexpr int kAlong[5] = {19, 40, 61, 82, 103};
    if (n < 0 || n >= kBezelButtons) return CRRect{};
    const int a = kAlong[n % 5];
    switch (n / 5) {
        case 0: return CRRect{a, -15, a + 10, -5};
        case 1: return CRRect{a, 137, a + 10, 147};
        case 2: return CRRect{-15, a, -5, a + 10};
        default: return CRRect{137, a, 147, a + 10};
    }
}

// In a destructor this call reaches the base unload, whatever a subclass overrides.
CRMfdPage::~CRMfdPage() { unload(); }

void CRMfdPage::addHelpArea() {
    ClickArea help{0, 0, kDesignFrame, kDesignFrame, nullptr, 0, 0, 2, {}};
    help.setHelpId("IDHelpMFD");
    _areas.push_back(help);
}

std::shared_ptr<plat::surf::Surface> CRMfdPage::loadPicture(const CockpitPanelConfig& config, const std::string& name,
                                                             uint16_t& width, uint16_t& height) {
    int w = 0, h = 0;
    auto s = CRUtils::loadBitmapSurface(config.cockpitsFolder + name + ".bmp", w, h, 0xFFFF00u, true);
    width = s ? uint16_t(w) : 0, height = s ? uint16_t(h) : 0;
    return s;
}

bool CRMfdPage::load(const CockpitPanelConfig& config) {
    // Without this a second load would append the buttons again.
    unload();
    buildButtons(config);
    addHelpArea();
    _picture = loadPicture(config, _pictureName, _pictureWidth, _pictureHeight);
    return _picture != nullptr;
}

bool CRMfdPage::unload() {
    if (_picture) CRUtils::releaseSurface(_picture);
    _picture.reset();
    _areas.clear();
    return true;
}

bool CRMfdPage::drawBackground(plat::surf::Surface* target, bool, int) {
    if (!_picture || !target) return false;
    CRRect src{0, 0, _pictureWidth, _pictureHeight};
    // The picture keeps its own pixel size; it is not stretched to the page.
    CRRect dst{_x, _y, _x + _pictureWidth, _y + _pictureHeight};
    if (!CRUtils::clipBlit(src, dst, target->width(), target->height())) return false;
    return CRUtils::blitPlain(target, dst, _picture.get(), src);
}

bool CRMfdPage::layout(int x, int y, int width, int height) {
    _x = x, _y = y, _width = width, _height = height;
    _scaleX = float(width) / float(_frame);
    _scaleY = float(height) / float(_frame);
    if (_picture && _picture->isLost()) _picture->restore();
    return true;
}
