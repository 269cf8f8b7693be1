// The steps of the motion component that apply only when the motion involved is the aircraft
// flight model (type 30). Until the flight model is a motion class they have nothing to act on.
#include "MMotion/MMotion.h"

#include "MMotion/MotionModel.h"

void MMotion::setUpFlightModelKind() {}

void MMotion::prepareFlightModelStart(const SimTime&, const Pose&, bool) {}

void MMotion::flightModelFollowUp(const SimTime&, bool) {}

void MMotion::flightModelSlaveMode(bool, double, const Pose&) {}

void MMotion::flightModelRestart(const SimTime&) {}

void MMotion::flightModelSurfaces(const SimTime&) {}

int MMotion::relocateFlightModelMotion(const SimTime&, const Pose&, const Vec3&) { return _currentMotion->motionType(); }

void MMotion::startFlightModelCycle() {}

void MMotion::autopilotCommand(MotionInput&) {}
