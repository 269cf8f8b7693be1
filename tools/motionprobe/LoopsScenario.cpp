#include "LoopsScenario.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/MStatus.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "autopilot/FormationCL.h"
#include "flightmodel/AircraftControls.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

constexpr float kGround = 600.0f;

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

// A sample F16 started in the air (its flight model trims itself for level flight).
std::unique_ptr<ControlledAircraft> jet(int sequence, const Vec3& at, float heading, float speed, double t) {
    auto e = std::make_unique<ControlledAircraft>(EntityId(28, sequence));
    e->descriptor()->side = 1;
    e->motion()->createMotion(30)->aircraftInterface()->setMotionParams(100);
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    e->motion()->switchMotionAt(SimTime(t), Pose(at, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
    return e;
}

int dogfight2(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    auto target = jet(2, Vec3(150500, 153000, 3600), 0.0f, 200.0f, t0);
    auto chaser = jet(1, Vec3(150000, 150000, 3600), 0.0f, 200.0f, t0);
    target->motion()->flightCommand(16, nullptr, nullptr);
    chaser->motion()->flightCommand(21, target.get(), nullptr);
    Autopilot& ap = *chaser->motion()->autopilot();
    std::fprintf(out, "t,loop,range,behind,height,nose-on\n");
    double noseOn = 0.0, closeAt = -1.0, lowest = 1e9;
    long frames = 0;
    while (handler->getSimTime() - t0 < 60.0) {
        plat::time::advanceVirtualMs(16);
        handler->simulationPass();
        ++frames;
        const SimTime now(handler->getSimTime());
        const Vec3 d = target->motion()->getPosition(now) - chaser->motion()->getPosition(now);
        const bool behind = d.dot(chaser->motion()->getVelocity(now)) > 0.0f;
        const double t = now.seconds() - t0;
        if (ap.noseOnTarget()) noseOn += 0.016;
        if (closeAt < 0.0 && behind && d.length() < 1000.0f) closeAt = t;
        lowest = std::fmin(lowest, chaser->motion()->getPosition(now).z - kGround);
        if (frames % 62 == 0)
            std::fprintf(out, "%.1f,%s,%.1f,%d,%.1f,%.2f\n", t, ap.activeLoop() ? ap.activeLoop()->name() : "-",
                         d.length(), behind ? 1 : 0, chaser->motion()->getPosition(now).z, noseOn);
    }
    const SimTime end(handler->getSimTime());
    const Vec3 d = target->motion()->getPosition(end) - chaser->motion()->getPosition(end);
    const bool ok = closeAt >= 0.0 && d.length() < 1000.0f && noseOn >= 10.0 && lowest > 100.0;
    std::fprintf(out, "within 1000 m behind at %.1f s, nose-on %.1f s, lowest %.0f m above ground\n", closeAt, noseOn,
                 lowest);
    return ok ? 0 : 1;
}

bool keeping(CEntity* e) {
    auto* fm = dynamic_cast<AircraftFlightModel*>(e->motion()->currentMotion());
    return fm && fm->state().autopilotControl;
}

// A lead on command 15 at 3000 m and three wingmen 3 km behind it on command 7 (wedge): by
// 300 s each is within 400 m of its slot, keeping it in autopilot-control mode.
int formation4(std::FILE* out) {
    SimGameEventHandler* handler = theSimGameEventHandler;
    const double t0 = handler->getSimTime();
    FormationsManager formations;
    FormationsManager* saved = theFormationsManager;
    theFormationsManager = &formations;
    Formation* flight = formations.addFormation(1, 1, "Austin");
    std::unique_ptr<ControlledAircraft> ships[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3 at = i == 0 ? Vec3(150000, 150000, 3000) : Vec3(149000.0f + 500.0f * float(i), 147000, 3000);
        ships[i] = jet(1 + i, at, 0.0f, 200.0f, t0);
        CEntity* e = ships[i].get();
        e->descriptor()->formation->formation = flight;
        e->descriptor()->formation->position = i;
        flight->setMember(i, e->descriptor()->id);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    ships[0]->motion()->flightCommand(15, nullptr, nullptr);
    for (int i = 1; i < 4; ++i) ships[i]->motion()->flightCommand(7, nullptr, nullptr);
    std::fprintf(out, "t,ship,loop,slot distance,autopilot control\n");
    auto slotDistance = [&](int i, const SimTime& now) {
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
        const float d = slotDistance(i, end);
        const bool control = keeping(ships[i].get());
        std::fprintf(out, "ship %d: %.1f m from its slot, autopilot control %s\n", i, d, control ? "on" : "off");
        ok = ok && d < 400.0f && control;
    }
    theFormationsManager = saved;
    return ok ? 0 : 1;
}

}  // namespace

int runLoopsScenario(const char* name, std::FILE* out) {
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    plat::time::useVirtualClock(true);
    GameplayOptions::instance().resetToDefaults();
    int rc = 1;
    {
        FlatTerrain terrain;
        SimSession session;
        theSimGameEventHandler->run();
        if (std::strcmp(name, "dogfight2") == 0) rc = dogfight2(out);
        if (std::strcmp(name, "formation4") == 0) rc = formation4(out);
        std::fprintf(out, rc == 0 ? "PASSED\n" : "FAILED\n");
    }
    plat::time::useVirtualClock(false);
    return rc;
}
