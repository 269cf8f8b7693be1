/*
 * Builds each shared pose at its first call, so other static initialisers can use it.
 */
#include "kernel/Pose.h"

const Pose& zeroPose() { static const Pose p(zeroVector(), EulerAngles::zero()); return p; }
const Pose& zeroPoseCopy() { static const Pose p = zeroPose(); return p; }
