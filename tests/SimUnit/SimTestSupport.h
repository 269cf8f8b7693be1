#pragma once
// A started session on the platform's virtual clock: real time moves only when a test says so.
#include <cstdint>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "app/SimSession.h"
#include "platform/time.h"

struct RunLoop {
    RunLoop() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
    }
    ~RunLoop() {
        delete session;
        plat::time::useVirtualClock(false);
    }
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    void advance(uint32_t ms) { plat::time::advanceVirtualMs(ms); }
    // Real time passes, then one frame step.
    void frame(uint32_t ms) {
        advance(ms);
        handler->stepFrame();
    }
    // Real time passes, then one main-loop pass.
    void pass(uint32_t ms) {
        advance(ms);
        handler->simulationPass();
    }
    double now() const { return handler->getSimTime(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
};
