#pragma once
// The HARM page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdHarm : public CRMfdPage {
public:
    CRMfdHarm() : CRMfdPage("harmMfd", 132) {}
};
