/*
 * Creates one 3D model through the global TGEN API, keeps it as a display object, and removes it
 * through the same API on clear.
 */
#include "CockpitRender/CRLocator.h"

#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

bool CRLocator::load(const CockpitPanelConfig& config) {
    // Without this the old frame pointer would be overwritten and its model never removed from the
    // API.
    if (_loaded) clear();
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || config.cockpitFolder.empty()) return false;
    int nodes = 0;
    ModelFrame* frame = api->create3DFrame(config.cockpitFolder.c_str(), "locator.p3d", 102, &nodes, nullptr, 0.5f, 0);
    if (!frame) return false;
    _objects[0] = DisplayObject{};
    _objects[0].kind = 1, _objects[0].object = frame, _objects[0].objectId = 102, _objects[0].active = 1;
    _count = 1;
    _loaded = true;
    return true;
}

void CRLocator::clear() {
    if (CLTgenAPI* api = theCLTgenAPI)
        for (int i = 0; i < _count; ++i) api->removeObject(1, _objects[size_t(i)].object);
    _count = 0;
    _loaded = false;
}
