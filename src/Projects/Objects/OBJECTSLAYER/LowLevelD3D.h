#pragma once
// Direct access to the objects layer's 3D device for the in-flight display's own drawing.
// Without a device every function logs "ObjectsLayer not initialized." and fails.
#include "platform/video/d3d.h"

namespace LowLevelD3D {

plat::d3d::Device* getDevice();
bool getViewports(plat::d3d::Viewport** viewport1, plat::d3d::Viewport** viewport2);

}  // namespace LowLevelD3D
