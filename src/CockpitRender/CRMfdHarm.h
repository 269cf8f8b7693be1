#pragma once
// The anti-radiation missile page: each known emitter as a one-character label at its map
// position, a box round those the cockpit flags, the missile type and whether the selected
// emitter is in range. Clicking an emitter's label hands it to the cockpit as the target.
#include "CockpitRender/CRMfdPage.h"

class CRMfdHarm : public CRMfdPage {
public:
    CRMfdHarm() : CRMfdPage("harmMfd", 132) {}

    bool drawSurface(plat::surf::Surface* target) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    // The label of a type code ("0" for codes without one).
    static const char* label(int typeCode);
    bool selectionPending() const { return _selectionPending; }

private:
    CRPoint emitterPoint(float mapX, float mapY) const;
    bool inside(const CRPoint& p) const;

    int32_t _pendingEmitterId = 0;
    bool _selectionPending = false;
    bool _flaggedEmitterSeen = false;
};
