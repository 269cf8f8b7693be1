#include "visuals/AircraftArticulation.h"

AircraftArticulation::~AircraftArticulation() = default;
