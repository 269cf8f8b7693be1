#pragma once
// Small helpers the terrain's own files share.
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"

namespace terrain {

// The device's render options, or the program's when no device holds any.
inline RenderOptions& options() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// Cut towards zero, held inside int (not a number gives -1).
inline int truncated(float v) {
    if (!(v == v)) return -1;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483520.0f) return -2147483647;
    return int(v);
}

// Texture addressing through the device's remembered state.
inline void textureWrap(bool on) {
    const CLObjectsLayer* layer = CLObjectsLayer::current();
    if (layer && layer->device()) layer->device()->setTextureWrap(on);
}

}  // namespace terrain
