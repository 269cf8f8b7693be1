#include "autopilot/Autopilot.h"

Autopilot::~Autopilot() = default;

void Autopilot::releaseControl() { _inControl = false; }
