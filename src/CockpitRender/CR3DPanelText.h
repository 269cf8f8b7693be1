#pragma once
// A text counter drawn onto a texture of the 3D cockpit model (the chaff and flare counters):
// a page the MFD handler draws like any other, writing one line from the display data.
#include <memory>

#include "CockpitRender/CRMfdPage.h"

class CockpitDisplayData;
struct TextureListItem;

class CR3DPanelText : public CRMfdPage {
public:
    using TextFunction = void (*)(const CockpitDisplayData&, char* buffer, size_t size);

    CR3DPanelText() : CRMfdPage("", 128) {}
    ~CR3DPanelText() override { unload(); }

    // A surface from the model texture; false when none results.
    bool create(TextureListItem* texture, TextFunction text);
    bool load(const CockpitPanelConfig&) override { return true; }
    bool unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    // The text at (1, 1) in font size 2, leaving the font at the size it found.
    bool drawSurface(plat::surf::Surface* target) override;
    plat::surf::Surface* surface() const { return _surface.get(); }

private:
    std::shared_ptr<plat::surf::Surface> _surface;
    int _textureWidth = 0, _textureHeight = 0;
    TextFunction _text = nullptr;
};
