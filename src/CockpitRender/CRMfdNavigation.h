#pragma once
// The navigation page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdNavigation : public CRMfdPage {
public:
    CRMfdNavigation() : CRMfdPage("navigationMfd", 132) {}
};
