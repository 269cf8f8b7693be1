#pragma once
// The television designation object (guidance index 1): "Mavrick" and "TVMissile" aim through
// it; it slaves the television camera and writes the television page.
#include "MCockpit/DesignationObject.h"

class TvDesignation : public DesignationObject {
public:
    int pageKind() const override { return 1; }
    int designationStatus() override;
    bool update() override;
};
