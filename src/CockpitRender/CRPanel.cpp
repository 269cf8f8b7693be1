/*
 * Loading scans the picture once, recording for each column how far up the panel reaches and
 * copying the blocks that are not wholly transparent into pages. Scrolling turns view angles and
 * shake into a position and derives from the columns the line down to which the panel is redrawn
 * every frame. Drawing then clips each page to that region, or to the full height around a move,
 * and adds the queued rectangles. Block positions, scroll and redraw rectangles are in scaled
 * pixels, while the columns, page cells and the origin given to restoreRect are in unscaled
 * picture pixels.
 */
#include "CockpitRender/CRPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "platform/log.h"
#include "platform/video/d3d.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "CRPanel";
constexpr float kPi = 3.1415925f;
constexpr uint32_t kKeyColour = 0xFFFF00;  // cyan

// Shared by every panel: one page's quads go out in one call.
d3d::TLVertex gVertices[CRPanel::kPoolSize];
// Sized like the vertex pool although a quad takes 6 indices and only 4 vertices. A page of 64
// blocks needs 384 indices, so it fits; more than 170 blocks to a page would not.
uint16_t gIndices[CRPanel::kPoolSize];

// Copies the pixel's bytes into the low end of a zeroed value (little-endian), so 1 to 4 bytes are
// allowed and the unread ones compare as zero.
uint32_t readPixel(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

}  // namespace

CRPanel::CRPanel() { _redraw.reserve(64); }

CRPanel::~CRPanel() {
    unload();
    _redraw.clear();
}

bool CRPanel::loadFromSettings(const CockpitPanelConfig& c) {
    // The panel's configured size is stretched to the screen, with 640 x 480 assumed when it is
    // not positive: a 1280 pixel wide screen and a width of 640 give a scale of 2. Alignment 9
    // matches no case in load, which leaves the picture centred across and at the top before its
    // offsets.
    const float sx = float(CRUtils::screenWidth) / float(c.panel.width > 0 ? c.panel.width : 640);
    const float sy = float(CRUtils::screenHeight) / float(c.panel.height > 0 ? c.panel.height : 480);
    return load(c.panelPicturePath, c.panel.azimuthDeg, c.panel.elevationDeg, sx, sy, 9, c.panel.offsetX,
                c.panel.offsetY, true, c.panel.maskFixLeft, c.panel.maskFixRight);
}

void CRPanel::unload() {
    if (!_loaded) return;
    _pages.clear();
    _columns.clear();
    _columns.shrink_to_fit();
    _redraw.clear();
    _loaded = false;
}

// Relies on the pixel format and key that load stores before the scan. Palettised pixels compare
// their index with the key, 16-bit pixels with an alpha mask count as transparent when their alpha
// is zero, and 32-bit pixels compare colour without the top byte.
bool CRPanel::transparentAt(const uint8_t* row, int x) const {
    const uint32_t v = readPixel(row + size_t(x) * size_t(_bytes), _bytes);
    if (_palettised) return v == _key;
    if (_bytes == 2 && _alphaMask) return (v & _alphaMask) == 0;
    if (_bytes == 4) return (v & 0x00FFFFFF) == (_key & 0x00FFFFFF);
    return v == _key;
}

void CRPanel::buildColumns(const surf::LockInfo& li, int fixLeft, int fixRight) {
    _columns.assign(_width, 0);
    for (int x = 0; x < _width; ++x)
        for (int y = _height - 1; y >= 0; --y)
            if (transparentAt(li.pixels + ptrdiff_t(y) * li.pitch, x)) {
                // Counted from the bottom, so a smaller entry means a lower panel edge. In a
                // picture 480 high whose lowest transparent row is 199, the entry is 281; a column
                // with no transparent pixel keeps 0.
                _columns[size_t(x)] = _height - y;
                break;
            }
    // From each fix column outwards the entries become a running minimum, so the panel never
    // counts as higher towards the side than it does further in. With entries 281, 300, 250 and a
    // left fix at column 1, columns 0 and 1 both become 250. A -1 on either side turns off both
    // runs, and the limits on the start keep the neighbour inside the array.
    if (fixLeft != -1 && fixRight != -1) {
        // Each run starts at its fix column itself, which takes its inner neighbour's value.
        for (int x = std::min(fixLeft, int(_width) - 2); x >= 0; --x)
            _columns[size_t(x)] = std::min(_columns[size_t(x)], _columns[size_t(x + 1)]);
        for (int x = std::max(fixRight, 1); x < _width; ++x)
            _columns[size_t(x)] = std::min(_columns[size_t(x)], _columns[size_t(x - 1)]);
    }
}

bool CRPanel::buildPages(surf::Surface& picture, const surf::LockInfo& li) {
    constexpr int B = CRPanelPart::kBlockSize, cellsPerRow = CRPanelPart::kPageSize / B;
    std::shared_ptr<surf::Surface> work;
    CRPanelPart::Block blocks[CRPanelPart::kMaxBlocks];
    int filled = 0;
    const bool withDevice = CLDevice::directDrawObject() != nullptr;
    // The page becomes a part; with a device also a texture named "Panel".
    auto finishPage = [&]() {
        if (!filled) return;
        // Past the limit the finished page is dropped but the slot count is reset, so the scan can
        // run on to the end of the picture.
        if (_pages.size() >= size_t(kMaxPages)) {
            plat::log::warning("cockpit panel: more than %d texture pages; the rest of the picture is not drawn", kMaxPages);
            CRUtils::releaseSurface(work);
            work.reset();
            filled = 0;
            return;
        }
        TextureCacheEntry* texture = nullptr;
        std::shared_ptr<surf::Surface> pageSurface = work;
        if (withDevice) texture = CRUtils::createRendererTexture(work, 0, "Panel");
        // Read again after the call, so that the part holds the surface that the texture creation
        // left in work.
        if (texture) pageSurface = work;
        _pages.push_back(std::make_unique<CRPanelPart>(pageSurface, texture, blocks, filled, _scaleX, _scaleY));
        work.reset();
        filled = 0;
    };
    for (int by = 0; by < _height; by += B)
        for (int bx = 0; bx < _width; bx += B) {
            const int w = std::min(B, _width - bx), h = std::min(B, _height - by);
            bool used = false;
            for (int y = by; y < by + h && !used; ++y)
                for (int x = bx; x < bx + w; ++x)
                    if (!transparentAt(li.pixels + ptrdiff_t(y) * li.pitch, x)) {
                        used = true;
                        break;
                    }
            // Wholly transparent blocks take no cell, which is why a block's place on the page has
            // to be stored beside its place in the picture.
            if (!used) continue;
            if (!work) {
                work = CRUtils::createOffscreenSurface(CRPanelPart::kPageSize, CRPanelPart::kPageSize, kKeyColour, true);
                if (!work) return false;
                uint32_t lo = 0, hi = 0;
                picture.colorKey(lo, hi);
                work->setColorKey(lo, hi);
                // The page takes over the picture's key and is filled with it, so cells left empty
                // and the rest of narrower edge blocks stay transparent.
                work->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, lo);
            }
            // Cells fill row by row, 8 to a row: the block with index 10 goes to x 64, y 32.
            const int px = (filled % cellsPerRow) * B, py = (filled / cellsPerRow) * B;
            // Copied by hand: the picture is locked for the scan.
            surf::LockInfo to;
            if (CRUtils::checkResult(work->lock(to, surf::DDLOCK_WAIT), kSource, __LINE__)) {
                for (int y = 0; y < h; ++y)
                    std::memcpy(to.pixels + ptrdiff_t(py + y) * to.pitch + size_t(px) * size_t(_bytes),
                                li.pixels + ptrdiff_t(by + y) * li.pitch + size_t(bx) * size_t(_bytes),
                                size_t(w) * size_t(_bytes));
                work->unlock();
            }
            // Page coordinates stay in texels, while picture coordinates are stored already scaled
            // to the screen.
            blocks[filled] = CRPanelPart::Block{{float(px), float(py), float(px + w), float(py + h)},
                                                {bx * _scaleX, by * _scaleY, (bx + w) * _scaleX, (by + h) * _scaleY}};
            if (++filled == CRPanelPart::kMaxBlocks) finishPage();
        }
    finishPage();
    return true;
}

bool CRPanel::load(const std::string& file, float azimuthDeg, float elevationDeg, float scaleX, float scaleY,
                   int alignment, int offsetX, int offsetY, bool clampBottom, int maskFixLeft, int maskFixRight) {
    // The old panel goes first, so a failed load leaves the panel unloaded rather than showing the
    // previous picture.
    unload();
    int w = 0, h = 0;
    auto picture = CRUtils::loadBitmapSurface(file, w, h, kKeyColour, true);
    if (!picture) return false;
    _width = uint16_t(w), _height = uint16_t(h);
    _scaleX = scaleX, _scaleY = scaleY;
    _azimuthSpan = azimuthDeg * scaleX, _elevationSpan = elevationDeg * scaleY;
    _shakeScaleX = 20 * scaleX, _shakeScaleY = 20 * scaleY;

    const float sw = float(CRUtils::screenWidth), sh = float(CRUtils::screenHeight);
    const float scaledW = w * scaleX, scaledH = h * scaleY;
    const float centre = sw / 2 - scaledW / 2, right = sw - scaledW, middle = sh / 2 - scaledH / 2,
                bottom = sh - scaledH;
    float ax = centre, ay = 0;
    switch (alignment) {
        case 0: ax = 0, ay = 0; break;
        case 1: ax = centre, ay = 0; break;
        case 2: ax = right, ay = 0; break;
        case 3: ax = 0, ay = middle; break;
        case 4: ax = centre, ay = middle; break;
        case 5: ax = right, ay = middle; break;
        case 6: ax = 0, ay = bottom; break;
        case 7: ax = centre, ay = bottom; break;
        case 8: ax = right, ay = bottom; break;
        default: break;
    }
    // The horizontal scroll is subtracted when drawing and the vertical one added, hence the
    // opposite signs of the alignment terms. A picture 1000 wide, centred at scale 1 on a 640 wide
    // screen, has ax -180 and rests at 180, which puts its column 180 at the left edge of the
    // screen.
    _restX = int(offsetX * scaleX - ax);
    _restY = int(offsetY * scaleY + ay);

    // These fields must be set before the scan, as transparentAt reads them for each pixel.
    const surf::PixelFormat& f = picture->desc().format;
    _palettised = CRUtils::isPalettized(picture.get());
    _bytes = std::max(1, f.bits / 8);
    _alphaMask = f.aMask;
    _key = CRUtils::getSourceColorKey(picture.get());
    surf::LockInfo li;
    bool ok = false;
    if (CRUtils::checkResult(picture->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), kSource, __LINE__)) {
        buildColumns(li, maskFixLeft, maskFixRight);
        ok = buildPages(*picture, li);
        picture->unlock();
    } else {
        _columns.assign(_width, 0);
    }
    CRUtils::releaseSurface(picture);
    if (!ok) {
        _pages.clear();
        _columns.clear();
        return false;
    }
    _clampBottom = clampBottom;
    _loaded = true;
    // Forced, so that the panel's top line is computed even if the position equals the old one,
    // and the first draw paints the full height.
    place(0, 0, true);
    return true;
}

CRPoint CRPanel::scrollTo(float shakeX, float shakeY, float azimuth, float elevation, bool force) {
    if (!_loaded) return position();
    // Divides the width by the picture's angular span in radians and multiplies by the view angle.
    // At scale 1, a 640 pixel picture spanning 40 degrees moves 160 pixels for a view turn of 10
    // degrees. Both spans are divisors, so load needs angles other than zero.
    const float dx = _width / (_azimuthSpan * (1.0f / 180.0f) * kPi) * azimuth + shakeX * _shakeScaleX;
    // The elevation part is cut to whole pixels before the shake is added, so only the shake
    // brings in fractions here.
    const float dy = std::trunc((_height + 300) / (_elevationSpan * (1.0f / 180.0f) * kPi) * elevation) +
                     shakeY * _shakeScaleY;
    return place(dx, dy, force);
}

CRPoint CRPanel::place(float dx, float dy, bool force) {
    _scrollX = float(_restX) + dx;
    _scrollY = float(_restY) + dy;
    // Keeps the picture's bottom edge from rising above the bottom of the screen: a scaled height
    // of 600 on a 480 line screen limits the scroll to -120 or more.
    if (_clampBottom) _scrollY = std::max(_scrollY, float(CRUtils::screenHeight - int(_height * _scaleY)));
    // The top line depends only on the whole-pixel position, so movement within one pixel neither
    // recomputes it nor marks the panel as moved.
    if (force || int(_scrollX) != _intX || int(_scrollY) != _intY) {
        _intX = int(_scrollX), _intY = int(_scrollY);
        _moved = true;
        auto top = [&](int column) {
            const int entry = column >= 0 && column < _width ? _columns[size_t(column)] : 0;
            // Turns an entry back into the row just below the lowest transparent one: 480 - 281 +
            // 1 is row 200. Columns outside the picture count as 0 and give a row past its end.
            return _height - entry + 1;
        };
        const int left = int(_intX / _scaleX);
        int right = int((_intX + CRUtils::screenWidth) / _scaleX);
        // A picture exactly as wide as the screen puts the right edge one past the last column;
        // 640 becomes 639.
        if (right == _width) right = _width - 1;
        // The larger row is the lower of the two side edges, so the line lies at or below the
        // panel's edge on both sides.
        _topInPicture = int(std::max(top(left), top(right)) * _scaleY);
        _topOnScreen = _topInPicture + _intY;
        // Both values are limited together, so that they keep describing the same line.
        if (_topOnScreen > CRUtils::screenHeight) {
            _topOnScreen = CRUtils::screenHeight;
            _topInPicture = CRUtils::screenHeight - _intY;
        }
    }
    return position();
}

void CRPanel::queueRedrawRect(const CRRectF& rect) {
    // Rectangles are in scaled picture pixels and last until the next draw, which empties the
    // queue.
    if (_loaded) _redraw.push_back(rect);
}

void CRPanel::drawPage(const CRPanelPart& part, const CRRectF& clip, uint32_t tint) {
    const CRRectF screen{0, 0, float(CRUtils::screenWidth), float(CRUtils::screenHeight)};
    const float sx = part.scaleX(), sy = part.scaleY();
    int n = 0;
    for (int i = 0; i < part.blockCount() && (n + 1) * 4 <= kPoolSize; ++i) {
        const CRPanelPart::Block& b = part.block(i);
        CRRectF pic{b.picture[0], b.picture[1], b.picture[2], b.picture[3]};
        // Scaled to the same size as the block's picture rectangle, so both can be clipped as a
        // pair; the scale is divided out again for the texture coordinates.
        CRRectF pg{b.page[0] * sx, b.page[1] * sy, b.page[2] * sx, b.page[3] * sy};
        if (!CRUtils::clipBlitF(pg, pic, clip)) continue;
        // The second clip runs in screen coordinates, after the scroll has been applied.
        CRRectF dst{pic.left - _scrollX, pic.top + _scrollY, pic.right - _scrollX, pic.bottom + _scrollY};
        if (!CRUtils::clipBlitF(pg, dst, screen)) continue;
        const float u0 = pg.left / sx / 256.0f, u1 = pg.right / sx / 256.0f;
        // Pulled in by half a texel at top and bottom, since the cells above and below on the page
        // may come from elsewhere in the picture and could bleed in under filtering. Rows 32 to 64
        // sample from 32.5 to 63.5.
        const float v0 = (pg.top / sy + 0.5f) / 256.0f, v1 = (pg.bottom / sy - 0.5f) / 256.0f;
        d3d::TLVertex* v = gVertices + n * 4;
        v[0] = d3d::TLVertex{dst.left, dst.top, 0.5f, 0.01f, tint, 0xFF000000u, u0, v0};
        v[1] = d3d::TLVertex{dst.right, dst.top, 0.5f, 0.01f, tint, 0xFF000000u, u1, v0};
        v[2] = d3d::TLVertex{dst.right, dst.bottom, 0.5f, 0.01f, tint, 0xFF000000u, u1, v1};
        v[3] = d3d::TLVertex{dst.left, dst.bottom, 0.5f, 0.01f, tint, 0xFF000000u, u0, v1};
        uint16_t* idx = gIndices + n * 6;
        const uint16_t base = uint16_t(n * 4);
        idx[0] = base, idx[1] = uint16_t(base + 1), idx[2] = uint16_t(base + 2);
        idx[3] = base, idx[4] = uint16_t(base + 2), idx[5] = uint16_t(base + 3);
        ++n;
    }
    // Counted before the device check, so the figure is also valid when nothing can be submitted.
    _lastQuads += n;
    if (!n || !CRUtils::device || !part.texture()) return;
    CRUtils::setCurrentTexture(part.texture());
    CRUtils::checkResult(CRUtils::device->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, gVertices,
                                                               uint32_t(n * 4), gIndices, uint32_t(n * 6), 0),
                         kSource, __LINE__);
}

bool CRPanel::draw(d3d::Device* device, bool nightVision, uint32_t timeOfDayMs) {
    _lastQuads = 0;
    if (!_loaded) return false;
    if (device) CRUtils::device = device;
    uint32_t tint = 0xFFFFFFFFu;
    if (nightVision) tint = 0xFF14FF14u;
    else if (CRUtils::isNightTime(timeOfDayMs)) tint = 0xFF1EFF1Eu;
    CRRectF clip{0, 0, _width * _scaleX, float(_topInPicture + 1)};
    // Tested before the move flag, otherwise the repeat set below would be used up in the same
    // frame. A move in frame 1 paints the full height in frames 1 and 2, and frame 3 returns to
    // the upper part if nothing moves again.
    if (_redrawAgain) {
        _redrawAgain = false;
        clip.bottom = _height * _scaleY;
    }
    if (_moved) {
        _redrawAgain = true;
        clip.bottom = _height * _scaleY;
    }
    _lastClipBottom = clip.bottom;
    // Key texels are dropped while the panel draws.
    uint32_t keyState = 0;
    if (CRUtils::device) {
        CRUtils::device->getRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, keyState);
        CRUtils::device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, 1);
    }
    for (const auto& part : _pages) {
        drawPage(*part, clip, tint);
        for (CRRectF r : _redraw) {
            // The area above the top line has just been painted by the main clip, so only the part
            // of a rectangle below it is drawn.
            if (r.bottom <= _topInPicture) continue;
            r.top = std::max(r.top, float(_topInPicture));
            drawPage(*part, r, tint);
        }
    }
    // Puts back the state read above, so the colour key setting does not leak into later drawing.
    if (CRUtils::device) CRUtils::device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, keyState);
    _moved = false;
    _redraw.clear();
    return true;
}

bool CRPanel::restoreRect(surf::Surface* target, const CRRect& rect, CRPoint origin) {
    if (!_loaded || !target) return false;
    // Origin is the picture pixel that belongs at the rectangle's top left corner, in unscaled
    // pixels.
    const CRRect source{origin.x, origin.y, origin.x + rect.width(), origin.y + rect.height()};
    for (const auto& part : _pages) {
        for (int i = 0; i < part->blockCount(); ++i) {
            const CRPanelPart::Block& b = part->block(i);
            const CRRect pic{int(b.picture[0] / _scaleX), int(b.picture[1] / _scaleY), int(b.picture[2] / _scaleX),
                             int(b.picture[3] / _scaleY)};
            const CRRect common{std::max(pic.left, source.left), std::max(pic.top, source.top),
                                std::min(pic.right, source.right), std::min(pic.bottom, source.bottom)};
            if (common.width() <= 0 || common.height() <= 0 || !part->surface()) continue;
            // The overlap is shifted once into the page and once into the target. With origin x
            // 20, a target rectangle from 0 to 40 and a block covering picture columns 0 to 32
            // stored at page x 64, columns 20 to 32 are read from 84 to 96 and land at 0 to 12.
            // Where no block was kept, the target is left untouched.
            const CRRect from{int(b.page[0]) + common.left - pic.left, int(b.page[1]) + common.top - pic.top,
                              int(b.page[0]) + common.right - pic.left, int(b.page[1]) + common.bottom - pic.top};
            const CRRect to{rect.left + common.left - source.left, rect.top + common.top - source.top,
                            rect.left + common.right - source.left, rect.top + common.bottom - source.top};
            CRUtils::blitPlain(target, to, part->surface(), from);
        }
    }
    return true;
}
