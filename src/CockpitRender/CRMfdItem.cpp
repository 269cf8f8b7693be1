#include "CockpitRender/CRMfdItem.h"

#include <algorithm>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRText.h"
#include "CockpitRender/CockpitPanelConfig.h"

namespace {
struct Shared {
    std::unique_ptr<CRText> font;
    plat::gfx2d::Pen pen{0x00FF00, 1};
    plat::gfx2d::FontPtr gdiFont;
    std::shared_ptr<plat::surf::Surface> digits;
};
Shared& shared() {
    static Shared s;
    return s;
}
}  // namespace

int CRMfdItem::fontSizeFor(int width, int height) {
    return int(double(width) * height / 17424.0 + 0.3) + 1;
}

void CRMfdItem::fitMfdFont() const {
    if (CRText* f = font()) f->selectSize(fontSizeFor(_width, _height));
}

bool CRMfdItem::loadSharedResources(const CockpitPanelConfig& config) {
    Shared& s = shared();
    if (!s.font) {
        s.font = std::make_unique<CRText>();
        s.font->open(config.cockpitsFolder + "text.bmp");
    }
    s.gdiFont = plat::gfx2d::Font::create(12, 400, false, "ARIAL");
    int w = 0, h = 0;
    if (s.digits) CRUtils::releaseSurface(s.digits);
    s.digits = CRUtils::loadBitmapSurface(config.cockpitsFolder + "ranges.bmp", w, h, 0xFFFF00u, false);
    return true;
}

void CRMfdItem::releaseSharedResources() {
    Shared& s = shared();
    s.font.reset();
    s.gdiFont.reset();
    if (s.digits) CRUtils::releaseSurface(s.digits);
    s.digits.reset();
}

CRText* CRMfdItem::font() { return shared().font.get(); }
const plat::gfx2d::Pen& CRMfdItem::greenPen() { return shared().pen; }
plat::gfx2d::FontPtr CRMfdItem::gdiFont() { return shared().gdiFont; }
plat::surf::Surface* CRMfdItem::rangeDigits() { return shared().digits.get(); }

void CRMfdItem::bindMfdFont(plat::surf::Surface* surface) {
    if (CRText* f = font()) f->matchTarget(surface);
}

int CRMfdItem::mfdBitmapText(plat::surf::Surface* surface, int x, int y, const char* text, int length) {
    CRText* f = font();
    return f ? f->drawLeft(surface, x, y, text, length) : 0;
}

void CRMfdItem::mfdGdiText(plat::gfx2d::DC* dc, int x, int y, const char* text, int length) {
    if (!dc || !text) return;
    dc->selectFont(gdiFont());
    dc->textOut(x, y, std::string(text, size_t(std::max(0, length))));
}
