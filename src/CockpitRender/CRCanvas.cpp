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

bool rowEmpty(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v) return false;
    }
    for (; i < n; ++i)
        if (p[i]) return false;
    return true;
}
}  // namespace

bool CRCanvas::create(int width, int height) {
    release();
    if (!CRUtils::directDraw || width <= 0 || height <= 0) return false;
    auto make = [&](int w, int h, std::shared_ptr<surf::Surface>& out) {
        surf::SurfaceDesc d;
        d.width = w, d.height = h;
        d.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        d.format = surf::formatX888();
        d.formatGiven = true;
        if (!CRUtils::checkResult(CRUtils::directDraw->createSurface(d, out), kSource, __LINE__)) return false;
        out->setColorKey(0, 0);
        return true;
    };
    if (!make(width, height, _surface)) {
        _surface.reset();
        return false;
    }
    for (int top = 0; top < height; top += kBandRows) {
        Band b;
        b.top = top, b.rows = std::min(kBandRows, height - top);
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
    return true;
}

void CRCanvas::release() {
    _dc.reset();
    _bitmap.reset();
    _bands.clear();
    _surface.reset();
    _rowUsed.clear();
    _width = _height = 0;
}

plat::gfx2d::DC* CRCanvas::begin() {
    if (!_dc) return nullptr;
    // Rows drawn last frame are emptied; the others are empty already.
    const size_t bytes = size_t(_width) * 3;
    for (int y = 0; y < _height; ++y)
        if (_rowUsed[size_t(y)]) std::memset(_bitmap->row(y), 0, bytes);
    _dc->selectClipRect(nullptr);
    _dc->setOrigin(0, 0);
    _dc->selectPen(nullptr);
    _dc->selectBrush(nullptr);
    _dc->setBkMode(plat::gfx2d::TRANSPARENT);
    _dc->setTextAlign(plat::gfx2d::TA_LEFT | plat::gfx2d::TA_TOP);
    _drawnThisFrame = true;
    return _dc.get();
}

surf::Surface* CRCanvas::toSurface() {
    if (!_surface) return nullptr;
    surf::LockInfo li;
    if (!CRUtils::checkResult(_surface->lock(li, surf::DDLOCK_WAIT), kSource, __LINE__)) return nullptr;
    const size_t bytes = size_t(_width) * 3;
    _usedRows = 0;
    for (int y = 0; y < _height; ++y) {
        const uint8_t* src = _bitmap->row(y);
        uint32_t* dst = reinterpret_cast<uint32_t*>(li.pixels + ptrdiff_t(y) * li.pitch);
        const bool empty = rowEmpty(src, bytes);
        if (empty && !_rowUsed[size_t(y)]) continue;
        if (empty) {
            std::memset(dst, 0, size_t(_width) * 4);
        } else {
            for (int x = 0; x < _width; ++x, src += 3)
                dst[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
            ++_usedRows;
        }
        _rowUsed[size_t(y)] = empty ? 0 : 1;
    }
    _surface->unlock();
    return _surface.get();
}

void CRCanvas::touchRows(int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(bottom, _height); ++y) _rowUsed[size_t(y)] = 1;
}

void CRCanvas::draw(d3d::Device* device) {
    _uploads = 0;
    if (!_surface || !_drawnThisFrame) return;
    _drawnThisFrame = false;
    // Each band takes the sheet's rows; its texture goes to the device again only when they changed.
    surf::LockInfo sheet;
    if (!CRUtils::checkResult(_surface->lock(sheet, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), kSource, __LINE__)) return;
    const size_t bytes = size_t(_width) * 4;
    for (Band& b : _bands) {
        bool used = false;
        for (int y = b.top; y < b.top + b.rows && !used; ++y) used = _rowUsed[size_t(y)] != 0;
        if (!used && !b.shown) continue;
        surf::LockInfo li;
        if (!CRUtils::checkResult(b.surface->lock(li, surf::DDLOCK_WAIT), kSource, __LINE__)) continue;
        bool changed = false;
        for (int r = 0; r < b.rows; ++r) {
            const uint8_t* from = sheet.pixels + ptrdiff_t(b.top + r) * sheet.pitch;
            uint8_t* to = li.pixels + ptrdiff_t(r) * li.pitch;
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
    uint32_t key = 0, mag = 0, min = 0;
    device->getRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
    device->getTextureStageState(0, d3d::D3DTSS_MAGFILTER, mag);
    device->getTextureStageState(0, d3d::D3DTSS_MINFILTER, min);
    device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, 1);
    device->setTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTFG_POINT);
    device->setTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTFN_POINT);
    const float w = float(_width);
    for (const Band& b : _bands) {
        if (!b.shown) continue;
        device->setTexture(0, b.texture.get());
        const float t = float(b.top), bottom = float(b.top + b.rows);
        const d3d::TLVertex v[4] = {
            {0, t, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
            {w, t, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, 1, 0},
            {w, bottom, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, 1, 1},
            {0, bottom, 0.5f, 0.01f, 0xFFFFFFFFu, 0xFF000000u, 0, 1},
        };
        CRUtils::checkResult(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0), kSource,
                             __LINE__);
    }
    device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
    device->setTextureStageState(0, d3d::D3DTSS_MAGFILTER, mag);
    device->setTextureStageState(0, d3d::D3DTSS_MINFILTER, min);
    // The texture caches must bind their next texture again.
    device->setTexture(0, nullptr);
    CRUtils::currentTexture = nullptr;
    if (device == CLDevice::device()) CLTextureCache::resetTextureBinding();
}
