/*
 * Creates each constant at first use, so static initialisers elsewhere can read them.
 */
#include "kernel/Scalar.h"

const Scalar& Scalar::pi() { static const Scalar s(kmath::kPi); return s; }
const Scalar& Scalar::twoPi() { static const Scalar s(kmath::kTwoPi); return s; }
const Scalar& Scalar::halfPi() { static const Scalar s(kmath::kHalfPi); return s; }
