#pragma once
// The weapons range: an F16 flying north at 1600 m and 200 m/s over flat ground drops an MK82
// onto a point 3.6 km ahead, fires an AIM9M at a MiG29 3 km ahead and releases a guided bomb
// at a truck 4 km ahead, with the Weapons.ibx of the working folder. Prints one line per
// release and detonation and a summary; 0 when each weapon detonates within its distance.
#include <cstdio>

int runWeaponsScenario(std::FILE* out);
