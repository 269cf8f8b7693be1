#pragma once
// The simulation clock while a recording plays back: a scaled clock that can also run backward.
#include "SimUnit/ScaledSimulationClock.h"

class PlaybackClock : public ScaledSimulationClock {
public:
    explicit PlaybackClock(RealTimeClock* source);
};
