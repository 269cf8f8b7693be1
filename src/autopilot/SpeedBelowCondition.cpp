#include "autopilot/SpeedBelowCondition.h"

#include "MMotion/MMotion.h"

// The motion component answers the extrapolated speed while it is network-slaved.
bool SpeedBelowCondition::test(const SimTime& time, const Pose&, CEntity*, const Pose&) {
    return motion && motion->speed(time) <= limit;
}
