#pragma once
// The panel radar warning scope on a texture of the 3D cockpit model: the texture picture with
// the radar warning page's emitter symbols blitted over it.
#include <memory>
#include <string>

#include "CockpitRender/CRMfdRwr.h"

class CockpitPanelConfig;
struct TextureListItem;

class CR3DPanelRwr : public CRMfdPage {
public:
    CR3DPanelRwr() : CRMfdPage("", 128) {}
    ~CR3DPanelRwr() override { unload(); }

    // The model texture of the configured name (compared without regard to case) gets a
    // surface; false without one. Then the symbol sheet from the cockpits folder.
    bool create(const std::string& cockpitsFolder, TextureListItem* texture);
    bool load(const CockpitPanelConfig&) override { return true; }
    bool unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawSurface(plat::surf::Surface* target) override;
    plat::surf::Surface* surface() const { return _surface.get(); }

private:
    std::shared_ptr<plat::surf::Surface> _surface;
    int _textureWidth = 0, _textureHeight = 0;
    CRMfdRwr::Sheet _sheet;
    CRMfdRwr::Blink _blink;
};
