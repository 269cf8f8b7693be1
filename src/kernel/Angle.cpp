/*
 * Holds the shared pi and zero angles, built on first call.
 */
#include "kernel/Angle.h"

const Angle& Angle::pi() { static const Angle a(kmath::kPi); return a; }
const Angle& Angle::zero() { static const Angle a(0.0f); return a; }
