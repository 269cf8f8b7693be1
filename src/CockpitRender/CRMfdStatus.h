#pragma once
// The status ("damage") page: a two-column GO/NOGO list of the aircraft's systems, read from
// the fault indicators of the display data.
#include <string>

#include "CockpitRender/CRMfdPage.h"

class CockpitDisplayData;

class CRMfdStatus : public CRMfdPage {
public:
    static constexpr int kLines = 22;

    CRMfdStatus() : CRMfdPage("menuMfd", 132) {}

    bool drawSurface(plat::surf::Surface* target) override;
    // Status line i ("ENG  GO", ...) for the record.
    static std::string lineText(const CockpitDisplayData& data, int i);
};
