#pragma once
// The menu page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdMenu : public CRMfdPage {
public:
    CRMfdMenu() : CRMfdPage("menuMfd", 132) {}
};
