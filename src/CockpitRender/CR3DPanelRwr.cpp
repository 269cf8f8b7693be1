/*
 * Shows radar warning symbols on a cockpit model texture. create copies the texture's picture
 * once, and each drawSurface puts that copy back before drawing the emitters, so symbols from the
 * previous redraw do not pile up. layout sets the position that both the picture and the symbols
 * use.
 */
#include "CockpitRender/CR3DPanelRwr.h"

#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"

bool CR3DPanelRwr::create(const std::string& cockpitsFolder, TextureListItem* texture) {
    plat::surf::Surface* s = texture && texture->entry ? CRUtils::rendererTextureSurface(texture->entry) : nullptr;
    if (!s) return false;
    // The model's picture is kept, since each redraw paints over the texture itself.
    _textureWidth = s->width(), _textureHeight = s->height();
    _surface = CRUtils::createOffscreenSurface(_textureWidth, _textureHeight, 0, true);
    if (!_surface) return false;
    const plat::ui::Rect all{0, 0, _textureWidth, _textureHeight};
    _surface->blt(&all, s, &all, plat::surf::DDBLT_WAIT);
    _sheet = CRMfdRwr::loadSheet(cockpitsFolder);
    return true;
}

// May run again after an explicit call, as the destructor also calls it; the reset pointer keeps
// the surface from being released twice.
bool CR3DPanelRwr::unload() {
    if (_surface) CRUtils::releaseSurface(_surface);
    _surface.reset();
    _sheet.release();
    return CRMfdPage::unload();
}

// Width and height are ignored: the picture keeps the texture's own size.
bool CR3DPanelRwr::layout(int x, int y, int, int) {
    _x = x, _y = y;
    if (_surface && _surface->isLost()) _surface->restore();
    return true;
}

bool CR3DPanelRwr::drawSurface(plat::surf::Surface* target) {
    if (!_surface || !target) return false;
    CRRect src{0, 0, _textureWidth, _textureHeight}, dst{_x, _y, _x + _textureWidth, _y + _textureHeight};
    if (CRUtils::clipBlit(src, dst, target->width(), target->height()))
        CRUtils::blitPlain(target, dst, _surface.get(), src);
    // Drawn last, on top of the picture, and even when clipping left none of the picture.
    CRMfdRwr::drawEmitters(target, _sheet, _x + 32, _y + 32, 28, CRUtils::frameTimeMs, _blink);
    return true;
}
