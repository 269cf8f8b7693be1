/*
 * Wraps the sim event scheduler for the cockpit and holds what its events do when they run. Most
 * events forward one call to the cockpit, its lights or its switches through a raw pointer, so
 * that object must still exist when the event runs. The gear event instead looks its aircraft up
 * by id and reschedules a copy of itself until the sequence is finished.
 */
#include "MCockpit/MCockpitEvents.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/CockpitIndicators.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/AngleDegrees.h"
#include "radio/TowersManager.h"

namespace {
// The leading std::string makes each + a concatenation; GearEvent yields "File:
// GlobalSimIncludes/mcp.MCockpitEvents Class: Gear Event".
std::string describeAs(const char* header, const char* name) {
    return std::string("File: GlobalSimIncludes/") + header + " Class: " + name;
}
constexpr double kGearPoll = 0.2;
constexpr float kGearOpen = 85.0f, kGearShut = 5.0f;
}  // namespace

// Takes ownership of the event: it is deleted here without a handler or when the handle is 0, so
// callers must not touch the pointer afterwards.
uint32_t scheduleCockpitEvent(SimEvent* event, double at, double interval) {
    if (!theSimGameEventHandler) {
        delete event;
        return 0;
    }
    const uint32_t handle = theSimGameEventHandler->scheduleEvent(event, at, interval);
    if (handle == 0) delete event;
    return handle;
}

void cancelCockpitEvent(uint32_t& handle) {
    if (handle != 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(handle);
    // Cleared even without a handler, so callers that test for 0 can schedule again.
    handle = 0;
}

double cockpitNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

int MCockpitQuickUpdateEvent::execute() {
    _cockpit->quickUpdate();
    return 1;
}
std::string MCockpitQuickUpdateEvent::describe() const { return describeAs("mcp.MCockpitEvents", "MCockpitQuickUpdateEvent"); }

int CockpitSlowUpdateEvent::execute() {
    _cockpit->slowUpdate();
    return 1;
}
std::string CockpitSlowUpdateEvent::describe() const { return describeAs("mcp.MCockpitEvents", "CockpitSlowUpdateEvent"); }

int MCockpitSoundEvent::execute() {
    _cockpit->playCockpitSound(_sound, 0);
    return 1;
}
std::string MCockpitSoundEvent::describe() const { return describeAs("mcp.MCockpitEvents", "MCockpitSoundEvent"); }

int IndicatorTurnOffEvent::execute() {
    _lights->turnOff(_index);
    return 1;
}
std::string IndicatorTurnOffEvent::describe() const {
    return describeAs("mcp.IndicatorTurnOffEvent", "IndicatorTurnOffEvent ");
}

int SpecialIndicatorNextStateEvent::execute() {
    _switches->step(_index, _period, _direction);
    return 1;
}
std::string SpecialIndicatorNextStateEvent::describe() const {
    return describeAs("mcp.SpecialIndicatorNextStateEvent", "SpecialIndicatorNextStateEvent ");
}

// Each run tests one angle and advances at most one phase; an aircraft or motion that is gone ends
// the sequence, as nothing is rescheduled.
int GearEvent::execute() {
    CEntity* entity = EntityRegistry::findById(_entity);
    MMotion* motion = entity ? entity->motion() : nullptr;
    if (!motion) return 0;
    const double now = cockpitNow();
    auto angle = [&](int request) {
        int visible = 0;
        // Zeroed so that a request that writes nothing reads as 0 degrees.
        float out[3] = {0.0f, 0.0f, 0.0f};
        motion->callCurrentMotionRequest(SimTime(now), request, &visible, nullptr, out);
        return AngleDegrees::fromRadians(out[1]).value();
    };
    auto input = [&](int type, int value) {
        MotionInput in;
        in.type = type;
        in.state = value;
        motion->handleMotionInput(in);
    };
    MCockpit* cockpit = entity->cockpit();
    bool again = true;
    switch (_phase) {
    case 0:
        // The gear input waits until this angle passes 85 degrees; exactly 85 still waits.
        if (angle(26) > kGearOpen) {
            input(MotionInput::LandingGear, 1);
            _phase = 1;
        }
        break;
    case 1:
        if (angle(25) > kGearOpen) {
            input(31, 0);
            // The cockpit may be null; the gear inputs are sent regardless.
            if (cockpit) cockpit->showGearParts(true);
            again = false;
        }
        break;
    case 2:
        // A part group member under key 31 stands for doors already shut.
        if (angle(31) > kGearOpen) {
            input(MotionInput::LandingGear, 0);
            if (cockpit) cockpit->showGearParts(false);
            _phase = 3;
        }
        break;
    default:
        if (angle(25) < kGearShut) {
            input(30, 0);
            input(31, 0);
            again = false;
        }
        break;
    }
    // The clone carries the updated _phase: if phase 0 passes at 10.0 s, phase 1 is first tested
    // at 10.2 s. Interval 0.0 leaves repetition to this line.
    if (again) scheduleCockpitEvent(clone(), now + kGearPoll, 0.0);
    return 1;
}
std::string GearEvent::describe() const { return describeAs("mcp.MCockpitEvents", "Gear Event"); }

int RequestLandingEvent::execute() {
    if (!theTowersManager) return 0;
    // The dialogue's current tower answers; without one the towers manager answers alone.
    if (AirbaseTower* tower = theTowersManager->currentTower())
        tower->handleLandingRequest();
    else
        theTowersManager->handleLandingRequest();
    return 1;
}
std::string RequestLandingEvent::describe() const { return describeAs("scl.TowersManager", "RequestLandingEvent"); }
