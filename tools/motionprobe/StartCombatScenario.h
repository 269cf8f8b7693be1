#pragma once
// motionprobe --scenario startcombat: an AI helicopter whose brain holds the CAP's engage rule
// (STARTCOMBAT below 20 km of its target) and a search rule meets an inbound F16; the rule scan
// puts it into the dogfight motion (type 18), which it flies to the end. Prints the range and the
// helicopter's motion every 5 s, the moment of combat and each manoeuvre; exit 1 when a check
// fails.
#include <cstdio>

int runStartCombatScenario(std::FILE* out);
