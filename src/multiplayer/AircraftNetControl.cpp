#include "multiplayer/AircraftNetControl.h"

AircraftNetControl::~AircraftNetControl() = default;
