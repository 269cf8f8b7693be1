#pragma once
// The autopilot's combat scenarios on flat terrain at 600 m with the sim.ibx of the working
// folder: "dogfight2", the gun pursuit (command 21) of a sample F16 on another flying straight
// at 200 m/s; "formation4", three wingmen joining a wedge; "strike", a dive bombing attack and
// strafing passes on a target on the ground; "tanker2", a receiver flown into contact behind a
// tanker. Prints a line a second and a summary; 0 when every check passes.
#include <cstdio>

int runLoopsScenario(const char* name, std::FILE* out);
