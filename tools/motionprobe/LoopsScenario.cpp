/*
 * Flies autopilot commands in the full simulation over level ground and judges each run by limits
 * on distance, time and height. The entry function at the end prepares settings, virtual clock,
 * terrain and session, then calls the scenario that matches the given name. A scenario builds its
 * aircraft, gives them numbered flight commands and repeats one cycle: move the clock 16 ms, run a
 * simulation pass, read positions and loop states. The scenarios rely on the global event handler
 * and terrain, so they work only inside that preparation. Each returns 0 for passed and 1 for
 * failed.
 */
#include "LoopsScenario.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CEntity/ControlledAircraft.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MotionModel.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/MStatus.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "autopilot/DiveBombCL.h"
#include "autopilot/StrafeCL.h"
#include "CEntity/EntityVisualSettings.h"
#include "visuals/ModelRegistry.h"
#include "autopilot/FormationCL.h"
#include "flightmodel/AircraftControls.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "ProbeFuel.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

// Start heights are absolute, so a jet at 3600 begins 3000 m above this ground. The height limits
// are checked after taking this value off.
constexpr float kGround = 600.0f;

// Becomes the global terrain when made and puts the former one back when destroyed, so it has to
// outlive the session and the aircraft that ask it.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() {
        _objectsLayerUp = true;
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return kGround; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = kGround;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
    bool getTerrainExtent(float& w, float& h) override {
        w = h = 500000.0f;
        return true;
    }

private:
    CLTgenAPI* _saved = nullptr;
};

// A sample aircraft (the F16 unless another type is given) started in the air (its flight
// model trims itself for level flight).
std::unique_ptr<ControlledAircraft> jet(int sequence, const Vec3& at, float heading, float speed, double t,
                                        int type = 100) {
    auto e = std::make_unique<ControlledAircraft>(EntityId(28, sequence));
    // The ground target of the strike is given side 2, so the jets and the target are on different
    // sides.
    e->descriptor()->side = 1;
    e->cockpit()->engine().setFuel(kProbeFuel);
    // The aircraft type goes to the motion that was just created, before switchMotionAt makes it
    // start at time t.
    e->motion()->createMotion(30)->aircraftInterface()->setMotionParams(type);
    // Heading 0 points along +y and grows towards +x, and the pose below uses the same angle, so
    // the jet starts flying where its nose points.
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    e->motion()->switchMotionAt(SimTime(t), Pose(at, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
    return e;
}

// The chaser starts 3000 m behind and 500 m to the side, a range of about 3041 m, at the same
// speed and height as its target. To pass it must get within 1000 m behind, still be within 1000 m
// after 60 s, have its nose on the target for 10 s in total and stay more than 100 m up.
int dogfight2(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    auto target = jet(2, Vec3(150500, 153000, 3600), 0.0f, 200.0f, t0);
    auto chaser = jet(1, Vec3(150000, 150000, 3600), 0.0f, 200.0f, t0);
    target->motion()->flightCommand(16, nullptr, nullptr);
    chaser->motion()->flightCommand(21, target.get(), nullptr);
    Autopilot& ap = *chaser->motion()->autopilot();
    std::fprintf(out, "t,loop,range,behind,height,nose-on\n");
    // closeAt is -1 until the chaser first comes close; lowest starts far above any real height,
    // so the first pass replaces it.
    double noseOn = 0.0, closeAt = -1.0, lowest = 1e9;
    long frames = 0;
    while (handler->getSimTime() - t0 < 60.0) {
        // The clock moves before the pass, as the handler's time is what ends this loop. 60 s take
        // about 3750 passes.
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        ++frames;
        const SimTime now(handler->getSimTime());
        const Vec3 d = target->motion()->getPosition(now) - chaser->motion()->getPosition(now);
        // Positive when the target lies ahead of the chaser's direction of flight. The target's
        // own heading plays no part in it.
        const bool behind = d.dot(chaser->motion()->getVelocity(now)) > 0.0f;
        const double t = now.seconds() - t0;
        // Each pass counts for its 16 ms, so 10 s need about 625 passes, which need not follow one
        // another.
        if (ap.noseOnTarget()) noseOn += 0.016;
        if (closeAt < 0.0 && behind && d.length() < 1000.0f) closeAt = t;
        lowest = std::fmin(lowest, chaser->motion()->getPosition(now).z - kGround);
        // 62 passes of 16 ms are 992 ms, which gives about one line a second.
        if (frames % 62 == 0)
            std::fprintf(out, "%.1f,%s,%.1f,%d,%.1f,%.2f\n", t, ap.activeLoop() ? ap.activeLoop()->name() : "-",
                         d.length(), behind ? 1 : 0, chaser->motion()->getPosition(now).z, noseOn);
    }
    const SimTime end(handler->getSimTime());
    // Measured again after the last pass, because a chaser that came close once must also have
    // stayed with its target.
    const Vec3 d = target->motion()->getPosition(end) - chaser->motion()->getPosition(end);
    const bool ok = closeAt >= 0.0 && d.length() < 1000.0f && noseOn >= 10.0 && lowest > 100.0;
    std::fprintf(out, "within 1000 m behind at %.1f s, nose-on %.1f s, lowest %.0f m above ground\n", closeAt, noseOn,
                 lowest);
    return ok ? 0 : 1;
}

// A target that stands where it is put.
class Standing : public MotionModel {
public:
    explicit Standing(const Vec3& at) : MotionModel(1, 2, nullptr), _at(at) {}
    Pose location(const SimTime&) override { return Pose(_at, EulerAngles()); }
    Vec3 linVelocity(const SimTime&) override { return Vec3(); }
    bool inMotion(const SimTime&) override { return false; }

private:
    Vec3 _at;
};

// Installs the standing model and promotes it at once, so the entity has a current motion from its
// construction on, without a switchMotionAt.
class StandingMotion : public MMotion {
public:
    StandingMotion(CEntity* owner, const Vec3& at) : MMotion(owner, 2) {
        installPending(new Standing(at), true);
        promotePending();
    }
};

// The least a target for the strike is built from here: descriptor, status, a standing motion and
// a net control, released again in the destructor.
class GroundTarget : public CEntity {
public:
    GroundTarget(int sequence, const Vec3& at) {
        _descriptor = new EntityDescriptor(this, EntityId(OT_VEHICLE, sequence));
        _descriptor->side = 2;
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new StandingMotion(this, at);
        _netControl = new EntityNetControl(this);
    }
    ~GroundTarget() override { deleteComponents(); }
};

// Where a bomb let go from p at velocity v lands on the flat ground, falling in a vacuum.
Vec3 vacuumImpact(const Vec3& p, const Vec3& v) {
    // Solves h + v.z * t - g * t * t / 2 = 0 for the later root. From 3400 m up in level flight at
    // 220 m/s the fall takes about 26.3 s and carries 5.8 km forward; a dive shortens both. fmax
    // keeps the root real for a point below the ground.
    const float g = 9.806f, h = p.z - kGround;
    const float t = (v.z + std::sqrt(std::fmax(v.z * v.z + 2.0f * g * h, 0.0f))) / g;
    return Vec3(p.x + v.x * t, p.y + v.y * t, kGround);
}

// Command 27 from 20 km at a target on the ground: one release whose bomb falls within 400 m
// of it, wings within 15 degrees, never below 100 m over the ground. Then command 29 on the
// same target: at least two strafing passes, the gun stopped after each.
int strike(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    // 20 km straight ahead of the bomber, which starts 3400 m above the ground.
    const Vec3 at(150000, 170000, kGround);
    GroundTarget target(3, at);
    auto bomber = jet(1, Vec3(150000, 150000, 4000), 0.0f, 220.0f, t0);
    // The brain gets the target as well as the command below, and both are set before the first
    // pass.
    bomber->brain()->setTarget(&target);
    bomber->brain()->setFireInterval(60.0f);
    // Both references are held for the entire run, so the stores and the autopilot must stay the
    // same objects while the bomber flies.
    Sms& sms = *bomber->cockpit()->getSms();
    Autopilot& ap = *bomber->motion()->autopilot();
    bomber->motion()->flightCommand(27, &target, nullptr);
    std::fprintf(out, "t,loop,phase,range,height,bank,releases\n");
    double lowest = 1e9;
    int releases = 0;
    bool ok = true;
    long frames = 0;
    auto height = [&](const SimTime& now) { return bomber->motion()->getPosition(now).z - kGround; };
    while (handler->getSimTime() - t0 < 240.0) {
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        ++frames;
        const SimTime now(handler->getSimTime());
        const Pose p = bomber->motion()->getLocation(now);
        // From radians to degrees, without the sign, so banks to the left and to the right are
        // held to the same limit.
        const float bank = std::fabs(p.angles.roll.value()) * 57.29578f;
        lowest = std::fmin(lowest, height(now));
        // The counter only needs to have grown since the last look. Position and velocity are read
        // after the pass, at most 16 ms late, which is about 3.5 m at 220 m/s.
        if (sms.fireRequests() > releases) {
            releases = sms.fireRequests();
            const Vec3 impact = vacuumImpact(p.position, bomber->motion()->getVelocity(now));
            // Both points lie on the ground, so the horizontal distance is the whole miss.
            const float miss = std::hypot(impact.x - at.x, impact.y - at.y);
            std::fprintf(out, "release %d at %.1f s: impact %.0f m from the target, bank %.1f, %.0f m up\n", releases,
                         now.seconds() - t0, miss, bank, height(now));
            // Once false, ok stays false: a later good release cannot make up for a bad one.
            ok = ok && miss < 400.0f && bank < 15.0f;
        }
        if (frames % 62 == 0) {
            ControlLoop* loop = ap.activeLoop();
            // The phase has a meaning only while the dive bomb loop is the active one; otherwise
            // -1 is printed.
            std::fprintf(out, "%.1f,%s,%d,%.0f,%.0f,%.1f,%d\n", now.seconds() - t0, loop ? loop->name() : "-",
                         loop == &ap.diveBombLoop ? ap.diveBombLoop.phaseIndex() : -1,
                         std::hypot(p.position.x - at.x, p.position.y - at.y), height(now), bank, releases);
        }
        // The attack is over when the autopilot leaves this loop. Tested after the pass, so that
        // the command has had a pass to take effect; 240 s is only the upper limit.
        if (ap.activeLoop() != &ap.diveBombLoop) break;
    }
    std::fprintf(out, "dive bomb: %d release(s), lowest %.0f m above ground\n", releases, lowest);
    // Exactly one release is asked for, so an attack that ends without dropping fails too.
    ok = ok && releases == 1 && lowest > 100.0;

    // The same bomber goes on from wherever the first attack left it, and ok and lowest carry
    // over, so a low pull-out there also fails the strafing.
    bomber->motion()->flightCommand(29, &target, nullptr);
    const StrafeCL& strafe = ap.strafeLoop;
    int starts = 0, stops = 0;
    bool firing = false;
    const double s0 = handler->getSimTime();
    // Ends at the second stop of the gun, or after 300 s when the passes do not come.
    while (handler->getSimTime() - s0 < 300.0 && stops < 2) {
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        ++frames;
        const SimTime now(handler->getSimTime());
        lowest = std::fmin(lowest, height(now));
        // Counts changes of the flag between passes, beginning from a silent gun, so a start
        // always precedes its stop. A burst that begins and ends inside a single pass would not be
        // seen.
        if (strafe.gunsFiring != firing) {
            firing = strafe.gunsFiring;
            firing ? ++starts : ++stops;
            std::fprintf(out, "gun %s at %.1f s, %.0f m from the target, %.0f m up\n", firing ? "start" : "stop",
                         now.seconds() - t0, (bomber->motion()->getPosition(now) - at).length(), height(now));
        }
        if (frames % 62 == 0)
            std::fprintf(out, "%.1f,%s,%d,%.0f,%.0f\n", now.seconds() - t0, ap.activeLoop() ? ap.activeLoop()->name() : "-",
                         strafe.strafeState, (bomber->motion()->getPosition(now) - at).length(), height(now));
    }
    std::fprintf(out, "strafe: %d gun start(s), %d stop(s), lowest %.0f m above ground\n", starts, stops, lowest);
    // Equal counts mean that the gun is silent at the end, since starts can be ahead of stops by
    // one at most.
    return ok && stops >= 2 && starts == stops && lowest > 100.0 ? 0 : 1;
}

// False for an entity whose current motion is not the aircraft flight model, as the cast then
// gives null. The tanker scenario takes a true answer as contact, the formation scenario as
// keeping the slot.
bool keeping(CEntity* e) {
    auto* fm = dynamic_cast<AircraftFlightModel*>(e->motion()->currentMotion());
    return fm && fm->state().autopilotControl;
}

// Without a renderer no model reports its nodes: the one the refuelling needs, in body axes
// where the sample models have it, drawn for the entity.
void giveNode(CEntity* e, int id, const char* node, const Vec3& at) {
    ModelNodeRecord r;
    // Cuts a name that is too long for the record and always ends it with a zero.
    std::snprintf(r.name, sizeof r.name, "%s", node);
    // A made-up address that serves as an identity only, as does the one given to the model below.
    // Nothing may read through either of them.
    r.frame = reinterpret_cast<ModelFrame*>(uintptr_t(0x1010));
    r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
    // Forward is +y and up is +z, the same axes in which the node's position is given.
    r.forward[1] = r.up[2] = 1.0f;
    // Registered under id, the number by which setModel then refers to it, so each entity needs an
    // id of its own and the model must be added first.
    theModelRegistry->addModel(id, new GraphicObject(reinterpret_cast<ModelFrame*>(uintptr_t(0x1000)), 1, id, 1,
                                                     1.0f, 5000.0f, &theModelRegistry->dictionary(), &r, 1));
    e->visualSettings()->setModel(0, id, EntityVisualSettings::INTACT);
}

// A Tanker747 on command 16 at 3600 m and 150 m/s, an F16 5 km behind and 300 m below it on
// command 30: in contact (autopilot control on, the tanker told by input 29) within 300 s.
int tanker2(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    // Type 212 instead of the default. The receiver starts 5000 m behind and 50 m/s faster, so at
    // steady speeds it would need 100 s to close up, well within the 300 s allowed.
    auto tanker = jet(1, Vec3(150000, 150000, 3600), 0.0f, 150.0f, t0, 212);
    auto receiver = jet(2, Vec3(150000, 145000, 3300), 0.0f, 200.0f, t0);
    tanker->descriptor()->tanker = 1;
    // Boom tip 28.5 m behind and 3.6 m below the tanker's origin; the receiver's point lies 0.6 m
    // ahead of and 0.8 m above its own. Both nodes are in place before command 30, which needs
    // them.
    giveNode(tanker.get(), 7001, "x3ds_BoomTip", Vec3(0.0f, -28.5f, -3.6f));
    giveNode(receiver.get(), 7002, "x3ds_refuel_point", Vec3(0.0f, 0.6f, 0.8f));
    tanker->motion()->flightCommand(16, nullptr, nullptr);
    receiver->motion()->flightCommand(30, tanker.get(), nullptr);
    Autopilot& ap = *receiver->motion()->autopilot();
    std::fprintf(out, "t,loop,range,height difference,closure,autopilot control\n");
    double contactAt = -1.0, lowest = 1e9;
    long frames = 0;
    // Stops at the first contact, so holding the contact afterwards is not tested.
    while (handler->getSimTime() - t0 < 300.0 && contactAt < 0.0) {
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        const SimTime now(handler->getSimTime());
        const Vec3 d = tanker->motion()->getPosition(now) - receiver->motion()->getPosition(now);
        lowest = std::fmin(lowest, receiver->motion()->getPosition(now).z - kGround);
        // Contact is read from the receiver's flight model going over to autopilot control, not
        // from a distance.
        if (keeping(receiver.get())) contactAt = now.seconds() - t0;
        // The pass that makes contact is printed too, even when it falls between the regular
        // lines.
        if (++frames % 62 == 0 || contactAt >= 0.0)
            std::fprintf(out, "%.1f,%s,%.1f,%.1f,%.1f,%d\n", now.seconds() - t0,
                         ap.activeLoop() ? ap.activeLoop()->name() : "-", d.length(), d.z,
                         (receiver->motion()->getVelocity(now) - tanker->motion()->getVelocity(now)).length(),
                         keeping(receiver.get()) ? 1 : 0);
    }
    // The points as the refuelling loop holds them, to be compared with the positions given to the
    // two nodes above.
    std::fprintf(out, "boom tip (%.1f, %.1f, %.1f), refuelling point (%.1f, %.1f, %.1f)\n", ap.airRefueling.tankerPoint.x,
                 ap.airRefueling.tankerPoint.y, ap.airRefueling.tankerPoint.z, ap.airRefueling.receiverPoint.x,
                 ap.airRefueling.receiverPoint.y, ap.airRefueling.receiverPoint.z);
    std::fprintf(out, "contact at %.1f s, lowest %.0f m above ground\n", contactAt, lowest);
    return contactAt >= 0.0 && lowest > 100.0 ? 0 : 1;
}

// A lead on command 15 at 3000 m and three wingmen 3 km behind it on command 7 (wedge): by
// 300 s each is within 400 m of its slot, keeping it in autopilot-control mode.
int formation4(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    FormationsManager formations;
    // The scenario puts its own manager in the global place and must put the former one back
    // before its own is destroyed.
    FormationsManager* saved = theFormationsManager;
    theFormationsManager = &formations;
    Formation* flight = formations.addFormation(1, 1, "Austin");
    // Declared after the manager, so the ships are destroyed before it.
    std::unique_ptr<ControlledAircraft> ships[4];
    for (int i = 0; i < 4; ++i) {
        // The lead starts at x 150000; ships 1, 2 and 3 start at 149500, 150000 and 150500, all
        // 3000 m further back.
        const Vec3 at = i == 0 ? Vec3(150000, 150000, 3000) : Vec3(149000.0f + 500.0f * float(i), 147000, 3000);
        ships[i] = jet(1 + i, at, 0.0f, 200.0f, t0);
        CEntity* e = ships[i].get();
        // Membership is recorded on both sides: the descriptor knows flight and position, the
        // flight knows the member's id. The index must agree in both, as slotOffset is later asked
        // with the same i.
        e->descriptor()->formation->formation = flight;
        e->descriptor()->formation->position = i;
        flight->setMember(i, e->descriptor()->id);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    // Commands come after all four ships are members. The wingmen's command names no entity to
    // follow, so the flight is where the lead is to be found.
    ships[0]->motion()->flightCommand(15, nullptr, nullptr);
    for (int i = 1; i < 4; ++i) ships[i]->motion()->flightCommand(7, nullptr, nullptr);
    std::fprintf(out, "t,ship,loop,slot distance,autopilot control\n");
    auto slotDistance = [&](int i, const SimTime& now) {
        // The slot is an offset in the lead's body axes, turned into world axes and added to the
        // lead's position. It therefore swings with the lead's bank and pitch.
        AircraftControls* lead = ships[0]->motion()->aircraftControls();
        const FormationCL& loop = ships[i]->motion()->autopilot()->closeWedge;
        Vec3 w;
        lead->bodyToWorld(loop.slotOffset(i), w);
        const Vec3 slot = ships[0]->motion()->getPosition(now) + w;
        return (ships[i]->motion()->getPosition(now) - slot).length();
    };
    long frames = 0;
    while (handler->getSimTime() - t0 < 300.0) {
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        // 625 passes of 16 ms make one round of lines every 10 s.
        if (++frames % 625 != 0) continue;
        const SimTime now(handler->getSimTime());
        for (int i = 1; i < 4; ++i) {
            ControlLoop* loop = ships[i]->motion()->autopilot()->activeLoop();
            std::fprintf(out, "%.1f,%d,%s,%.1f,%d\n", now.seconds() - t0, i, loop ? loop->name() : "-",
                         slotDistance(i, now), keeping(ships[i].get()) ? 1 : 0);
        }
    }
    const SimTime end(handler->getSimTime());
    bool ok = true;
    for (int i = 1; i < 4; ++i) {
        // Only the state after 300 s is judged, so a wingman may take any path to its slot, but it
        // must be keeping it at the end.
        const float d = slotDistance(i, end);
        const bool control = keeping(ships[i].get());
        std::fprintf(out, "ship %d: %.1f m from its slot, autopilot control %s\n", i, d, control ? "on" : "off");
        ok = ok && d < 400.0f && control;
    }
    theFormationsManager = saved;
    return ok ? 0 : 1;
}

}  // namespace

// A name that matches none of the scenarios flies nothing and ends as failed, because rc starts at
// 1.
int runLoopsScenario(const char* name, std::FILE* out) {
    // Taken from the current folder, so the program has to be started in the run tree.
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    // The settings object is dropped after the ini cache is emptied and before the session is
    // made, so neither keeps values from earlier use.
    SimSettings::destroy();
    plat::time::useVirtualClock(true);
    // Puts the gameplay options at their defaults, so that options changed earlier do not alter
    // the flights.
    GameplayOptions::instance().resetToDefaults();
    int rc = 1;
    {
        // Made before the session, so the session starts with this terrain and is gone before the
        // former one comes back.
        FlatTerrain terrain;
        SimSession session;
        theSimGameEventHandler->run();
        if (std::strcmp(name, "dogfight2") == 0) rc = dogfight2(out);
        if (std::strcmp(name, "formation4") == 0) rc = formation4(out);
        if (std::strcmp(name, "strike") == 0) rc = strike(out);
        if (std::strcmp(name, "tanker2") == 0) rc = tanker2(out);
        std::fprintf(out, rc == 0 ? "PASSED\n" : "FAILED\n");
    }
    // The inner block has closed by now, so the session ends while the virtual clock is still on.
    plat::time::useVirtualClock(false);
    return rc;
}
