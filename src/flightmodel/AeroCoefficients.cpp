/*
 * Caches table values for the current flight state, skipping the lookup while the state has barely
 * moved.
 */
#include "flightmodel/AeroCoefficients.h"

#include <cmath>

#include "flightmodel/AeroTables.h"

void AeroCoefficients::refresh(float newMach, float altitudeM) {
    mach = newMach;
    altitudeFt = altitudeM * 3.28084f;
    if (tables == nullptr) return;
    // Drift is measured from the last read: after Mach 0.80, 0.85 is skipped but 0.91 reads again.
    if (std::fabs(mach - lastMach) <= kMachStep && std::fabs(altitudeFt - lastAltitudeFt) <= kAltitudeStepFt)
        return;
    lastMach = mach;
    lastAltitudeFt = altitudeFt;
    const AeroTables::GridPoint at = AeroTables::locate(mach, altitudeFt);
    for (int k = 0; k < AeroTables::kTableCount; ++k) coef[k] = tables->lookup(k, at);
}
