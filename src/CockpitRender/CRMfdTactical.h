#pragma once
// The tactical (JTIDS) page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdTactical : public CRMfdPage {
public:
    CRMfdTactical() : CRMfdPage("tactMfd", 132) {}
};
