#pragma once
// The weapons range: an F16 flying north at 1600 m and 200 m/s over flat ground drops an MK82
// onto a point 3.6 km ahead, fires an AIM9M at a MiG29 3 km ahead and releases a guided bomb
// at a truck 4 km ahead, with the Weapons.ibx of the working folder. Prints one line per
// release and detonation and a summary; 0 when each weapon detonates within its distance.
#include <cstdio>

int runWeaponsScenario(std::FILE* out);

// The air-defence range: an F16 drone flies north at 1500 m and 200 m/s, passing an SA-8 and a
// ZSU-23-4 1500 m to their east; both have it for their target and are armed. Prints the first
// shots, each rise of the drone's damage, the missiles' bursts and the flare it releases at 10 s;
// 0 when the ZSU fires shells and the SA-8 a missile, the drone is damaged, effects appear and
// the flare ends at 14 s.
int runRangeScenario(std::FILE* out);
