// The CTM terrain as a flat map in a screen rectangle, north up or turned: the image or the map
// channel block by block, at a level that keeps an image block above 128 screen units.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"

namespace d3d = plat::d3d;

namespace {
using terrain::textureWrap;

constexpr const char* kMapSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtmTopView";
// The fill of a map without a database.
constexpr uint32_t kNoMapFill = 500;
// Drawing speeds at or below this lose the vertex alpha.
constexpr int kSlowRaster = 349;

}  // namespace

// Lifts a range below 100 m to 100 and logs it. Since mapPoint and storeMapState rely on a
// positive range, a caller that bypasses this entry point must do the check itself.
void CLTerrainCtm::updateMapParameters(float centreX, float centreZ, const int rect[4], const int offset[2],
                                       float rangeXMeters, float rotation) {
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced as
    // well.
    if (!(rangeXMeters >= 100.0f)) {
        logError(theErrorLog(), kMapSource, __LINE__, "updateMapParameters: Wrong map rangeXMeters: %f",
                 double(rangeXMeters));
        rangeXMeters = 100.0f;
    }
    storeMapState(centreX, centreZ, rect, offset, rangeXMeters, rotation);
}

// Caches everything the projection needs, so mapPoint and mapToWorld work without trigonometry of
// their own. A null rectangle counts as all zeros and a null offset as no shift. The range is
// taken as given.
void CLTerrainCtm::storeMapState(float centreX, float centreZ, const int rect[4], const int offset[2],
                                 float rangeXMeters, float rotation) {
    for (int i = 0; i < 4; ++i) _map.rect[i] = rect ? rect[i] : 0;
    _map.centreX = centreX;
    _map.centreZ = centreZ;
    _map.rangeXMeters = rangeXMeters;
    _map.rotation = rotation;
    _map.sinRotation = std::sin(rotation);
    _map.cosRotation = std::cos(rotation);
    const int ox = offset ? offset[0] : 0, oy = offset ? offset[1] : 0;
    // Integer halves: an odd sum loses its half unit, and both directions of the projection use
    // the same rounded centre, so they stay consistent.
    _map.screenCentreX = ox + (_map.rect[0] + _map.rect[2]) / 2;
    _map.screenCentreY = oy + (_map.rect[1] + _map.rect[3]) / 2;
    // An empty rectangle keeps a finite scale: one unit wide.
    const int width = _map.rect[2] - _map.rect[0];
    // The width alone sets the scale for both axes: 64000 m across 640 units gives 100 m per unit,
    // and a height of 480 units then spans 48000 m.
    _map.metresPerUnit = rangeXMeters / float(width > 0 ? width : 1);
}

// Forward projection. The north difference is taken as centre minus point because screen y grows
// downward. At rotation 0, 100 m per unit and a screen centre of (320, 240), a point 1000 m east
// and 2000 m north lands on (330, 220). At a quarter turn (sine 1, cosine 0) east points up.
void CLTerrainCtm::mapPoint(float x, float z, float& sx, float& sy) const {
    const float dx = x - _map.centreX, dn = _map.centreZ - z;
    sx = (dn * _map.sinRotation + dx * _map.cosRotation) / _map.metresPerUnit + float(_map.screenCentreX);
    sy = (dn * _map.cosRotation - dx * _map.sinRotation) / _map.metresPerUnit + float(_map.screenCentreY);
}

// Each output may be null. The result is true even for points outside the rectangle, so the caller
// has to test visibility itself. NaN becomes 0 before the conversion to short, which is undefined
// for it.
bool CLTerrainCtm::worldToMap(float x, float z, short* screenX, short* screenY) {
    float sx, sy;
    mapPoint(x, z, sx, sy);
    // Points beyond the 16-bit screen range stay at its edge instead of wrapping round.
    auto clip = [](float v) { return short(std::isnan(v) ? 0.0f : std::clamp(v, -32768.0f, 32767.0f)); };
    if (screenX) *screenX = clip(sx);
    if (screenY) *screenY = clip(sy);
    return true;
}

// Inverse of mapPoint: the same rotation with the sine negated, then scaled back to metres. In the
// example there, (330, 220) gives offsets 10 and -20, hence 1000 m east and 2000 m north of the
// centre. Offsets from the centre must fit in 16 bits. Any change to the signs in mapPoint has to
// be mirrored here.
bool CLTerrainCtm::mapToWorld(int screenX, int screenY, float* x, float* z) {
    const float a = float(int16_t(screenX - _map.screenCentreX)), b = float(int16_t(screenY - _map.screenCentreY));
    const float s = -_map.sinRotation, c = _map.cosRotation;
    if (x) *x = _map.centreX + (b * s + a * c) * _map.metresPerUnit;
    if (z) *z = _map.centreZ - (b * c - a * s) * _map.metresPerUnit;
    return true;
}

bool CLTerrainCtm::renderMap(unsigned colour, int channel) {
    _mapBlocks = 0;
    d3d::Device* dev = CLDevice::device();
    if (!dev) return false;
    const int sw = CLDevice::surfaceWidth, sh = CLDevice::surfaceHeight;
    // The visible part of the rectangle, cut to the surface. The projection keeps using the uncut
    // _map.rect, so clipping at a screen edge does not shift or rescale the map.
    const plat::ui::Rect clipped{std::clamp(_map.rect[0], 0, std::max(sw, 0)), std::clamp(_map.rect[1], 0, std::max(sh, 0)),
                                 std::clamp(_map.rect[2], 0, std::max(sw, 0)), std::clamp(_map.rect[3], 0, std::max(sh, 0))};
    // Without a database the area gets a plain fill and the call still counts as a success; a
    // failed fill is just logged.
    if (!_loaded) {
        if (auto target = CLDevice::renderTarget()) {
            const int32_t r =
                target->blt(&clipped, nullptr, nullptr, plat::surf::DDBLT_COLORFILL | plat::surf::DDBLT_WAIT, kNoMapFill);
            if (r != plat::surf::DD_OK) logDirect3DError(r, kMapSource, __LINE__);
        }
        return true;
    }
    // Channels other than 0 and 2 fall back to 0, and so does 2 while it is not open. Both tests
    // come before the pivot mask, the quality limits and the block request, which must agree on
    // one channel.
    if (channel != 0 && channel != 2) channel = 0;
    if (channel == 2 && !streamIsChannelOpen(2)) channel = 0;
    PivotRecord pivot;
    pivot.pivotID = _mapPivot;
    // One bit per channel: 1 << 2 is 4, 1 << 0 is 1.
    pivot.channelMask = channel == 2 ? 4 : 1;
    pivot.x = _map.centreX, pivot.z = _map.centreZ;
    if (streamUpdatePivots(&pivot, 1) != 0) {
        logError(theErrorLog(), kMapSource, __LINE__, "%s", streamGetLastError());
        return false;
    }

    d3d::Viewport* viewport = dev->currentViewport();
    if (!viewport) {
        logDirect3DError(plat::surf::D3DERR_NOCURRENTVIEWPORT, kMapSource, __LINE__);
        return false;
    }
    // Copied before the map's viewport replaces it; the end of the method puts it back. A return
    // added in between must restore it too.
    const d3d::ViewportDesc saved = viewport->desc();
    d3d::ViewportDesc view;
    view.x = clipped.left, view.y = clipped.top;
    view.width = clipped.right - clipped.left, view.height = clipped.bottom - clipped.top;
    view.minZ = 0.0f, view.maxZ = 1.0f;
    view.scaleX = view.scaleY = float(view.width) / 2.0f;
    int32_t r = viewport->setViewport(view);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kMapSource, __LINE__);
        return false;
    }
    textureWrap(false);
    CLDevice::setZStates(false, false);
    const uint32_t diffuse = CLDevice::profile.rasterSpeed <= kSlowRaster ? (colour | 0xFF000000u) : colour;

    // The level: an image block stays above 128 screen units, within the channel's layers.
    float a = std::trunc(float(_blockSize) / _map.metresPerUnit) + 1.0f;
    // Level 3 is one block of _blockSize, and each further level doubles the side. With 2048 m
    // blocks at 100 m per unit, a starts at 21 and passes 42 and 84 to 168, so level becomes 6.
    // The side e is then 2048 * 8 = 16384 m, about 163 units.
    int level = 3;
    while (a <= 128.0f) a *= 2.0f, ++level;
    int finest = 0, coarsest = 0;
    if (streamGetChannelHighestQuality(channel, finest) == 0) level = std::max(level, finest);
    if (streamGetChannelLowestQuality(channel, coarsest) == 0) level = std::min(level, coarsest);
    const float e = std::ldexp(float(_blockSize), level - 3);
    const float g = _map.rangeXMeters / 2.0f;
    // Block borders are multiples of e. The extra block on each side makes up for trunc rounding
    // toward zero, which would otherwise drop the partly covered block at negative coordinates:
    // -0.3 becomes trunc(-1.3) = -1, not 0.
    const float x0 = e * std::trunc((_map.centreX - g) / e - 1.0f), x1 = e * std::trunc((_map.centreX + g) / e + 1.0f);
    const float z0 = e * std::trunc((_map.centreZ - g) / e - 1.0f), z1 = e * std::trunc((_map.centreZ + g) / e + 1.0f);
    const float clip[4] = {float(clipped.left), float(clipped.top), float(clipped.right), float(clipped.bottom)};
    // Screen corners south-west, south-east, north-east, north-west; true when their box meets the rectangle.
    float corner[4][2];
    // Besides answering, this leaves the projected corners in corner, and the drawing loop builds
    // its fan from them. The box test may accept a turned block that just misses the rectangle,
    // which costs one extra draw.
    auto visible = [&](float x, float z) {
        mapPoint(x, z, corner[0][0], corner[0][1]);
        mapPoint(x + e, z, corner[1][0], corner[1][1]);
        mapPoint(x + e, z + e, corner[2][0], corner[2][1]);
        mapPoint(x, z + e, corner[3][0], corner[3][1]);
        float lo[2] = {corner[0][0], corner[0][1]}, hi[2] = {corner[0][0], corner[0][1]};
        for (int i = 1; i < 4; ++i)
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], corner[i][k]), hi[k] = std::max(hi[k], corner[i][k]);
        return hi[0] >= clip[0] && lo[0] <= clip[2] && hi[1] >= clip[1] && lo[1] <= clip[3];
    };

    // Beyond the request array's 200 blocks only the first 200 are drawn.
    int count = 0;
    // First pass: collects the requests. The drawing pass must walk the same bounds, steps and
    // visibility test, because the nth visible block is matched to the nth request by order alone.
    for (float z = z0; z <= z1 && count < kMaxImageRequests; z += e)
        for (float x = x0; x <= x1 + float(_blockSize) && count < kMaxImageRequests; x += e) {
            if (!visible(x, z)) continue;
            BlockRequest& q = _imageRequests[size_t(count++)];
            q = BlockRequest();
            q.x = x, q.z = z, q.quality = level;
        }
    bool ok = true;
    // On failure the count drops to 0, so the drawing loop is skipped while texture wrap and
    // viewport are still restored; the result then is false.
    if (streamGetBlocksData(channel, count, _imageRequests.data(), false) != 0) {
        logError(theErrorLog(), kMapSource, __LINE__, "%s", streamGetLastError());
        ok = false;
        count = 0;
    }
    const float height = float(_fallback.H()) * float(_blockSize);
    int next = 0;
    d3d::TLVertex fan[4];
    static const uint16_t kOrder[4] = {0, 3, 2, 1};
    for (float z = z0; z <= z1 && next < count; z += e)
        for (float x = x0; x <= x1 + float(_blockSize) && next < count; x += e) {
            if (!visible(x, z)) continue;
            const BlockRequest& q = _imageRequests[size_t(next++)];
            CLDevice::bindTexture(q.texture);
            // The block inside the delivered image block, which is aligned to the north-west corner.
            const float s = std::ldexp(float(_blockSize), (q.texture ? q.quality : level) - 3);
            // Distance from the north edge, as texture rows run southward while z grows northward.
            const float top = height - (z + e);
            // Picks the part of a larger delivered block. With e = 4096 and s = 8192, x = 12288
            // gives x / s = 1.5, so u0 = 0.5 and du = 0.5: the eastern half. At equal sizes u0 is
            // 0 and du is 1.
            const float u0 = x / s - std::floor(x / s), v0 = top / s - std::floor(top / s), du = e / s;
            const float uv[4][2] = {{u0, v0 + du}, {u0 + du, v0 + du}, {u0 + du, v0}, {u0, v0}};
            for (int i = 0; i < 4; ++i)
                fan[i] = {corner[i][0], corner[i][1], 0.5f, 0.001f, diffuse, 0xFF000000u, uv[i][0], uv[i][1]};
            r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, fan, 4, kOrder, 4, 0);
            if (r != plat::surf::D3D_OK) logDirect3DError(r, kMapSource, __LINE__);
            CLDevice::primitiveCount += 4;
            ++_mapBlocks;
        }
    textureWrap(true);
    r = viewport->setViewport(saved);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kMapSource, __LINE__);
        return false;
    }
    return ok;
}
