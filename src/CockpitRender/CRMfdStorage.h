#pragma once
// The stores page: the loaded stores by category beside the bezel buttons that select them, a
// planform with three bay markers, the selected category framed, the release quantity and
// interval with their buttons, gun rounds, fuel and the missile totals.
#include "CockpitRender/CRMfdPage.h"

class CockpitDisplayData;

class CRMfdStorage : public CRMfdPage {
public:
    static constexpr int kCategories = 9;

    CRMfdStorage() : CRMfdPage("storageMfd", 132) {}

    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    // The entry shown for a category, or -1: the entry at the category's own index when it has
    // that category, else the first of that category.
    static int entryOfCategory(const CockpitDisplayData& data, int category);
    // Summed counts of the medium-range (600, 610) and short-range (570, 580) missiles.
    static int mediumRangeMissiles(const CockpitDisplayData& data);
    static int shortRangeMissiles(const CockpitDisplayData& data);

protected:
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    plat::gfx2d::Pen _planformPen{0x006000, 1};
    plat::gfx2d::Brush _bayBrush{255};
};
