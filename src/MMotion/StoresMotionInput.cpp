/*
 * Passes the stations of an aircraft's stores management to its motion as one input, and sums the
 * weight of its external tanks. Both functions leave out aircraft without a cockpit, through which
 * the stations are reached.
 */
#include "MMotion/StoresMotionInput.h"

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "flightmodel/AircraftFlightModel.h"

namespace {
constexpr int kFlightModelMotion = 30;
constexpr int kStoresInput = 12;

bool flightModel(const CEntity* e) { return e->motion() && e->motion()->currentMotionType() == kFlightModelMotion; }
}  // namespace

void stores_motion::send(CEntity* aircraft) {
    if (!aircraft || !playerEntity || aircraft == playerEntity || !aircraft->motion() || flightModel(aircraft)) return;
    if (!aircraft->cockpit()) return;
    StoreStationRecord records[Sms::kStationCount];
    const auto& stations = aircraft->cockpit()->getSms()->stations();
    for (int i = 0; i < Sms::kStationCount; ++i) {
        const Sms::Station& s = stations[static_cast<size_t>(i)];
        // An empty station leaves its default record in place, so the index of a record stays the
        // station number.
        if (s.quantity <= 0) continue;
        records[i] = StoreStationRecord{s.pylon.x, s.pylon.y, s.pylon.z, s.weight, s.drag, s.quantity, s.typeCode};
    }
    MotionInput in;
    in.type = kStoresInput;
    // The records live on this function's stack, so the pointer is good only during the call
    // below.
    in.target = records;
    aircraft->motion()->handleMotionInput(in);
}

float stores_motion::externalTankWeight(CEntity* aircraft) {
    if (!aircraft || !aircraft->cockpit() || (aircraft->motion() && flightModel(aircraft))) return 0.0f;
    float weight = 0.0f;
    for (const Sms::Station& s : aircraft->cockpit()->getSms()->stations())
        if (s.typeCode == Sms::kExternalTank) weight += s.weight * float(s.quantity);
    // Weight counts per piece: two tanks of 500 add 1000.
    return weight;
}
