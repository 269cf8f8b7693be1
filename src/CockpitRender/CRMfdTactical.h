#pragma once
// The tactical page: a moving map round the aircraft with the route, friendly and hostile
// aircraft, ground and sea units, missile sites with their threat circles and the lines from
// aircraft to their targets. With the data link ("JTIDS" "Available") it is the "JTIDS" page
// and offers air and ground contacts; otherwise it is the reduced "TACT" page.
#include <array>

#include "CockpitRender/CRMfdPage.h"

struct TextureCacheEntry;

class CRMfdTactical : public CRMfdPage {
public:
    static constexpr int kRoute = 50;
    static constexpr int kContacts = 90;
    enum Option { kSam, kRoutes, kMap, kAir, kGround, kOptions };

    struct RoutePoint {
        int16_t x = 0, y = 0;
        int32_t kind = 0;
    };
    struct Contact {
        int16_t x = 0, y = 0;
        uint8_t blue = 0;
        float value = 0;  // relative heading, or a site's threat radius in px
        uint8_t category = 0, targetKind = 0, own = 0;
        int16_t targetX = 0, targetY = 0;
    };

    CRMfdTactical() : CRMfdPage("tactMfd", 132) { _options.fill(1); }
    ~CRMfdTactical() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    bool unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    void toggle(int option) { _options[size_t(option)] ^= 1; }
    bool option(int o) const { return _options[size_t(o)] != 0; }
    int routeCount() const { return _routeCount; }
    int contactCount() const { return _contactCount; }
    const Contact& contact(int i) const { return _contacts[size_t(i)]; }

protected:
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    CRPoint project(float x, float y) const;
    template <class Text>
    void drawTexts(Text&& text) const;

    bool _jtids = false;
    std::array<uint8_t, kOptions> _options{};
    std::array<RoutePoint, kRoute> _route{};
    int _routeCount = 0;
    std::array<Contact, kContacts> _contacts{};
    int _contactCount = 0;
    CRRect _mapRect;
    float _metresPerUnit = 1;
    TextureCacheEntry* _symbols = nullptr;
    std::shared_ptr<plat::surf::Surface> _symbolSurface;
    plat::gfx2d::FontPtr _font;
    float _fontScale = 0;
};
