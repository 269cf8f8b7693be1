/*
 * Holds the shared zero vector, a local static built on first use.
 */
#include "kernel/Vec3.h"

const Vec3& zeroVector() { static const Vec3 v; return v; }
