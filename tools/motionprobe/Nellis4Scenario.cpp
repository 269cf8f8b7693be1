/*
 * Flies a flight of four aircraft through a whole mission on flat ground, from hangar to hangar,
 * and checks how it went. A loop moves the virtual clock in 16 ms steps, runs one simulation pass
 * and then moves each ship through its stages, giving flight command 13 for take-off, 11 for the
 * route and 12 for home. What the ships do is noted in their Ship records as it happens and judged
 * after the loop. Terrain and formations manager are reached through global pointers that are
 * swapped for local objects, so the order of set-up and teardown matters.
 */
#include "Nellis4Scenario.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CollisionManager.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "ProbeFuel.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"

namespace {

constexpr float kGround = 600.0f;
// Simulated seconds counted from t0. A ship that has not parked by then fails the check for it.
constexpr double kEnd = 2400.0;
constexpr int kShips = 4;

// An airfield the size of the world: flat at 600 m and paved (runway class) everywhere.
class AirfieldTerrain : public CLTgenAPI {
public:
    // Installs itself as the global terrain and remembers the previous one, which the destructor
    // puts back. Instances must therefore be destroyed in the reverse order of their creation.
    AirfieldTerrain() {
        _objectsLayerUp = true;
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~AirfieldTerrain() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return kGround; }
    // The same height and a normal pointing straight up for any coordinates, so slope plays no
    // part in the taxi, take-off or landing results.
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = kGround;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
    bool getTerrainType(float, float, int terrainClass) override { return terrainClass == 1; }
    // 500 km on a side, well beyond the farthest route coordinate of 135000.
    bool getTerrainExtent(float& w, float& h) override {
        w = h = 500000.0f;
        return true;
    }

private:
    CLTgenAPI* _saved = nullptr;
};

struct Waypoint {
    float x, y, z;
    // Planned time in seconds. Waypoints 1 and 2 lie 35000 m apart, which takes 175 s at 200 m/s,
    // hence 582 + 175 = 757.
    double time;
    const char* name;
};
// The flight leaves its hangars at the first waypoint's time and passes that waypoint about
// 230 s later; from there the legs are planned at 200 m/s.
const Waypoint kRoute[] = {{110000, 125000, 2100, 240.0, ""},
                           {130000, 135000, 3600, 582.0, ""},
                           {130000, 100000, 3600, 757.0, ""},
                           {110000, 95000, 2100, 860.0, "Landing"}};

// What the loop has seen of one ship. Besides the stages listed below, stage becomes -1 once the
// ship is destroyed, so that its loss is reported a single time.
struct Ship {
    std::unique_ptr<ControlledAircraft> entity;
    int stage = 0;  // 0 take-off, 1 route, 2 home
    // Negative means not happened yet; the loop tests for that to record the first occurrence
    // alone.
    double rolledAt = -1.0, touchdownAt = -1.0, parkedAt = -1.0;
    bool airborneSeen = false, onGround = true;
    Vec3 touchdown, parkedAt3;
    // Waypoint indices in the order they became the target, without consecutive repeats.
    std::vector<int> legs;
    int hangar = -1;
    bool engineOff = false;
};

// Null when the current motion is not a flight model, so callers must test the result.
AircraftFlightModel* modelOf(CEntity* e) { return dynamic_cast<AircraftFlightModel*>(e->motion()->currentMotion()); }

// Distance over the ground; height is left out.
float horizontal(const Vec3& a, float x, float y) { return std::hypot(a.x - x, a.y - y); }

// Finds a waypoint by exact comparison of x and y, which works as long as the loop's target
// carries the route's coordinates unaltered. Other targets give -1.
int legIndex(const Pose& target) {
    for (int i = 0; i < 4; ++i)
        if (target.position.x == kRoute[i].x && target.position.y == kRoute[i].y) return i;
    return -1;
}

}  // namespace

int runNellis4Scenario(std::FILE* out) {
    // The settings of the working folder (the run tree).
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    // The cache and the settings object are dropped after the path has changed and before the
    // session starts, so that values loaded earlier do not carry over into this run.
    plat::ini::clearCache();
    SimSettings::destroy();
    // Simulated time now moves by advanceVirtualMs and not with the speed of the machine.
    plat::time::useVirtualClock(true);
    GameplayOptions::instance().resetToDefaults();
    int failures = 0;
    // Records a failure and lets the run go on, so one run can list several.
    auto fail = [&](const std::string& what) {
        std::fprintf(out, "FAIL %s\n", what.c_str());
        ++failures;
    };
    {
        // Declared ahead of the session so that it is in place when the session starts and is
        // destroyed after it.
        AirfieldTerrain terrain;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        FormationsManager formations;
        FormationsManager* savedFormations = theFormationsManager;
        // The pointer must be put back before this block is left, as the manager it points to is a
        // local.
        theFormationsManager = &formations;
        Formation* flight = formations.addFormation(1, 1, "Austin");
        for (const Waypoint& w : kRoute) flight->addWaypoint(w.x, w.y, w.z, w.time, 0, w.name, -1);
        AirbaseTower* nellis = theTowersManager ? theTowersManager->tower(0) : nullptr;
        if (!nellis || nellis->hangarCount() < kShips) {
            std::fprintf(out, "FAIL the Nellis section of sim.ibx has no four hangars\n");
            theFormationsManager = savedFormations;
            return 1;
        }
        Ship ships[kShips];
        for (int i = 0; i < kShips; ++i) {
            ships[i].entity = std::make_unique<ControlledAircraft>(EntityId(28, 1 + i));
            CEntity* e = ships[i].entity.get();
            e->descriptor()->side = 1;
            e->descriptor()->formation->formation = flight;
            e->descriptor()->formation->position = i;
            flight->setMember(i, e->descriptor()->id);
            e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
            // Fuel goes in before the motion is created and started, because the flight model
            // reads it at that point.
            e->cockpit()->engine().setFuel(kProbeFuel);
            e->motion()->createMotion(30)->aircraftInterface()->setMotionParams(100);
            Pose at = nellis->hangarPoint(i);
            // The hangar's own height is replaced by the terrain's, so the ship starts on the
            // surface; the zero velocity below has it standing still.
            at.position.z = kGround;
            e->motion()->switchMotionAt(SimTime(handler->getSimTime()), at, Vec3());
        }
        const double t0 = handler->getSimTime();
        // A separate loop, so that the four ships stand in their hangars as members of the flight
        // before the first one is told to take off.
        for (Ship& s : ships) s.entity->motion()->flightCommand(13, nullptr, nullptr);
        std::fprintf(out, "t,ship,event,x,y,z,speed\n");
        // Writes one row in the header's columns. The position is sampled at the absolute time t,
        // while the printed time is relative to t0.
        auto event = [&](double t, int i, const char* what) {
            CEntity* e = ships[i].entity.get();
            const Vec3 p = e->motion()->getPosition(SimTime(t));
            std::fprintf(out, "%.3f,%d,%s,%.2f,%.2f,%.2f,%.3f\n", t - t0, i, what, p.x, p.y, p.z,
                         e->motion()->speed(SimTime(t)));
        };
        // A trace of every ship's loops and state every 10 s, for tuning.
        const char* traceEnv = std::getenv("VEXA_SCENARIO_TRACE");
        const bool trace = traceEnv != nullptr;
        // A value that is no positive number still turns the trace on, with the default period:
        // "2.5" gives 2.5 s, "yes" gives 10 s.
        const double tracePeriod = trace && std::atof(traceEnv) > 0.0 ? std::atof(traceEnv) : 10.0;
        double nextTrace = t0;
        size_t reportsSeen = 0;
        int parked = 0;
        // Ends early once the four ships are parked. A ship destroyed before parking is not
        // counted, so such a run goes on to kEnd, 150000 passes of 16 ms.
        while (handler->getSimTime() - t0 < kEnd && parked < kShips) {
            plat::time::advanceVirtualMs(16);
            handler->simulationPass();
            const double t = handler->getSimTime();
            const SimTime at(t);
            if (trace && t >= nextTrace) {
                // Stepping from the previous due time, not from t, keeps the period from drifting
                // by the length of a pass.
                nextTrace += tracePeriod;
                for (int i = 0; i < kShips; ++i) {
                    MMotion& m = *ships[i].entity->motion();
                    Autopilot* ap = m.autopilot();
                    ControlLoop* loop = ap ? ap->activeLoop() : nullptr;
                    std::string chain;
                    // Follows the active loop down through its current phases, giving a path of
                    // names separated by slashes.
                    for (ControlLoop* l = loop; l; l = l->currentPhase()) chain += std::string(l->name()) + "/";
                    const Pose p = m.getLocation(at);
                    // The leading # tells trace lines from the event rows. The factor 57.2958
                    // turns radians into degrees.
                    std::fprintf(out, "# %.1f ship %d %s pos %.1f %.1f %.1f hdg %.1f pitch %.1f roll %.1f v %.2f gnd %d thr %.2f",
                                 t - t0, i, chain.c_str(), p.position.x, p.position.y, p.position.z,
                                 p.angles.yaw.value() * 57.2958f, p.angles.pitch.value() * 57.2958f,
                                 p.angles.roll.value() * 57.2958f, m.speed(at), int(m.getParameter(27, at)),
                                 m.getParameter(10, at));
                    if (AircraftFlightModel* fm = modelOf(ships[i].entity.get())) {
                        const FlightModelState& st = fm->state();
                        std::fprintf(out, " gear %.2f %.2f %.2f comp %.2f %.2f %.2f brk %.1f nws %.2f", st.act[FlightModelState::kNoseGear],
                                     st.act[FlightModelState::kMainGearA], st.act[FlightModelState::kMainGearB],
                                     st.gearCompression[0], st.gearCompression[1], st.gearCompression[2],
                                     st.act[FlightModelState::kBrakeLeft], st.act[FlightModelState::kNoseWheelSteering]);
                        if (std::getenv("VEXA_SCENARIO_TRACE_BODY"))
                            std::fprintf(out, " uvw %.3f %.3f %.3f d %.2f %.2f %.2f pqr %.3f %.3f %.3f", st.x[FlightModelState::kU],
                                         st.x[FlightModelState::kV], st.x[FlightModelState::kW], st.dx0[FlightModelState::kU],
                                         st.dx0[FlightModelState::kV], st.dx0[FlightModelState::kW], st.x[FlightModelState::kP],
                                         st.x[FlightModelState::kQ], st.x[FlightModelState::kR]);
                    }
                    std::fprintf(out, "\n");
                }
            }
            for (int i = 0; i < kShips; ++i) {
                Ship& s = ships[i];
                CEntity* e = s.entity.get();
                MMotion& m = *e->motion();
                Autopilot* ap = m.autopilot();
                const int life = e->status()->lifeStatus();
                // Handled before the autopilot is touched. The event and the failure are written
                // on the first pass that finds the ship lost; later passes skip it.
                if (life == MStatus::DESTROYED || life == MStatus::KILLED) {
                    if (s.stage >= 0) {
                        event(t, i, "destroyed");
                        fail("ship " + std::to_string(i) + " destroyed");
                    }
                    s.stage = -1;
                    continue;
                }
                if (!ap) continue;
                const Vec3 p = m.getPosition(at);
                if (s.stage == 0) {
                    TakeoffCL& takeoff = ap->takeOffSequence.takeoff;
                    // The first pass that sees the rolling flag is the moment at which the order
                    // of departure is checked.
                    if (s.rolledAt < 0.0 && takeoff.rolling) {
                        s.rolledAt = t;
                        event(t, i, "rolling");
                        if (i > 0) {
                            // A wingman may roll once the ship one position ahead is faster than
                            // kAheadRolling. The negated comparison makes a speed that is not a
                            // number fail too.
                            const float ahead = ships[i - 1].entity->motion()->speed(at);
                            if (!(ahead > TakeoffCL::kAheadRolling))
                                fail("ship " + std::to_string(i) + " rolled with the aircraft ahead at " + std::to_string(ahead));
                        } else {
                            // The leader has to wait until the three wingmen are lined up: each
                            // within kLineupRadius of one of the slots, whichever it is, and
                            // slower than kStandstill.
                            for (int k = 1; k < kShips; ++k) {
                                MMotion& w = *ships[k].entity->motion();
                                bool inSlot = false;
                                for (const Vec3& slot : takeoff.lineupSlots)
                                    inSlot = inSlot || horizontal(w.getPosition(at), slot.x, slot.y) < TakeoffCL::kLineupRadius;
                                if (!inSlot || !(w.speed(at) < TakeoffCL::kStandstill))
                                    fail("the leader rolled before wingman " + std::to_string(k) + " stood in a slot");
                            }
                        }
                    }
                    // Height is not tested. A ship 300 m off in both x and y is 424 m away and
                    // moves on to the route.
                    if (horizontal(p, kRoute[0].x, kRoute[0].y) < 500.0f) {
                        event(t, i, "route");
                        // Within 500 m of it, the first waypoint counts as flown.
                        s.legs.push_back(0);
                        m.flightCommand(11, nullptr, nullptr);
                        s.stage = 1;
                    }
                } else if (s.stage == 1) {
                    const int leg = legIndex(ap->waypointSetLoop.leg.targetPose());
                    // Index 0 was stored on leaving stage 0, so a loop that still aims at the
                    // first waypoint adds no second entry.
                    if (leg >= 0 && (s.legs.empty() || s.legs.back() != leg)) {
                        s.legs.push_back(leg);
                        event(t, i, ("leg" + std::to_string(leg)).c_str());
                    }
                    // The ship is sent home as soon as the last waypoint becomes its target,
                    // without flying to it first.
                    if (leg == 3) {
                        event(t, i, "home");
                        m.flightCommand(12, nullptr, nullptr);
                        s.stage = 2;
                    }
                } else if (s.stage == 2) {
                    const bool ground = m.getParameter(27, at) != 0.0f;
                    // Needs a change from air to ground since the previous pass. The first contact
                    // counts, so a bounce does not overwrite the place or time.
                    if (ground && !s.onGround && s.touchdownAt < 0.0) {
                        s.touchdownAt = t;
                        s.touchdown = p;
                        event(t, i, "touchdown");
                    }
                    if (s.parkedAt < 0.0 && ap->goHomeLoop.landing.park.parked) {
                        s.parkedAt = t;
                        s.parkedAt3 = p;
                        s.hangar = nellis->findNearestHangar(p.x, p.y);
                        AircraftFlightModel* fm = modelOf(e);
                        // Stays false when the current motion is no flight model, which the check
                        // below then reports as a running engine.
                        s.engineOff = fm && !fm->state().engineRunning;
                        event(t, i, "parked");
                        ++parked;
                    }
                }
                // Stored after the stage code, which needs the value of the pass before.
                s.onGround = m.getParameter(27, at) != 0.0f;
            }
            const auto& reports = theFlightController->reports();
            // The index carries over between passes, so each report is looked at once. Reports
            // from entities outside the flight print nothing.
            for (; reportsSeen < reports.size(); ++reportsSeen) {
                const auto& r = reports[reportsSeen];
                for (int i = 0; i < kShips; ++i)
                    if (ships[i].entity->descriptor()->id == r.entity) {
                        const char* kind = r.kind == FlightController::Airborne ? "airborne report"
                                           : r.kind == FlightController::Landed ? "landed report"
                                                                                 : "waypoint report";
                        event(t, i, kind);
                    }
            }
        }
        // The checks.
        int airborne = 0, landed = 0;
        // Totals over the whole list: a comparison adds 1 when true and 0 when false.
        for (const auto& r : theFlightController->reports()) {
            airborne += r.kind == FlightController::Airborne;
            landed += r.kind == FlightController::Landed;
        }
        if (airborne != kShips) fail(std::to_string(airborne) + " airborne reports");
        if (landed != kShips) fail(std::to_string(landed) + " landed reports");
        // Indexed by hangar number, to catch two ships that parked at the same one.
        bool hangarUsed[AirbaseTower::kMaxPoints] = {};
        for (int i = 0; i < kShips; ++i) {
            const Ship& s = ships[i];
            const std::string who = "ship " + std::to_string(i);
            // The size test comes first and guards the indexing. Legs 0, 1, 2, 3 pass and 0, 2, 3
            // fail; what follows the third entry is not examined.
            if (s.legs.size() < 3 || s.legs[0] != 0 || s.legs[1] != 1 || s.legs[2] != 2) fail(who + " did not fly waypoints 0-2 in order");
            // The touchdown must lie in a strip 60 m wide around x = 110000 and 3000 m long,
            // between y = 113500 and 116500.
            if (s.touchdownAt < 0.0 || !(std::fabs(s.touchdown.x - 110000.0f) < 30.0f) || !(s.touchdown.y > 113500.0f) ||
                !(s.touchdown.y < 116500.0f))
                fail(who + " touched down off the runway");
            // Without a parking event there is no position or hangar to check, so the rest is
            // skipped.
            if (s.parkedAt < 0.0) {
                fail(who + " not parked");
                continue;
            }
            if (!s.engineOff) fail(who + " parked with the engine running");
            // The nearest hangar must not be taken by a ship with a lower index, and the ship must
            // stand within 5 m of its point.
            if (s.hangar < 0 || hangarUsed[s.hangar] ||
                horizontal(s.parkedAt3, nellis->hangarPoint(s.hangar).position.x, nellis->hangarPoint(s.hangar).position.y) > 5.0f)
                fail(who + " not parked in a hangar of its own");
            if (s.hangar >= 0) hangarUsed[s.hangar] = true;
        }
        std::fprintf(out, "%s after %.3f s\n", failures ? "FAILED" : "PASSED", handler->getSimTime() - t0);
        // The entities go while the session and the local formations manager that they were set up
        // with still exist.
        for (Ship& s : ships) s.entity.reset();
        theFormationsManager = savedFormations;
    }
    plat::sys::setProgramPathOverride("");
    return failures ? 1 : 0;
}
