#pragma once
// The elapsed time of the closed-form profiles: time since a start kept as a float, clamped to
// 0..3600 s, so a time before the start reads as the start and after an hour the profile
// stands still.
#include "kernel/SimTime.h"

inline float profileElapsed(const SimTime& time, float startTime) {
    const double e = time.seconds() - double(startTime);
    if (!(e > 0.0)) return 0.0f;
    return e > 3600.0 ? 3600.0f : static_cast<float>(e);
}
