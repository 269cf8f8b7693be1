#pragma once
// The panel's own radar warning scope: the radar warning page's emitter symbols drawn on the
// 3D device round a centre of the panel picture, moving with the panel.
#include "CockpitRender/CRMfdRwr.h"
#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitElement.h"

class CRMouse;
class CRPanel;

class CRPanelRwr : public CockpitElement {
public:
    CRPanelRwr(CRPanel* panel, CRMouse* mouse);
    ~CRPanelRwr() override { unload(); }
    CRPanelRwr(const CRPanelRwr&) = delete;
    CRPanelRwr& operator=(const CRPanelRwr&) = delete;

    // [PANELRWR] Active 1: the scope scaled to the panel and the symbol sheet; false otherwise.
    bool load(const CockpitPanelConfig& config) override;
    void unload() override;
    // The panel's offset this frame; the panel redraws the scope's square under the symbols.
    bool layout(int x, int y, int width, int height) override;
    bool drawSurface(plat::surf::Surface*) override { return _active; }
    bool draw3D(plat::d3d::Device* device) override;
    // The scope's help area, with the other panel areas while the panel shows.
    void registerAreas();
    void unregisterAreas();

    bool active() const { return _active; }
    const ClickArea& area() const { return _area; }
    // Symbols drawn by the last draw3D (tests).
    int drawnSymbols() const { return _drawn; }

private:
    CRPanel* _panel;
    CRMouse* _mouse;
    bool _active = false, _registered = false;
    CRMfdRwr::Sheet _sheet;
    CRMfdRwr::Blink _blink;
    float _sx = 1, _cx = 0, _cy = 0, _radius = 0;
    int _offsetX = 0, _offsetY = 0;
    ClickArea _area;
    int _drawn = 0;
};
