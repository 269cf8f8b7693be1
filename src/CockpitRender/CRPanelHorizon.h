#pragma once
// The panel's attitude ball: a picture strip behind one or two round windows, scrolled by the
// pitch and turned by the roll.
#include "CockpitRender/CR2DBackRotate.h"
#include "CockpitRender/CockpitElement.h"

class CockpitDisplayData;
class CRPanel;

class CRPanelHorizon : public CockpitElement {
public:
    explicit CRPanelHorizon(CRPanel* panel) : _panel(panel) {}
    bool load(const CockpitPanelConfig& config) override;
    void unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawSurface(plat::surf::Surface*) override { return _active; }
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC*) override { return _active; }
    void setData(const CockpitDisplayData* data) { _data = data; }
    bool active() const { return _active; }
    // The instruments drawn: one, or two when the second has a radius.
    int instrumentCount() const { return _active ? (_radius2X > 0 ? 2 : 1) : 0; }

private:
    CRPanel* _panel;
    const CockpitDisplayData* _data = nullptr;
    bool _active = false;
    CR2DBackRotate _picture;
    float _sx = 1, _sy = 1;
    float _cx = 0, _cy = 0, _radiusX = 0, _radiusY = 0;
    float _cx2 = 0, _cy2 = 0, _radius2X = 0, _radius2Y = 0;
    int _offsetX = 0, _offsetY = 0;
};
