#pragma once
// The FLIR pod page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdNPLD : public CRMfdPage {
public:
    CRMfdNPLD() : CRMfdPage("flirMfd", 385) {}
};
