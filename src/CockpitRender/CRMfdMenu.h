#pragma once
// The menu page: the other pages beside the bezel buttons that select them. A click asks the
// cockpit to show that page on the display clicked (game event 96); the page never switches.
#include "CockpitRender/CRMfdPage.h"

class CRMfdMenu : public CRMfdPage {
public:
    CRMfdMenu() : CRMfdPage("menuMfd", 132) {}

    bool drawSurface(plat::surf::Surface* target) override;
    // The button value holds the button number in its lower 16 bits and the display index in
    // its upper ones, as the displays register the page's areas.
    void onButton(int32_t value) const;
    // The page button n selects, or -1 when it selects none now.
    int pageOfButton(int button) const;

protected:
    void buildButtons(const CockpitPanelConfig& config) override;

private:
    bool offered(int button) const;

    bool _panelRwr = false, _flirOffered = false, _adiOffered = false;
};
