// camera.ini from outside bytes: the manager is built from them and the cameras of types 6, 2,
// 10, 11 and 7 run 100 updates each on an aircraft, then every outside view 200 updates over a
// manoeuvring aircraft with look codes drawn from the input; every placement must stay finite
// and the chase view's yaw queue within its bound.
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
#include "camera/Chase2Camera.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/time.h"

namespace {
// An entity put together by hand from a descriptor, status, motion and cockpit, which the base
// class keeps and deleteComponents releases. Poses are written straight into the motion, so the
// fuzz loop decides where the aircraft is.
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
    void setPose(const Vec3& at, float pitch, float roll, float yaw) {
        _motion->setPose(Pose(at, EulerAngles(Angle(pitch), Angle(roll), Angle(yaw))));
    }
    ~Aircraft() override { deleteComponents(); }
};

SimGameEventHandler* session() {
    // Statics in a function are initialised in the order they are declared, so the virtual clock
    // is on before the session is built. Both happen once and serve later inputs as well.
    static const bool virtualClock = (plat::time::useVirtualClock(true), true);
    static SimSession s;
    (void)virtualClock;
    return theSimGameEventHandler;
}

void abortUnless(bool ok) {
    // Aborting works in builds without assertions too, and the fuzzer records it as a crash with
    // the input that caused it.
    if (!ok) std::abort();
}

void abortUnlessFinite(CameraManager& cameras, int slot) {
    Pose eye;
    cameras.getCameraPlacement(eye, slot);
    abortUnless(std::isfinite(eye.position.x) && std::isfinite(eye.position.y) && std::isfinite(eye.position.z) &&
                std::isfinite(eye.angles.yaw.value()) && std::isfinite(eye.angles.pitch.value()) &&
                std::isfinite(eye.angles.roll.value()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    session();
    // The process id keeps several fuzzers running side by side from overwriting each other's
    // file.
    static const std::string file = "/tmp/fuzz_camera_" + std::to_string(::getpid()) + ".ini";
    {
        // The inner block closes the stream, so the bytes are on disk before the settings are
        // read. At most 64 KiB are written.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size > 65536 ? 65536 : size));
    }
    // The path is the same for each input, so without this the settings parsed from the previous
    // one could be served again. It has to come before the manager is built.
    plat::ini::clearCache();
    CameraSettings::setFile(file);
    static Aircraft a(1, Vec3(100, 200, 3000)), b(2, Vec3(400, 900, 3100));
    playerEntity = &a;
    // The global points at a manager local to the block below. The old pointer is put back before
    // that block ends, so the global never outlives the object.
    CameraManager* saved = theCameraManager;
    {
        CameraManager cameras;
        theCameraManager = &cameras;
        const int types[] = {6, 2, 10, 11, 7};
        double t = 1.0;
        for (int type : types) {
            // Type 10 runs in slot 1, and its placement must be read from that same slot.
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
        // The outside views over an aircraft that climbs, rolls and turns; look codes from the input.
        const int outside[] = {1, 3, 4, 5, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        size_t at = 0;
        for (int type : outside) {
            cameras.switchCamera(type, CameraTargets(&a, &b), t, 0, 0, false);
            for (int i = 0; i < 200; ++i) {
                t += 0.05;
                const float s = float(i) * 0.05f;
                // By the last update pitch has reached about 6 radians and roll about 10, so the
                // views are taken past the vertical and through more than one full roll.
                a.setPose(Vec3(100 + 200 * s, 200 + 50 * s, 3000 + 30 * s), 0.03f * float(i), 0.05f * float(i), 0.02f * float(i));
                // The position in the input runs on from view to view and wraps at its end, so a
                // short input still supplies a code for each update. An empty input falls back to
                // the counter, which also avoids a remainder by zero.
                const int look = size ? int(data[at++ % size] % 24) : i % 24;
                cameras.setLookDirection(look, false);
                cameras.update(t);
                abortUnlessFinite(cameras, 0);
            }
            // The queue's size is checked once per view, after its 200 updates, whichever view was
            // shown.
            abortUnless(cameras.chaseCamera().yawQueueSize() <= Chase2Camera::kMaxYawQueue);
        }
        theCameraManager = saved;
    }
    playerEntity = nullptr;
    // The settings path is set back before the temporary file is deleted, so it does not go on
    // naming a file that is gone.
    CameraSettings::setFile(".\\camera.ini");
    std::remove(file.c_str());
    return 0;
}
