#pragma once
// The in-flight window's pause and resume of the simulation. The application posts them through
// its session, which keeps the record of what the front end posted; its library registers the
// two calls when it is linked in.

struct SimulationPauseCalls {
    bool (*pause)() = nullptr;   // false where nothing pauses (a multiplayer game)
    bool (*resume)() = nullptr;
};
void registerSimulationPauseCalls(const SimulationPauseCalls& calls);

// False without a registration, which writes one error line the first time.
bool requestSimulationPause();
bool requestSimulationResume();
