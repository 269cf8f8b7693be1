#pragma once
// A started simulation on the platform's virtual clock, a model registry with the default
// object, and helpers that build entities the way the mission loader does.
#include <cstdint>

#include "CEntity/CEntity.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "app/SimSession.h"
#include "kernel/DataStream.h"
#include "platform/time.h"
#include "visuals/ModelRegistry.h"

struct Sim {
    Sim() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        theModelRegistry->loadDefaults();
    }
    ~Sim() {
        delete session;
        plat::time::useVirtualClock(false);
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    void run() { handler->run(); }
    // Real time passes in frames of `step` ms, each followed by a frame step.
    void frames(uint32_t totalMs, uint32_t stepMs = 100) {
        for (uint32_t t = 0; t < totalMs; t += stepMs) {
            plat::time::advanceVirtualMs(stepMs);
            handler->stepFrame();
        }
    }
    double now() const { return handler->getSimTime(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
};

// The initial record of an entity: pose (degrees in the stream), side and size.
inline DataStream initialRecord(const Vec3& position, const Vec3& attitudeDegrees, int side, float size) {
    DataStream s;
    s.writeVec3(position);
    s.writeFloat(attitudeDegrees.x);
    s.writeFloat(attitudeDegrees.y);
    s.writeFloat(attitudeDegrees.z);
    s.writeInt(side);
    s.writeFloat(size);
    return s;
}
