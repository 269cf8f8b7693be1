#pragma once
// The electro-optical (TV) page: the FLIR pod page's symbology with the TV's differences: a
// crosshair whose gap widens over terrain, line-of-sight ticks instead of the filled cue, no
// corner brackets, the selected weapon and the time value instead of the range and laser.
#include "CockpitRender/CRMfdNPLD.h"

class CRMfdEO : public CRMfdNPLD {
public:
    CRMfdEO() : CRMfdNPLD("eoMfd", true) {}
};
