#pragma once
// The MFDs set into the 2D panel (left, right, middle): each active one is a 128 x 128 texture
// the MFD handler keeps a page drawn into, shown at its place on the panel with the page's live
// layers on top; the page's buttons, and a menu button under the display, become areas of the
// cockpit mouse.
#include <array>
#include <cstdint>

#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitElement.h"
#include "CockpitRender/CRUtils.h"

class CRMfdPage;
class CRMfdsHandler;
class CRMouse;
class CRPanel;
struct TextureCacheEntry;

class CRPanelMfds : public CockpitElement {
public:
    static constexpr int kSlots = 3;
    static constexpr int kMaxAreas = 128;

    struct Slot {
        int target = -1;
        const CRMfdPage* shownPage = nullptr;
        CRRect rect;  // on the panel, scaled
        int pageId = 0;
        int areaCount = 0;
        std::array<ClickArea, kMaxAreas> live{};
        std::array<ClickArea, kMaxAreas> templates{};
        TextureCacheEntry* texture = nullptr;
    };

    CRPanelMfds(CRMfdsHandler* handler, CRMouse* mouse) : _handler(handler), _mouse(mouse) {}
    ~CRPanelMfds() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    void unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawSurface(plat::surf::Surface* surface) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;

    CRRect slotRect(int index) const;
    bool findRectByPageId(int pageId, CRRect& rect) const;
    int slotTarget(int index) const;
    int slotCount() const { return _slotCount; }
    const Slot& slot(int i) const { return _slots[size_t(i)]; }
    void registerAreas();
    void unregisterAreas();
    bool loaded() const { return _loaded; }
    // A page's area in the 132-unit frame as it lands in a screen rectangle.
    static CRRect placeArea(const ClickArea& area, const CRRect& rect);

private:
    void swapAreas(Slot& s, const CRMfdPage* page);
    CRMfdPage* pageOf(const Slot& s) const;

    CRMfdsHandler* _handler;
    CRMouse* _mouse;
    bool _loaded = false;
    bool _registered = false;
    int _slotCount = 0;
    int _offsetX = 0, _offsetY = 0;
    std::array<Slot, kSlots> _slots{};
};
