#pragma once
// The attitude page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdHorizon : public CRMfdPage {
public:
    CRMfdHorizon() : CRMfdPage("horizonMfd", 132) {}
};
