#pragma once
// What every element the cockpit renderer draws offers, in the order the renderer calls them
// each frame: layout, draw3D (between overlay begin and end), drawDC, drawSurface.
#include "platform/video/d3d.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CockpitPanelConfig;

class CockpitElement {
public:
    virtual ~CockpitElement() = default;
    // True when usable.
    virtual bool load(const CockpitPanelConfig& config) = 0;
    virtual void unload() = 0;
    virtual bool prepare(plat::surf::Surface*, int, int) { return true; }
    virtual bool layout(int x, int y, int width, int height) = 0;
    virtual bool drawSurface(plat::surf::Surface*) { return true; }
    virtual bool draw3D(plat::d3d::Device*) { return true; }
    virtual bool drawDC(plat::gfx2d::DC*) { return true; }
};
