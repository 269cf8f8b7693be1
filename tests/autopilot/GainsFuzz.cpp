// Fuzz target: bytes as the motion data table of the autopilot gains and as the strafing
// settings; an aircraft whose autopilot reads them flies 20 steps each of a height hold, a
// heading change, a point chase and a strafing pass. Every stick must stay finite in [-1, 1]
// and the throttle in [0, 1].
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CEntity/ControlledAircraft.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/ChangeHeading2Pt.h"
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/KeepAltitude.h"
#include "autopilot/StrafeCL.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tests/support/FuzzFolder.h"
#include "tests/support/RunningMission.h"

namespace {

constexpr const char* kFuzzedFiles[] = {"BD.IBX", "strafe.ini"};

// The settings file naming the folder, written once; the folder lies in memory, as the table
// is written again for every input.
const FuzzFolder& folder() {
    static const FuzzFolder& dir = [] () -> const FuzzFolder& {
        static FuzzFolder f("vexa_fuzz_gains");
        std::ofstream(f.file("sim.ibx"), std::ios::binary) << "[Path]\r\nAircraftDB_Path=" << f.path << "\r\n";
        plat::sys::setProgramPathOverride(f.file("vexa"));
        plat::sys::setWorkingDir(f.path);  // the logs the session writes stay in the folder
        plat::ini::clearCache();
        SimSettings::destroy();
        runningMission();
        return f;
    }();
    return dir;
}

void check(AircraftFlightModel& fm, MMotion& m) {
    for (float v : {fm.pitchStick, fm.rollStick, fm.pedals})
        if (!(v >= -1.0f && v <= 1.0f)) std::abort();
    const float throttle = m.getParameter(10, theSimGameEventHandler->getSimTime());
    if (!(throttle >= 0.0f && throttle <= 1.0f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzFolder& dir = folder();
    for (const char* name : kFuzzedFiles)
        std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    SimGameEventHandler& h = *theSimGameEventHandler;
    ControlledAircraft aircraft(EntityId(28, 1));
    aircraft.cockpit()->engine().setFuel(10000.0f);
    MMotion& m = *aircraft.motion();
    MotionModel* model = m.createMotion(30);  // its autopilot reads the table
    model->aircraftInterface()->setMotionParams(FUZZ_ATK_DIRECTORY "/", "F16");
    m.switchMotionAt(h.getSimTime(), Pose(Vec3(150000, 150000, 600), EulerAngles(Angle(0), Angle(0.3f), Angle(1.0f))),
                     Vec3(0, 200, 0));
    auto& fm = *dynamic_cast<AircraftFlightModel*>(m.currentMotion());
    KeepAltitude hold;
    ChangeHeading2Pt turn;
    Fly2TargetXyzSt chase;
    const Pose point(Vec3(152000, 149000, 900), EulerAngles());
    ControlLoop* loops[] = {&hold, &turn, &chase};
    for (ControlLoop* loop : loops) {
        loop->initWithPose(h.getSimTime(), &m, point, nullptr, nullptr);
        for (int tick = 0; tick < 20; ++tick) {
            loop->step(h.getSimTime());
            check(fm, m);
            plat::time::advanceVirtualMs(50);
            h.stepFrame();
        }
        loop->cancelRing();
    }
    // A strafing pass on a target 3 km ahead and 500 m below, from the approach leg on.
    ControlledAircraft target(EntityId(28, 2));
    target.motion()->createMotion(1);
    target.motion()->switchMotionAt(h.getSimTime(), Pose(Vec3(150000, 153000, 100), EulerAngles()), Vec3());
    StrafeCL strafe;
    strafe.initWithTarget(h.getSimTime(), &m, &target, nullptr, nullptr);
    strafe.strafeState = StrafeCL::kApproach;
    for (int tick = 0; tick < 20; ++tick) {
        strafe.step(h.getSimTime());
        check(fm, m);
        plat::time::advanceVirtualMs(100);
        h.stepFrame();
    }
    strafe.cancelRing();
    m.createMotion(1);
    m.switchMotion(h.getSimTime());
    // The next input's files may keep these stamps (written within one clock tick); and what
    // this input parsed goes with it, so a run keeps nothing. The other settings stay cached.
    for (const char* name : kFuzzedFiles) plat::ini::forget(dir.file(name).c_str());
    return 0;
}
