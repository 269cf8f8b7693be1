// The tile terrain's map: a straight-down 3D view of the tiles in flat colours.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/StreamApi.h"

namespace d3d = plat::d3d;

namespace {
using terrain::textureWrap;

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWWTopView";
}  // namespace

// The map camera's height is worked out here and renderMap uses it as it stands, so a later change
// of focal factor shows only after another call. A range of 1000 with a factor of 2 gives a height
// of 500; with no layer, no camera or a factor that is not positive, the divisor is 1.
void CLTerrainWW::updateMapParameters(float centreX, float centreZ, const int rect[4], const int offset[2],
                                      float rangeXMeters, float rotation) {
    storeMapState(centreX, centreZ, rect, offset, rangeXMeters, rotation);
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    const float f = layer && layer->camera() ? layer->camera()->focalFactor() : 1.0f;
    _viewHeight = rangeXMeters / (f > 0.0f ? f : 1.0f);
}

bool CLTerrainWW::renderMap(unsigned, int) {
    _mapBlocks = 0;
    d3d::Device* dev = CLDevice::device();
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!dev || !layer || !layer->camera()) return false;
    const int sw = CLDevice::surfaceWidth, sh = CLDevice::surfaceHeight;
    // The inner max keeps each upper bound at 0 or more, since std::clamp needs its low bound not
    // to exceed its high one.
    const plat::ui::Rect clipped{std::clamp(_map.rect[0], 0, std::max(sw, 0)), std::clamp(_map.rect[1], 0, std::max(sh, 0)),
                                 std::clamp(_map.rect[2], 0, std::max(sw, 0)), std::clamp(_map.rect[3], 0, std::max(sh, 0))};
    // With no tiles to draw, the rectangle is filled with colour 0 and the call still counts as a
    // success, even when the fill fails and is logged; the block count stays 0.
    if (!_loaded && !_emulating) {
        if (auto target = CLDevice::renderTarget()) {
            const int32_t r = target->blt(&clipped, nullptr, nullptr, plat::surf::DDBLT_COLORFILL | plat::surf::DDBLT_WAIT, 0);
            if (r != plat::surf::DD_OK) logDirect3DError(r, kSource, __LINE__);
        }
        return true;
    }
    if (!_emulating) {
        PivotRecord pivot;
        pivot.pivotID = _mapPivot;
        pivot.channelMask = 8;
        // The sum is done in double and narrowed once at the end, so a large block origin does not
        // cost the map centre its precision before the addition.
        pivot.x = float(double(_originGX) * kGBlockSize + _map.centreX);
        pivot.z = float(double(_originGZ) * kGBlockSize + _map.centreZ);
        if (streamUpdatePivots(&pivot, 1) != 0) {
            logError(theErrorLog(), kSource, __LINE__, "%s", streamGetLastError());
            return false;
        }
    }
    d3d::Viewport* viewport = dev->currentViewport();
    if (!viewport) {
        logDirect3DError(plat::surf::D3DERR_NOCURRENTVIEWPORT, kSource, __LINE__);
        return false;
    }
    const d3d::ViewportDesc saved = viewport->desc();
    d3d::ViewportDesc view = saved;
    view.x = clipped.left, view.y = clipped.top;
    // A rectangle clipped to nothing still gives a viewport of 1 x 1.
    view.width = std::max(clipped.right - clipped.left, 1), view.height = std::max(clipped.bottom - clipped.top, 1);
    // Both scales come from the width, so ground distances keep the same proportion each way: a
    // 400 x 300 view uses 200 for both.
    view.scaleX = view.scaleY = float(view.width) / 2.0f;
    int32_t r = viewport->setViewport(view);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    textureWrap(false);
    CLDevice::setZStates(false, false);
    CLDevice::bindTexture(nullptr);
    CLDeviceCamera& cam = *layer->camera();
    float px, py, pz, heading, pitch, roll;
    // The third value is the height, as in setCameraPose. The angles, however, come out heading
    // first and go back pitch first, so the restoring call below swaps them.
    cam.getPosition(px, py, pz);
    cam.getAngles(heading, pitch, roll);
    cam.setCameraPose(_map.centreX + layer->worldOffset[0], _map.centreZ + layer->worldOffset[1], _viewHeight, 90.0f,
                      0.0f, 0.0f);
    dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    dev->setRenderState(d3d::D3DRENDERSTATE_ALPHAREF, 0);
    renderTiles(true);
    _mapBlocks = _tileStats.tileBlocks;
    textureWrap(true);
    // These are fixed values, the ones CLTerrainCtm::renderGround also ends with, not states read
    // on entry.
    dev->setRenderState(d3d::D3DRENDERSTATE_ALPHAREF, 8);
    dev->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // The result is checked only after the camera pose is back, so a failed viewport restore
    // cannot leave the camera looking straight down.
    r = viewport->setViewport(saved);
    cam.setCameraPose(px, py, pz, pitch, heading, roll);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    return true;
}
