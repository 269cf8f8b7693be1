/*
 * Answers the part questions for entities that are not controlled aircraft. channelValues turns a
 * part code into angles held in degrees on this object, which other code sets for turret, carrier
 * and launcher, while radar and rotor angles advance here as parts are asked for. All rotor codes
 * and codes 48 to 53 share one rotorAngle, so the order and number of calls affect it.
 */
#include "visuals/EntityArticulation.h"

#include <new>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/AngleDegrees.h"

namespace {

float radians(float degrees) { return AngleDegrees(degrees).toRadians().value(); }

double clockNow() { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }

}  // namespace

EntityArticulation::~EntityArticulation() = default;

void EntityArticulation::channelValues(double, int code, int& visible, Vec3&, ChannelValues& values, int& extra) {
    extra = 0;
    const double now = clockNow();
    // An entity without an owner or a motion component counts as standing still.
    auto moving = [&] {
        MMotion* m = owner() ? owner()->motion() : nullptr;
        return m && entityComponents.motion.isMoving(*m, SimTime(now));
    };
    switch (code) {
        case 35: values.push(radians(turretAngle)); break;
        case 36: values.push(radians(stepRadar(radarAngle, radarLastStep, now))); break;
        case 37: values.push(radians(carrierAngle)); break;
        case 38: values.push(radians(launcherAngle)); break;
        case 39:
            // The part turns with the carrier of code 37 and disappears once missilePresent is 0.
            values.push(radians(carrierAngle));
            visible = missilePresent;
            break;
        case 40: case 41: case 42: case 43: {
            const bool m = moving();
            visible = m;
            if (m) {
                rotorAngle += 20.0f;
                if (rotorAngle > 360.0f) rotorAngle = 0.0f;
            } else {
                // A stopped rotor goes back to 0, so it starts from there when the entity moves
                // again.
                rotorAngle = 0.0f;
            }
            values.push(radians(rotorAngle));
            break;
        }
        case 44: case 45: case 46: case 47: {
            const bool m = moving();
            // The opposite of codes 40 to 43, so the two groups are not shown together.
            visible = !m;
            if (!m) {
                values.push(0.0f);
                rotorAngle = 0.0f;
            }
            rotorAngle += 1.0f;
            values.push(radians(rotorAngle));
            break;
        }
        case 48: case 49: case 50: case 51: case 52: case 53:
            rotorAngle += 1.0f;
            values.push(radians(rotorAngle));
            break;
        case 55: case 56: case 57: case 58:
            // Code 55 shows at stage 1 and code 58 at stage 4; at stage 0 none of the four shows.
            visible = parachuteStage == code - 54;
            values.push(0.0f);
            break;
        // With no angle pushed and visible untouched, the part is drawn at its stored attitude.
        default: break;
    }
}

namespace {
// The mission objects build their articulation through this row.
[[maybe_unused]] const bool entityArticulationRowFilled =
    (entityComponents.articulation.make = [](CEntity* owner) -> Articulation* {
        // A failed allocation answers null instead of throwing.
        return new (std::nothrow) EntityArticulation(owner);
    },
     true);
}  // namespace
