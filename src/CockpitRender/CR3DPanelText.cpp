/*
 * Writes one line of text over a cockpit model texture. create keeps a copy of the texture's
 * picture and the function that formats the text; drawBackground puts the picture back, and
 * drawSurface then writes the current text on it. The background has to come first, or new digits
 * would land on the old ones.
 */
#include "CockpitRender/CR3DPanelText.h"

#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"

bool CR3DPanelText::create(TextureListItem* texture, TextFunction text) {
    _text = text;
    plat::surf::Surface* s = texture && texture->entry ? CRUtils::rendererTextureSurface(texture->entry) : nullptr;
    if (!s) return false;
    // The model's picture is kept, since each redraw paints over the texture itself.
    _textureWidth = s->width(), _textureHeight = s->height();
    _surface = CRUtils::createOffscreenSurface(_textureWidth, _textureHeight, 0, true);
    if (!_surface) return false;
    const plat::ui::Rect all{0, 0, _textureWidth, _textureHeight};
    _surface->blt(&all, s, &all, plat::surf::DDBLT_WAIT);
    return true;
}

bool CR3DPanelText::unload() {
    if (_surface) CRUtils::releaseSurface(_surface);
    _surface.reset();
    return CRMfdPage::unload();
}

// The scale is fixed at 1 whatever size is given, since the picture is blitted at the texture's
// own size.
bool CR3DPanelText::layout(int x, int y, int width, int height) {
    _x = x, _y = y, _width = width, _height = height;
    _scaleX = _scaleY = 1.0f;
    if (_surface && _surface->isLost()) _surface->restore();
    return true;
}

bool CR3DPanelText::drawBackground(plat::surf::Surface* target, bool, int) {
    if (!_surface || !target) return false;
    CRRect src{0, 0, _textureWidth, _textureHeight}, dst{_x, _y, _x + _textureWidth, _y + _textureHeight};
    // False also when clipping leaves nothing to blit.
    return CRUtils::clipBlit(src, dst, target->width(), target->height()) &&
           CRUtils::blitPlain(target, dst, _surface.get(), src);
}

bool CR3DPanelText::drawSurface(plat::surf::Surface* target) {
    CRText* f = font();
    // A missing font or text function counts as success with nothing written.
    if (!f || !_text) return true;
    const CRText::SizeScope size(*f, 2);
    // The text function is told this size, so a formatter that respects it cannot overrun the
    // buffer.
    char text[128] = {};
    _text(data(), text, sizeof text);
    f->drawLeft(target, _x + 1, _y + 1, text, int(sizeof text));
    return true;
}
