/*
 * Keeps one shared default-built attitude, created on the first call.
 */
#include "kernel/EulerAngles.h"

const EulerAngles& EulerAngles::zero() { static const EulerAngles e; return e; }
