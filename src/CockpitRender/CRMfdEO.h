#pragma once
// The electro-optical (TV) page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdEO : public CRMfdPage {
public:
    CRMfdEO() : CRMfdPage("eoMfd", 385) {}
};
