/*
 * Holds the shared 180-degree scalar, built on first call.
 */
#include "kernel/AngleDegrees.h"

const Scalar& AngleDegrees::halfTurn() { static const Scalar s(kmath::kHalfTurnDegrees); return s; }
