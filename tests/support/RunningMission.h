#pragma once
// A mission running on the virtual clock for the whole program, for fuzz targets and benchmarks
// that step entities through the real scheduler: started on first use, never stopped.
#include <tuple>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "app/SimSession.h"
#include "platform/time.h"

inline SimGameEventHandler& runningMission() {
    // The registry is made first so that it outlives the session, which clears it at exit.
    static const bool virtualClock = (SimListenerRegistry::instance(), plat::time::useVirtualClock(true), true);
    static SimSession session;
    static const bool started = [] {
        for (auto [id, w0, w1] : {std::tuple{120, 1, 0}, {126, 0, 1}, {129, 0, 0}}) {
            GameEventPayload p;
            p.word0 = w0;
            p.word1 = w1;
            theSimGameEventHandler->postGameEvent(id, &p);
        }
        return true;
    }();
    (void)virtualClock;
    (void)started;
    return *theSimGameEventHandler;
}

// Steps the frame loop through frames of a 60 Hz display (17, 17, 16 ms, repeating).
inline void runDisplayFrames(SimGameEventHandler& h, int frames) {
    for (int i = 0; i < frames; ++i) {
        plat::time::advanceVirtualMs(i % 3 == 2 ? 16 : 17);
        h.stepFrame();
    }
}
