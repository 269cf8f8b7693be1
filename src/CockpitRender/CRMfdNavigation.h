#pragma once
// The navigation page: the route three waypoints at a time (number, name, distance, bearing),
// a box round the current waypoint's number and the time to go. Two bezel buttons scroll.
#include "CockpitRender/CRMfdPage.h"

class CRMfdNavigation : public CRMfdPage {
public:
    CRMfdNavigation() : CRMfdPage("navigationMfd", 132) {}

    bool layout(int x, int y, int width, int height) override;
    bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) override;
    bool drawSurface(plat::surf::Surface* target) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    bool hasDCLayer() const override { return true; }

    // Button value 1 scrolls down (not past count - 3), any other up; never below 0.
    void scroll(int value);
    int firstShown() const { return _first; }
    // "eta : hh mm" of a time to go in seconds.
    static void etaText(double seconds, char* out, size_t size);

protected:
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    int currentIndex() const;

    int _first = 0, _lastCurrent = 0;
};
