/*
 * Holds one panel page's surface, texture and block table, and hands the surface and texture back
 * through CRUtils when it is destroyed.
 */
#include "CockpitRender/CRPanelPart.h"

#include <algorithm>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"

CRPanelPart::CRPanelPart(std::shared_ptr<plat::surf::Surface> surface, TextureCacheEntry* texture, const Block* blocks,
                         int count, float scaleX, float scaleY)
    : _surface(std::move(surface)), _texture(texture), _count(std::clamp(count, 0, kMaxBlocks)), _scaleX(scaleX),
      _scaleY(scaleY) {
    // _count is already clamped to 0..64 here, so a larger count copies just the first 64 blocks.
    std::copy(blocks, blocks + _count, _blocks);
}

CRPanelPart::~CRPanelPart() {
    if (_texture) CRUtils::registry().releaseRendererTexture(_texture);
    if (_surface) CRUtils::releaseSurface(_surface);
}
