#pragma once
// The four-ship airfield scenario at Nellis: taxi out, line up, take off, fly the route, go
// home, land, taxi in and park, on flat terrain at 600 m with the sim.ibx of the working
// folder. Prints one line per event and a summary; 0 when every check passes.
#include <cstdio>

int runNellis4Scenario(std::FILE* out);
