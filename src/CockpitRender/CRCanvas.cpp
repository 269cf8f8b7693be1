/*
 * Brings 2D drawing onto the 3D screen. begin gives out a DC on a 24-bit bitmap, toSurface widens
 * the result into a 32-bit sheet, and draw copies the sheet into bands, uploads the changed ones
 * and draws them as quads with black as the transparent key. Blits made straight onto the sheet
 * belong between toSurface and draw and must be reported through touchRows. Column spans kept for
 * each row tie the stages together, so that each one clears, compares and draws little more than
 * what holds content.
 */
#include "CockpitRender/CRCanvas.h"

#include <algorithm>
#include <cstring>

#include "CockpitRender/CRUtils.h"
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;

namespace {
constexpr const char* kSource = "CRCanvas";

// The first and one past the last pixel of a 24-bit row that is not black; lo == hi when all are.
void contentOf(const uint8_t* p, int width, int& lo, int& hi) {
    // Works in bytes, three to a pixel, and turns the result into pixel columns only at the end.
    const size_t n = size_t(width) * 3;
    size_t i = 0;
    // Most rows are empty: 32 bytes a test.
    while (i + 32 <= n) {
        uint64_t v[4];
        std::memcpy(v, p + i, 32);
        if (v[0] | v[1] | v[2] | v[3]) break;
        i += 32;
    }
    while (i + 8 <= n) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v) break;
        i += 8;
    }
    while (i < n && !p[i]) ++i;
    if (i == n) {
        lo = hi = 0;
        return;
    }
    size_t j = n;
    // Stops before the eight bytes would reach below i. Byte i is known to be non-zero, so the
    // bytewise loop after this one ends there at the latest.
    while (j >= i + 8) {
        uint64_t v;
        std::memcpy(&v, p + j - 8, 8);
        if (v) break;
        j -= 8;
    }
    while (!p[j - 1]) --j;
    // Rounds outwards to whole pixels: content in bytes 7 to 10 gives lo 2 and hi 4, that is
    // pixels 2 and 3.
    lo = int(i / 3), hi = int((j - 1) / 3 + 1);
}

// 24-bit pixels (blue, green, red) to 32-bit ones: four at a time from three 32-bit words.
void widenRow(const uint8_t* src, uint32_t* dst, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4, src += 12) {
        // Twelve bytes hold exactly four pixels, so nothing past the row is read. On a
        // little-endian machine bytes 01 02 03 04 05 06 give 0x030201, then 0x060504 pieced
        // together from two words; the top byte stays 0.
        uint32_t w[3];
        std::memcpy(w, src, 12);
        dst[x] = w[0] & 0xFFFFFFu;
        dst[x + 1] = w[0] >> 24 | (w[1] & 0xFFFFu) << 8;
        dst[x + 2] = w[1] >> 16 | (w[2] & 0xFFu) << 16;
        dst[x + 3] = w[2] >> 8;
    }
    for (; x < n; ++x, src += 3) dst[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
}
}  // namespace

bool CRCanvas::create(int width, int height) {
    // A repeated create starts from nothing, and a failed one leaves the canvas empty, so begin
    // and toSurface return null.
    release();
    if (!CRUtils::directDraw || width <= 0 || height <= 0) return false;
    auto make = [&](int w, int h, std::shared_ptr<surf::Surface>& out) {
        surf::SurfaceDesc d;
        d.width = w, d.height = h;
        d.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        d.format = surf::formatX888();
        d.formatGiven = true;
        if (!CRUtils::checkResult(CRUtils::directDraw->createSurface(d, out), kSource, __LINE__)) return false;
        // Black is the key colour, so drawing in pure black is as invisible as an empty pixel.
        out->setColorKey(0, 0);
        return true;
    };
    if (!make(width, height, _surface)) {
        _surface.reset();
        return false;
    }
    for (int top = 0; top < height; top += kBandRows) {
        Band b;
        // The last band takes only the rows that are left.
        b.top = top, b.rows = std::min(kBandRows, height - top);
        // Rounded up, so a partial chunk at the right edge has its own flag.
        b.chunks.assign(size_t((width + kChunkColumns - 1) / kChunkColumns), 0);
        if (!make(width, b.rows, b.surface) || !CRUtils::checkResult(d3d::queryTexture(b.surface, b.texture), kSource, __LINE__)) {
            release();
            return false;
        }
        _bands.push_back(std::move(b));
    }
    _width = width, _height = height;
    _bitmap = std::make_shared<plat::gfx2d::Bitmap>(width, height, 24);
    _dc = plat::gfx2d::DC::forBitmap(_bitmap);
    _rowUsed.assign(size_t(height), 0);
    _drawnSpan.assign(size_t(height), Span{});
    _sheetSpan.assign(size_t(height), Span{});
    _shownSpan.assign(size_t(height), Span{});
    return true;
}

void CRCanvas::release() {
    _dc.reset();
    _bitmap.reset();
    _bands.clear();
    _surface.reset();
    _rowUsed.clear();
    _drawnSpan.clear(), _sheetSpan.clear(), _shownSpan.clear();
    _width = _height = 0;
}

plat::gfx2d::DC* CRCanvas::begin() {
    if (!_dc) return nullptr;
    // What was drawn last frame is emptied; the rest is empty already.
    for (int y = 0; y < _height; ++y) {
        // These spans come from toSurface, which therefore has to run after the drawing of each
        // frame; otherwise old drawing would stay in the bitmap.
        const Span d = _drawnSpan[size_t(y)];
        if (d.hi > d.lo) std::memset(_bitmap->row(y) + size_t(d.lo) * 3, 0, size_t(d.hi - d.lo) * 3);
        _drawnSpan[size_t(y)] = Span{};
    }
    // Clip, origin, pen, brush and text settings left by the previous frame are undone before the
    // DC is given out again.
    _dc->selectClipRect(nullptr);
    _dc->setOrigin(0, 0);
    _dc->selectPen(nullptr);
    _dc->selectBrush(nullptr);
    _dc->setBkMode(plat::gfx2d::TRANSPARENT);
    _dc->setTextAlign(plat::gfx2d::TA_LEFT | plat::gfx2d::TA_TOP);
    // Lets the next draw run once; without another begin, further calls do nothing.
    _drawnThisFrame = true;
    return _dc.get();
}

surf::Surface* CRCanvas::toSurface() {
    if (!_surface) return nullptr;
    surf::LockInfo li;
    if (!CRUtils::checkResult(_surface->lock(li, surf::DDLOCK_WAIT), kSource, __LINE__)) return nullptr;
    _usedRows = 0;
    const plat::gfx2d::Bitmap& drawing = *_bitmap;
    for (int y = 0; y < _height; ++y) {
        Span now;
        // A row nothing wrote to since the last pass was empty then and is empty now (emptying a
        // row's drawing writes to it): only written rows are searched for their drawing.
        if (drawing.touched(y)) contentOf(drawing.row(y), _width, now.lo, now.hi);
        uint32_t* dst = reinterpret_cast<uint32_t*>(li.pixels + ptrdiff_t(y) * li.pitch);
        // The sheet's row outside the drawing is emptied where it held anything.
        const Span before = _sheetSpan[size_t(y)];
        if (now.hi <= now.lo) {
            if (before.hi > before.lo) std::memset(dst + before.lo, 0, size_t(before.hi - before.lo) * 4);
        } else {
            // Only the parts of the old span that the new one does not cover are cleared: old 10
            // to 50 and new 20 to 30 clear 10 to 20 and 30 to 50, and the widened pixels overwrite
            // the middle.
            if (before.lo < now.lo && before.hi > before.lo)
                std::memset(dst + before.lo, 0, size_t(std::min(before.hi, now.lo) - before.lo) * 4);
            if (before.hi > now.hi && before.hi > before.lo) {
                // The maximum matters when the old span lies wholly to the right: old 40 to 50 and
                // new 20 to 30 start at 40.
                const int from = std::max(before.lo, now.hi);
                std::memset(dst + from, 0, size_t(before.hi - from) * 4);
            }
            widenRow(drawing.row(y) + size_t(now.lo) * 3, dst + now.lo, now.hi - now.lo);
            ++_usedRows;
        }
        // Overwrites whatever touchRows noted, so touchRows has to be called after this pass and
        // before draw.
        _drawnSpan[size_t(y)] = _sheetSpan[size_t(y)] = now;
        _rowUsed[size_t(y)] = now.hi > now.lo ? 1 : 0;
    }
    _bitmap->clearTouched();
    _surface->unlock();
    // The canvas still owns the surface; the pointer is good until release or the next create.
    return _surface.get();
}

// bottom is exclusive, and rows outside the canvas are ignored. The full-width span makes draw
// compare the whole row and the next toSurface clear it, while _drawnSpan stays as it is because
// the bitmap was not written.
void CRCanvas::touchRows(int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(bottom, _height); ++y) {
        _rowUsed[size_t(y)] = 1;
        _sheetSpan[size_t(y)] = Span{0, _width};  // a blit may land anywhere in the row
    }
}

void CRCanvas::draw(d3d::Device* device) {
    _uploads = 0;
    // Without a device the bands are still brought up to date and uploaded; only the quads are
    // left out.
    if (!_surface || !_drawnThisFrame) return;
    _drawnThisFrame = false;
    // Each band takes the sheet's rows; its texture goes to the device again only when they changed.
    surf::LockInfo sheet;
    if (!CRUtils::checkResult(_surface->lock(sheet, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), kSource, __LINE__)) return;
    for (Band& b : _bands) {
        bool used = false;
        for (int y = b.top; y < b.top + b.rows && !used; ++y) used = _rowUsed[size_t(y)] != 0;
        // A band that has just become empty still goes through once, so that its old content is
        // cleared; after that it is skipped.
        if (!used && !b.shown) continue;
        surf::LockInfo li;
        if (!CRUtils::checkResult(b.surface->lock(li, surf::DDLOCK_WAIT), kSource, __LINE__)) continue;
        bool changed = false;
        if (device) std::fill(b.chunks.begin(), b.chunks.end(), uint8_t(0));
        for (int r = 0; r < b.rows; ++r) {
            // Outside both the sheet's row and the band's row as last copied, both are empty.
            const size_t y = size_t(b.top + r);
            const Span s = _sheetSpan[y], shown = _shownSpan[y];
            _shownSpan[y] = s;
            const bool hasS = s.hi > s.lo, hasShown = shown.hi > shown.lo;
            if (device && hasS) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(sheet.pixels + ptrdiff_t(y) * sheet.pitch);
                // Chunks are flagged by actual pixels and not by the span, since a span from
                // touchRows covers the full width even where the row is black.
                for (int c = s.lo / kChunkColumns; c * kChunkColumns < s.hi; ++c) {
                    if (b.chunks[size_t(c)]) continue;
                    const int x1 = std::min(s.hi, (c + 1) * kChunkColumns);
                    for (int x = std::max(s.lo, c * kChunkColumns); x < x1; ++x)
                        if (row[x]) {
                            b.chunks[size_t(c)] = 1;
                            break;
                        }
                }
            }
            if (!hasS && !hasShown) continue;
            // The union of both spans also carries over pixels that have become empty: now 20 to
            // 30 and before 10 to 15 compares 10 to 30.
            const int lo = !hasS ? shown.lo : !hasShown ? s.lo : std::min(s.lo, shown.lo);
            const int hi = !hasS ? shown.hi : !hasShown ? s.hi : std::max(s.hi, shown.hi);
            const uint8_t* from = sheet.pixels + ptrdiff_t(y) * sheet.pitch + size_t(lo) * 4;
            uint8_t* to = li.pixels + ptrdiff_t(r) * li.pitch + size_t(lo) * 4;
            const size_t bytes = size_t(hi - lo) * 4;
            // The comparison spares the upload when the same picture was drawn again.
            if (std::memcmp(from, to, bytes) != 0) {
                std::memcpy(to, from, bytes);
                changed = true;
            }
        }
        b.surface->unlock();
        if (changed) {
            CRUtils::checkResult(b.texture->load(*b.surface), kSource, __LINE__);
            ++_uploads;
        }
        b.shown = used;
    }
    _surface->unlock();
    if (!device) return;
    // The device's own settings are kept here and put back after the quads.
    uint32_t key = 0, mag = 0, min = 0;
    device->getRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
    device->getTextureStageState(0, d3d::D3DTSS_MAGFILTER, mag);
    device->getTextureStageState(0, d3d::D3DTSS_MINFILTER, min);
    device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, 1);
    // Point sampling takes texels unmixed, so the black key does not blend into the edges of the
    // drawing.
    device->setTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTFG_POINT);
    device->setTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTFN_POINT);
    const float w = float(_width);
    for (const Band& b : _bands) {
        if (!b.shown) continue;
        // Only the runs of columns and the rows of the band that hold drawing: the rest is key
        // black, which the device discards, yet a software rasteriser shades every pixel of a
        // quad first.
        int first = b.rows, last = 0;
        for (int r = 0; r < b.rows; ++r)
            if (_shownSpan[size_t(b.top + r)].hi > _shownSpan[size_t(b.top + r)].lo) first = std::min(first, r), last = r + 1;
        if (last <= first) continue;
        device->setTexture(0, b.texture.get());
        const float t = float(b.top + first), bottom = float(b.top + last);
        // With 32 rows in a band and drawing in rows 8 to 15, v runs from 0.25 to 0.5, matching
        // the screen rows from top + 8 to top + 16.
        const float v0 = float(first) / float(b.rows), v1 = float(last) / float(b.rows);
        const int chunks = int(b.chunks.size());
        // Neighbouring flagged chunks share one quad: flags 1, 1, 0, 1 give two quads.
        for (int c = 0; c < chunks;) {
            if (!b.chunks[size_t(c)]) {
                ++c;
                continue;
            }
            const int from = c;
            while (c < chunks && b.chunks[size_t(c)]) ++c;
            // The last chunk may reach past the canvas, so its right edge is cut to the width.
            const int lo = from * kChunkColumns, hi = std::min(_width, c * kChunkColumns);
            const float x0 = float(lo), x1 = float(hi), u0 = float(lo) / w, u1 = float(hi) / w;
            // The corners are already in screen pixels, and their equal depth and reciprocal w
            // make the texture map evenly across the quad.
            const d3d::TLVertex v[4] = {
                {x0, t, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, u0, v0},
                {x1, t, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, u1, v0},
                {x1, bottom, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, u1, v1},
                {x0, bottom, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, u0, v1},
            };
            CRUtils::checkResult(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0), kSource,
                                 __LINE__);
        }
    }
    device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
    device->setTextureStageState(0, d3d::D3DTSS_MAGFILTER, mag);
    device->setTextureStageState(0, d3d::D3DTSS_MINFILTER, min);
    // The texture caches must bind their next texture again.
    device->setTexture(0, nullptr);
    CRUtils::currentTexture = nullptr;
    // CLTextureCache is reset only if the quads went to CLDevice's device; drawing on another one
    // leaves its binding alone.
    if (device == CLDevice::device()) CLTextureCache::resetTextureBinding();
}
