// The animated parts of the aircraft model: shown or hidden and their angle, from the
// actuator channels and the pilot's inputs.
#include <algorithm>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/crt.h"

// The part number picks the channels and signs; the results are written at the end, the visibility
// to answer and the angle in radians to out[1], each only if its pointer is given. A hidden part
// still gets its angle, and an unknown number is hidden at angle 0.
void AircraftFlightModel::motionRequest(const SimTime&, int part, int* answer, void*, void* outWords) {
    using S = FlightModelState;
    const S& s = *state_;
    const AeroTables& t = *tables_;
    float* out = static_cast<float*>(outWords);
    const float* a = s.act;
    const float R = rollStick, P = pitchStick, Y = pedals;
    const float Eu = t.elevatorUpLimit, Ed = t.elevatorDownLimit, Au = t.aileronUpLimit, Ad = t.aileronDownLimit;
    const float Ru = t.rudderLimit;
    const float mF = t.mixFlaperon, mB = t.mixB, mS = t.mixSplitRudder;
    const float trim = s.trim;
    // A leg counts as down 0.01 short of mainGearDown. Parts 23 to 25 show only below g and parts
    // 85 to 90 only from g on, so the two sets never show together for the same leg.
    const float g = t.mainGearDown - 0.01f;
    const int type = aircraftType_;
    int show = 1;
    float angle = 0.0f;
    // Only the limit on the stick's side is applied. With Eu 0.4, trim 0.1 and m 0, full positive
    // stick gives 0.5, held to 0.4. Ed is a positive size, so the lower limit is -Ed.
    auto elevator = [&](float m) { return P >= 0.0f ? std::min(m + Eu * P + trim, Eu) : std::max(trim + m + Ed * P, -Ed); };
    switch (part) {
    // Parts 1 and 2 move in opposition around the flap share a[10] * mF: with flaps at 0 and R =
    // 1, part 1 goes to -Ad and part 2 to Au.
    case 1: angle = R >= 0.0f ? std::max(a[10] * mF - Ad * R, -Ad) : std::min(a[10] * mF - Au * R, Au); break;
    case 2: angle = R >= 0.0f ? std::min(a[10] * mF + Au * R, Au) : std::max(a[10] * mF + Ad * R, -Ad); break;
    // The pedals turn parts 5 and 6 the same way, while the speed brake enters with opposite signs
    // and spreads them: a[9] * mS of 0.5 with centred pedals gives 0.5 and -0.5.
    case 5: {
        const float v = a[9] * mS - Ru * Y;
        angle = v;
        if (type == 215) angle = P >= 0.0f ? std::min(v - (Eu * P + trim), Ru) : std::max(v - (trim + Ed * P), -Ru);
        break;
    }
    case 6: {
        const float v = -(Ru * Y) - a[9] * mS;
        angle = v;
        if (type == 215) angle = P >= 0.0f ? std::min(v + Eu * P + trim, Eu) : std::max(v + trim + Ed * P, -Ed);
        break;
    }
    case 7: case 8: case 9: case 10: angle = a[10]; break;
    case 11: case 13:
        show = a[9] > 0.01f || type == 100 || type == 217;
        angle = a[9];
        break;
    case 12: case 14:
        show = a[9] > 0.01f || type == 100 || type == 217;
        angle = -a[9];
        break;
    case 15: angle = elevator(a[1] * mB * 0.66f); break;
    case 16: angle = elevator(a[0] * mB * 0.66f); break;
    case 17: case 18: show = 0; break;
    case 23:
        show = (a[19] > 0.01f || type == 217) && a[20] < g;
        angle = a[20];
        break;
    case 24:
        show = (a[19] > 0.01f || type == 217) && a[19] < g;
        angle = -a[19];
        break;
    case 25:
        show = a[18] > 0.01f && a[18] < g;
        angle = a[18];
        break;
    case 26:
        show = a[19] >= 1.56f;
        angle = a[11];
        break;
    case 27: case 28: case 29: case 30: angle = a[12]; break;
    case 31: angle = a[14]; break;
    case 32: break;
    case 54:
        show = s.chuteState == 2;
        // The chute wobbles by up to 5 degrees each time it is drawn.
        if (show) angle = (float(plat::crt::rand()) / float(plat::crt::kRandMax) * 10.0f - 5.0f) * 0.017453292f;
        break;
    case 67:
        show = a[16] < 0.8551483f;
        angle = a[16];
        break;
    case 68: angle = a[17]; break;
    case 69: case 70: angle = a[15]; break;
    case 71: case 72: case 74: case 75: angle = a[11]; break;
    case 73: case 76: angle = a[13]; break;
    case 85:
        show = a[20] >= g;
        angle = -a[20];
        break;
    case 86:
        show = a[20] >= g;
        angle = a[25];
        break;
    case 87:
        show = a[19] >= g;
        angle = -a[19];
        break;
    case 88:
        show = a[19] >= g;
        angle = a[24];
        break;
    case 89:
        show = a[18] >= g;
        angle = -a[18];
        break;
    case 90:
        show = a[18] >= g;
        angle = a[26];
        // Only part 90 writes out[2]; for the others the caller's value there stays.
        if (out) out[2] = a[22];
        break;
    case 102: angle = a[8]; break;
    case 103: angle = a[7]; break;
    default: show = 0; break;
    }
    if (answer) *answer = show;
    if (out) out[1] = Angle(angle).value();
}
