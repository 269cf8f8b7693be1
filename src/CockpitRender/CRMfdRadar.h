#pragma once
// The radar page (track while scan): its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdRadar : public CRMfdPage {
public:
    CRMfdRadar() : CRMfdPage("twsMfd", 132) {}
};
