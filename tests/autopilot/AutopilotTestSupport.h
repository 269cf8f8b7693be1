#pragma once
// A session with flat fake terrain in which controlled aircraft fly the flight model through
// their motion component, run by the simulation's own frame loop on the virtual clock.
#include <cmath>
#include <memory>
#include <vector>

#include "CEntity/CollisionManager.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/MStatus.h"
#include "CEntity/ControlledAircraft.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "platform/time.h"

namespace aptest {

class FlatTerrain : public CLTgenAPI {
public:
    float height = 0.0f;
    // Runway surface everywhere, for aircraft on the ground.
    bool paved = false;
    float getTerrainHeight(float, float) override { return height; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = height;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
    bool getTerrainType(float, float, int terrainClass) override { return paved && terrainClass == 1; }
    bool getTerrainExtent(float& w, float& h) override {
        w = h = 500000.0f;
        return true;
    }
};

class NoCollisions : public CollisionManager {
public:
    bool setPose(CEntity*, float, float, float, float, float, float) override { return true; }
    float radiusSquared(CEntity*) const override { return radius2; }
    float radius2 = 100.0f;
    bool verticesBelow(CEntity*, std::vector<ShapeVertex>& out, float, bool) override {
        out.clear();
        return true;
    }
};

struct Session {
    Session() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        savedTerrain = theCLTgenAPI;
        theCLTgenAPI = &terrain;
        savedCollisions = theCollisionManager;
        theCollisionManager = &collisions;
        GameplayOptions::instance().resetToDefaults();
        for (int id : {120, 129}) {
            GameEventPayload p;
            p.word0 = id == 120 ? 1 : 0;
            handler->postGameEvent(id, &p);
        }
        GameEventPayload run;
        run.word1 = 1;
        handler->postGameEvent(GameEvent::MissionStart, &run);
    }
    ~Session() {
        aircraft.clear();
        theCollisionManager = savedCollisions;
        theCLTgenAPI = savedTerrain;
        GameplayOptions::instance().resetToDefaults();
        delete session;
        plat::time::useVirtualClock(false);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // An aircraft of the type flying the flight model at the pose, along its heading.
    CEntity* fly(int type, const Vec3& at, float heading, float speed, int sequence = 1) {
        aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = aircraft.back().get();
        // The mission loader's fuel when a mission names none: the flight model starts with it.
        e->cockpit()->engine().setFuel(10000.0f);
        MotionModel* m = e->motion()->createMotion(30);
        m->aircraftInterface()->setMotionParams(type);
        const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
        e->motion()->switchMotionAt(now(), Pose(at, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
        return e;
    }
    // Runs the frame loop for a time in 16 ms frames, calling each after every frame.
    template <typename F>
    void run(double seconds, F each) {
        const double end = now() + seconds;
        while (now() < end) {
            plat::time::advanceVirtualMs(16);
            handler->simulationPass();
            each();
        }
    }
    void run(double seconds) {
        run(seconds, [] {});
    }
    double now() const { return handler->getSimTime(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    FlatTerrain terrain;
    NoCollisions collisions;
    CLTgenAPI* savedTerrain = nullptr;
    CollisionManager* savedCollisions = nullptr;
    std::vector<std::unique_ptr<ControlledAircraft>> aircraft;
};

// A flight of the test's aircraft, the mission's formations while it lives.
struct Flight {
    Flight() : formation(manager.addFormation(1, 1, "Austin")) {
        saved = theFormationsManager;
        theFormationsManager = &manager;
    }
    ~Flight() { theFormationsManager = saved; }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
    // The aircraft takes the slot and the position of that number, brain-controlled.
    void join(CEntity* e, int position) {
        formation->setMember(position, e->descriptor()->id);
        e->descriptor()->formation->formation = formation;
        e->descriptor()->formation->position = position;
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    void waypoint(float x, float y, float z, double time, int kind = 0) {
        formation->addWaypoint(x, y, z, time, kind, "", -1);
    }
    FormationsManager manager;
    Formation* formation;
    FormationsManager* saved = nullptr;
};

inline AircraftFlightModel& modelOf(CEntity* e) { return *dynamic_cast<AircraftFlightModel*>(e->motion()->currentMotion()); }
inline Autopilot& autopilotOf(CEntity* e) { return *e->motion()->autopilot(); }

// The flight model's attitude set to (roll, pitch, heading), keeping its body velocity.
void setAttitude(AircraftFlightModel& fm, float roll, float pitch, float heading);

}  // namespace aptest
