#pragma once
// The radar warning page: the emitters that illuminate the aircraft as symbols on a scope
// centred on it, heading up, out to 37060 m (farther ones sit on the edge). Symbols come from
// the "Rwrsymb" sheet by the emitter's type code; new or locking emitters blink.
#include <algorithm>
#include <memory>

#include "CockpitRender/CRMfdPage.h"

struct TextureCacheEntry;

class CRMfdRwr : public CRMfdPage {
public:
    static constexpr float kScopeRange = 37060.0f;

    // The symbol sheet: a surface for blits and, with a renderer, a texture for the quads.
    struct Sheet {
        std::shared_ptr<plat::surf::Surface> surface;
        TextureCacheEntry* texture = nullptr;
        int width = 0, height = 0;
        explicit operator bool() const { return surface != nullptr; }
        void release();
    };
    // A blink phase with its own time: it flips when more than 300 ms have summed up.
    struct Blink {
        int accumulated = 0;
        uint32_t last = 0;
        bool on = true, started = false;
        void step(uint32_t now);
    };
    // The sheet cell of a type code; false for codes without a symbol.
    static bool symbolCell(int typeCode, int& x, int& y);
    static Sheet loadSheet(const std::string& cockpitsFolder);
    // Where an emitter's symbol centre lands on a scope of the radius (px) around (cx, cy).
    static CRPoint scopePoint(float ownX, float ownY, float heading, float x, float y, int cx, int cy, int radius);
    // Half the side of a quad symbol at the page scale: at least 6.
    static int quadHalfSize(float scale) { return std::max(int(scale * 5), 6); }
    // Blits every emitter of the display data; false without a sheet or with a failed receiver.
    static bool drawEmitters(plat::surf::Surface* target, const Sheet& sheet, int cx, int cy, int radius, uint32_t now,
                             Blink& blink);

    // The same emitters as quads of the sheet's texture on the 3D device, halfSize px each way;
    // the count drawn (0 without a texture or with a failed receiver).
    static int drawEmitterQuads(const Sheet& sheet, int cx, int cy, int radius, int halfSize, uint32_t now, Blink& blink);

    CRMfdRwr() : CRMfdPage("rwrMfd", 132) {}
    ~CRMfdRwr() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    bool unload() override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }
    bool drawn2D() const { return _twoD; }

private:
    Sheet _sheet;
    bool _twoD = true;
    Blink _blitBlink, _quadBlink;
};
