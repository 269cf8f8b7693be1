#pragma once
// Two combat scenarios of an F16 against a MiG29 over flat ground at 100 m, both in the dogfight motion:
// "dogfight" prints a line per manoeuvre of the F16 and the range each second; "shootdown"
// damages the MiG at 30 s and follows its fall to the crash. The seed fixes the motions'
// draws. 0 when every check passes.
#include <cstdio>

int runCombatScenario(const char* name, int seed, std::FILE* out);
