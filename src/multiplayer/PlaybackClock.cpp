#include "multiplayer/PlaybackClock.h"

PlaybackClock::PlaybackClock(RealTimeClock* source) : ScaledSimulationClock(source) {}
