// Fuzz target: bytes read as motion inputs (types 0 to 35, any values, NaN and huge ones
// included) and frame steps for one aircraft flying the flight model through its motion
// component. The aircraft must come through every sequence with a finite location.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CEntity/ControlledAircraft.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "flightmodel/AircraftFlightModel.h"
#include "platform/time.h"
#include "tests/support/RunningMission.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    float raw() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= uint32_t(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runningMission();
    SimGameEventHandler& h = *theSimGameEventHandler;
    ControlledAircraft aircraft(EntityId(28, 1));
    aircraft.cockpit()->engine().setFuel(10000.0f);
    MMotion& m = *aircraft.motion();
    MotionModel* model = m.createMotion(30);
    model->aircraftInterface()->setMotionParams(FUZZ_ATK_DIRECTORY "/", "F16");
    m.switchMotionAt(h.getSimTime(), Pose(Vec3(150000, 150000, 3000), EulerAngles()), Vec3(0, 200, 0));
    Reader in{data, size};
    for (int op = 0; op < 400 && in.more(); ++op) {
        const uint8_t code = in.byte();
        if (code < 192) {
            MotionInput input;
            input.type = code % 36;
            // Stores (12) would read a station table from the pointer; none is sent here.
            if (input.type == 12) continue;
            input.value = in.raw();
            input.value2 = in.raw();
            input.state = int8_t(in.byte());
            input.index = int8_t(in.byte());
            input.extra = int8_t(in.byte());
            m.handleMotionInput(input);
        } else {
            plat::time::advanceVirtualMs(1u + in.byte());
            h.stepFrame();
        }
    }
    const Pose p = m.getLocation(h.getSimTime() + 1e-3);
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z)) std::abort();
    m.createMotion(1);
    m.switchMotion(h.getSimTime());
    return 0;
}
