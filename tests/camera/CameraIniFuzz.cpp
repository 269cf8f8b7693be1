// camera.ini from outside bytes: the manager is built from them and the cameras of types 6, 2,
// 10, 11 and 7 run 100 updates each on an aircraft; every placement must stay finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "camera/CameraManager.h"
#include "camera/CameraSettings.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/time.h"

namespace {
class Aircraft : public CEntity {
public:
    Aircraft(int seq, const Vec3& at) {
        _descriptor = new EntityDescriptor(this, EntityId(28, seq));
        _descriptor->typeCode = 100;
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new MMotion(this, 3);
        _cockpit = new MCockpit(this);
        _motion->setPose(Pose(at, EulerAngles(Angle(0.1f), Angle(0.2f), Angle(1.0f))));
    }
    ~Aircraft() override { deleteComponents(); }
};

SimGameEventHandler* session() {
    static const bool virtualClock = (plat::time::useVirtualClock(true), true);
    static SimSession s;
    (void)virtualClock;
    return theSimGameEventHandler;
}

void abortUnless(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    session();
    static const std::string file = "/tmp/fuzz_camera_" + std::to_string(::getpid()) + ".ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size > 65536 ? 65536 : size));
    }
    plat::ini::clearCache();
    CameraSettings::setFile(file);
    static Aircraft a(1, Vec3(100, 200, 3000)), b(2, Vec3(400, 900, 3100));
    playerEntity = &a;
    CameraManager* saved = theCameraManager;
    {
        CameraManager cameras;
        theCameraManager = &cameras;
        const int types[] = {6, 2, 10, 11, 7};
        double t = 1.0;
        for (int type : types) {
            const int slot = type == 10 ? 1 : 0;
            cameras.switchCamera(type, CameraTargets(&a, &b), t, slot, 0, false);
            for (int i = 0; i < 100; ++i) {
                t += 0.05;
                cameras.setLookDirection(i % 22, false);
                cameras.update(t);
                Pose eye;
                cameras.getCameraPlacement(eye, slot);
                abortUnless(std::isfinite(eye.position.x) && std::isfinite(eye.position.y) &&
                            std::isfinite(eye.position.z) && std::isfinite(eye.angles.yaw.value()) &&
                            std::isfinite(eye.angles.pitch.value()) && std::isfinite(eye.angles.roll.value()));
            }
        }
        theCameraManager = saved;
    }
    playerEntity = nullptr;
    CameraSettings::setFile(".\\camera.ini");
    std::remove(file.c_str());
    return 0;
}
