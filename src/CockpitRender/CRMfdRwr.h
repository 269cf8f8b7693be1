#pragma once
// The radar warning page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdRwr : public CRMfdPage {
public:
    CRMfdRwr() : CRMfdPage("rwrMfd", 132) {}
};
