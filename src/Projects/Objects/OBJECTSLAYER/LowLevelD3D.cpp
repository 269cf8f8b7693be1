#include "Projects/Objects/OBJECTSLAYER/LowLevelD3D.h"

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/LowLevelD3D";
}

namespace LowLevelD3D {

plat::d3d::Device* getDevice() {
    if (!CLDevice::device()) {
        logError(theErrorLog(), kSource, __LINE__, "ObjectsLayer not initialized.");
        return nullptr;
    }
    return CLDevice::device();
}

bool getViewports(plat::d3d::Viewport** viewport1, plat::d3d::Viewport** viewport2) {
    if (!CLDevice::device()) {
        logError(theErrorLog(), kSource, __LINE__, "ObjectsLayer not initialized.");
        return false;
    }
    if (viewport1) *viewport1 = CLDevice::viewport1();
    if (viewport2) *viewport2 = CLDevice::viewport2();
    return true;
}

}  // namespace LowLevelD3D
