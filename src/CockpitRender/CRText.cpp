/*
 * Draws text from bitmap strips in which the characters sit side by side in equal cells. open
 * splits the path and load reads one strip for each size; selectSize then makes one strip current
 * and builds the table of glyph offsets that the draw calls blit from. matchTarget is meant to run
 * before drawing, as it reloads the strips when their format or memory does not suit the target. A
 * colour given to setColour is painted into the strips and again after each reload.
 */
#include "CockpitRender/CRText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CockpitRender/CRUtils.h"
#include "platform/fs.h"

namespace surf = plat::surf;

void CRText::open(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // A dot inside a folder name is not an extension, hence the test against nameAt.
    // "cockpit/font.bmp" splits into "cockpit/", "font" and ".bmp", and the first strip is then
    // "cockpit/font00.bmp".
    const size_t dot = path.find_last_of('.');
    const size_t extAt = dot == std::string::npos || dot < nameAt ? path.size() : dot;
    _folder = path.substr(0, nameAt);
    _base = path.substr(nameAt, extAt - nameAt);
    _ext = path.substr(extAt);
    load(false);
}

void CRText::load(bool converting) {
    release();
    for (int i = 0; i < kSizes; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", i);
        const std::string file = _folder + _base + number + _ext;
        if (!plat::fs::isRegularFile(file)) continue;
        int w = 0, h = 0;
        // A converting reload keys cyan but still reads through the bitmap loader: the image
        // loader that would convert takes only palettised pictures and turns cyan into its own
        // transparent black, while the strips are drawn on black for the start's plain load, so
        // no one set of strips could serve both keys. Surfaces are never lost here and the strips
        // are made in the display's format, so this reload runs only for a target of other masks.
        _strips[i].surface = CRUtils::loadBitmapSurface(file, w, h, converting ? 0xFFFF00u : 0u, false);
        if (!_strips[i].surface) continue;
        if (_tinted) tint(*_strips[i].surface);
        // A strip 460 px wide gives cells of 10 px; a remainder of the division is left unused at
        // the right edge.
        _strips[i].cellWidth = w / kCells;
        _strips[i].height = h;
        // The sizes count up to the largest strip found, so that a folder without any reads as
        // empty and the caller can fall back to the shared font.
        _count = i + 1;
    }
    // The remembered size is lost here, so matchTarget saves it before it calls load. _current has
    // to be -1 for selectSize to accept the first size as a change.
    _remembered = -1;
    _current = -1;
    selectSize(1);
}

void CRText::setColour(uint32_t colourRef) {
    if (_tinted && colourRef == _colourRef) return;
    _tinted = true, _colourRef = colourRef;
    for (Strip& s : _strips)
        if (s.surface) tint(*s.surface);
}

void CRText::tint(surf::Surface& strip) const {
    uint32_t keyLow = 0, keyHigh = 0;
    // A strip without a key is treated as keyed on black, so its black background stays unpainted.
    if (!strip.colorKey(keyLow, keyHigh)) keyLow = keyHigh = 0;
    const surf::PixelFormat& f = strip.desc().format;
    if (f.bits != 16 && f.bits != 32) return;
    // The colour arrives as 0x00BBGGRR and packColour takes red in the high byte: 0x000080FF
    // becomes 0xFF8000.
    const uint32_t rgb = (_colourRef & 0xFF) << 16 | (_colourRef & 0xFF00) | (_colourRef >> 16 & 0xFF);
    const uint32_t raw = surf::packColour(f, 0xFF000000u | rgb);
    surf::LockInfo li;
    if (strip.lock(li, surf::DDLOCK_WAIT) != surf::DD_OK) return;
    for (int y = 0; y < strip.height(); ++y) {
        uint8_t* row = li.pixels + y * li.pitch;
        for (int x = 0; x < strip.width(); ++x) {
            if (f.bits == 16) {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                if (v >= keyLow && v <= keyHigh) continue;
                const uint16_t w = uint16_t(raw);
                std::memcpy(row + x * 2, &w, 2);
            } else {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                // Alpha is masked out on both sides, so a background pixel counts as key whatever
                // its alpha byte holds.
                if ((v & ~f.aMask) >= (keyLow & ~f.aMask) && (v & ~f.aMask) <= (keyHigh & ~f.aMask)) continue;
                std::memcpy(row + x * 4, &raw, 4);
            }
        }
    }
    strip.unlock();
}

void CRText::release() {
    for (Strip& s : _strips) {
        if (s.surface) CRUtils::releaseSurface(s.surface);
        s = Strip{};
    }
    _count = 0;
    _current = -1;
    // _strip is a plain pointer into the surface just released, so it must not outlive it.
    _strip = nullptr;
    _cellWidth = _cellHeight = 0;
}

bool CRText::selectSize(int n) {
    if (_count <= 0) return false;
    // Sizes start at 1 and indexes at 0. With four strips, size 9 gives index 3, and if strip 3 is
    // missing the loop steps down to 2.
    int index = std::clamp(n - 1, 0, _count - 1);
    while (index > 0 && !_strips[index].surface) --index;
    if (!_strips[index].surface || index == _current) return false;
    _current = index;
    _cellWidth = _strips[index].cellWidth;
    _cellHeight = _strips[index].height;
    _strip = _strips[index].surface.get();
    // The offsets depend on the cell width, so they are rebuilt on each change of strip.
    buildGlyphs();
    return true;
}

void CRText::buildGlyphs() {
    const int w = _cellWidth;
    // Every code starts as the blank cell, so whatever is not set below draws as a space.
    for (int c = 0; c < 256; ++c) _glyphs[c] = uint16_t(kBlankCell * w);
    for (int c = 'A'; c <= 'Z'; ++c) _glyphs[c] = uint16_t((c - 65) * w);
    for (int c = 'a'; c <= 'z'; ++c) _glyphs[c] = uint16_t((c - 97) * w);
    // Digits follow the 26 letters: '0' is 48, which gives cell 26, and '7' gives cell 33, at
    // offset 330 when cells are 10 px wide.
    for (int c = '0'; c <= '9'; ++c) _glyphs[c] = uint16_t((c - 22) * w);
    _glyphs[uint8_t('.')] = uint16_t(37 * w);
    _glyphs[uint8_t(':')] = uint16_t(38 * w);
    _glyphs[uint8_t('+')] = uint16_t(39 * w);
    _glyphs[uint8_t('-')] = uint16_t(40 * w);
    _glyphs[uint8_t('%')] = uint16_t(41 * w);
}

void CRText::blitGlyph(surf::Surface* target, unsigned char c, int x, int y) {
    CRRect src{_glyphs[c], 0, _glyphs[c] + _cellWidth, _cellHeight};
    CRRect dst{x, y, x + _cellWidth, y + _cellHeight};
    // Both rectangles are trimmed to the target first; a glyph wholly outside is skipped.
    if (CRUtils::clipBlit(src, dst, target->width(), target->height())) CRUtils::blitKeyed(target, dst, _strip, src);
}

int CRText::drawLeft(surf::Surface* target, int x, int y, const char* text, int length) {
    if (!target || !_strip || !text) return _cellWidth;
    // Drawing stops at the length or at the terminating zero, whichever comes first.
    for (int i = 0; i < length && text[i]; ++i, x += _cellWidth) blitGlyph(target, static_cast<unsigned char>(text[i]), x, y);
    return _cellWidth;
}

int CRText::drawRight(surf::Surface* target, int x, int y, const char* text, int length) {
    if (!target || !_strip || !text) return _cellWidth;
    int n = 0;
    while (n < length && text[n]) ++n;
    // x is the right edge of the text. With 10 px cells and x at 100, three characters land at 90,
    // 80 and 70, last one first.
    for (int i = n - 1; i >= 0; --i, x -= _cellWidth)
        blitGlyph(target, static_cast<unsigned char>(text[i]), x - _cellWidth, y);
    return _cellWidth;
}

void CRText::reapplySize(int size) {
    _remembered = size;
    const int keep = _current;
    // Clearing _current gets past selectSize's test for an unchanged size, so the cell sizes and
    // glyph table are set again. If no strip can be selected, the old index is put back.
    _current = -1;
    if (!selectSize(size)) _current = keep;
}

bool CRText::matchTarget(surf::Surface* target) {
    if (!target) return false;
    auto reload = [&](bool converting) {
        // load resets _remembered and selects the smallest size, so the value is saved first and
        // applied afterwards.
        const int remembered = _remembered;
        load(converting);
        if (remembered >= 0) reapplySize(remembered);
        return true;
    };
    if (_current >= 0 && _strip && _strip->isLost()) return reload(true);
    if (!_strip) return false;
    const surf::SurfaceDesc& t = target->desc();
    const surf::SurfaceDesc& s = _strip->desc();
    const bool targetSystem = !CRUtils::isInVideoMemory(target), stripSystem = !CRUtils::isInVideoMemory(_strip);
    const bool targetTexture = t.caps & surf::DDSCAPS_TEXTURE, stripTexture = s.caps & surf::DDSCAPS_TEXTURE;
    const bool targetPal = CRUtils::isPalettized(target), stripPal = CRUtils::isPalettized(_strip);
    const bool masksDiffer = t.format.rMask != s.format.rMask || t.format.gMask != s.format.gMask ||
                             t.format.bMask != s.format.bMask || t.format.aMask != s.format.aMask;
    // For a target in video memory, the strips are reloaded if they are textures with other colour
    // masks, or if they are palettised in system memory while the target has no palette.
    if ((masksDiffer && !targetSystem && stripTexture) || (stripPal && stripSystem && !targetPal && !targetSystem))
        return reload(true);
    // For a target in system memory, video memory strips are reloaded if the target is a texture
    // or palettised and they are not.
    if (targetSystem && !stripSystem && ((targetTexture && !stripTexture) || (targetPal && !stripPal)))
        return reload(false);
    return false;
}
