#pragma once
// The status page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdStatus : public CRMfdPage {
public:
    CRMfdStatus() : CRMfdPage("statusMfd", 132) {}
};
