#include "MMotion/PathMotion.h"

void PathMotion::stopModelMotion(const SimTime& time) {
    ProfileMotion::stopModelMotion(time);
    cleared = Vec3();
    pathSpeed = 0.0f;
    pathAcceleration = 0.0f;
}

float PathMotion::absVelocity(const SimTime& t) {
    double e = t.seconds() - startTime.seconds();
    if (e < 0.0) e = 0.0;
    if (e > pathDuration) e = pathDuration;
    switch (speedMode) {
        case 1:
        case 2: return pathSpeed;
        case 3: return static_cast<float>(pathSpeed + pathAcceleration * e);
        default: return 0.0f;
    }
}
