// A tiny mission-style library: it calls back into the program that loaded it.
extern "C" int Sim_platformTestCallback(int value);

extern "C" int platTestEntry(int value) { return Sim_platformTestCallback(value) + 1; }
