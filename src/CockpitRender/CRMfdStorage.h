#pragma once
// The stores page: its picture and help area; the live layers draw nothing yet.
#include "CockpitRender/CRMfdPage.h"

class CRMfdStorage : public CRMfdPage {
public:
    CRMfdStorage() : CRMfdPage("storageMfd", 132) {}
};
