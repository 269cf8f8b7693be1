/*
 * Turns the motion's engine parameters into the readings of two engine gauges, bends them by the
 * malfunction flags and keeps the fuel level that other code reads. Each update() samples the
 * fuel, runs the one-shot fuel voices and, for the player's cockpit alone, publishes both gauge
 * sets to the shared display data. The engine fire is a small state machine beside that:
 * startFire() books an IncreaseDamage event, which calls back progressFire() to worsen the fire
 * and book the next step. stopFire() ends it from any stage, and stop(), reset() and extinguish()
 * all go through it.
 */
#include "MCockpit/EngineComponent.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/EngineEvents.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/SoundId.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SoundUnit/SpeechManager.h"
#include "kernel/EntityDescriptor.h"
#include "visuals/GraphicObject.h"

namespace {
constexpr uint32_t kFuelVoice = SoundId(49, 3, 0);
constexpr uint32_t kFireVoice = SoundId(49, 4, 0);
constexpr int kFireEffectType = 2;
constexpr float kFuelLow = 1000.0f, kBingo = 500.0f;
}  // namespace

// The event holds a bare engine pointer, so the engine must outlive every booked step; its
// destructor cancels the pending one for that reason.
int IncreaseDamage::execute() {
    _engine->progressFire();
    return 1;
}

// A step still booked would call progressFire() on a destroyed engine, so it is cancelled here.
EngineComponent::~EngineComponent() {
    uint32_t pending = _fireEvent;
    cancelCockpitEvent(pending);
    _fireEvent = 0;
}

// Without an owner, entity or motion the reading is 0, so callers must take 0 as "no value" as
// well as a true zero.
float EngineComponent::parameter(int id) const {
    MMotion* m = _owner && _owner->entity() ? _owner->entity()->motion() : nullptr;
    return m ? m->getParameter(id, SimTime(cockpitNow())) : 0.0f;
}

void EngineComponent::start() {
    // Before its first step the motion may not know the fuel yet: the mission's fuel stands.
    const float fuel = parameter(37);
    // A reading of 0, which a missing motion also gives, must not overwrite the start fuel taken
    // by setFuel().
    if (fuel > 0.0f) _startFuel = fuel;
    _status = Running;
}

// Stopping also ends a fire, so no booked step damages the aircraft after the component has
// stopped.
void EngineComponent::stop() {
    CockpitComponent::stop();
    stopFire();
}

// Refills the extinguisher and arms both fuel voices again. The start fuel goes back to 0 so that
// the next setFuel() or start() defines a new full load.
void EngineComponent::reset() {
    stopFire();
    _extinguisher = 1;
    _fuelLowArmed = 1;
    _bingoArmed = 1;
    _startFuel = 0.0f;
    _status = Ready;
}

void EngineComponent::setFuel(float fuel) {
    _fuel = fuel;
    if (_startFuel <= 0.0f) _startFuel = fuel;
}

float EngineComponent::throttleFraction() const { return parameter(17) * 0.01f; }

// The flow is scaled before the division: fuel 2204.63 at a flow parameter of 1 lasts 1000
// seconds. The guard avoids dividing by zero while the engine burns nothing.
double EngineComponent::enduranceSeconds() const {
    const double flow = double(parameter(29)) * 2.20463;
    return flow > 0.0 ? double(_fuel) / flow : 0.0;
}

float EngineComponent::fuelLeftPercent() const {
    // A start fuel never set stands for a full load.
    const float start = _startFuel > 0.0f ? _startFuel : (_capacity > 0.0f ? _capacity : kCapacity);
    // Negative fuel counts as empty and fuel above the start level as full: 1000 left of a start
    // fuel of 4000 gives 25, and 5000 gives 100.
    const float fraction = std::max(_fuel, 0.0f) / start;
    return 100.0f * std::min(fraction, 1.0f);
}

// Each warning sounds once until reset(). Falling from 1100 to 900 speaks the low warning, and 490
// later speaks the second. A drop straight from 1100 to 400 speaks once and disarms both, so
// climbing back to 800 stays silent. The latches are spent even in a cockpit that does not speak.
void EngineComponent::fuelWarnings() {
    const bool speaks = _owner && _owner->isPlayerCockpit() && theSpeechManager;
    if (_fuel < kFuelLow && _fuel > kBingo && _fuelLowArmed) {
        if (speaks) theSpeechManager->playVoice(kFuelVoice);
        _fuelLowArmed = 0;
    }
    if (_fuel < kBingo && _bingoArmed) {
        if (speaks) theSpeechManager->playVoice(kFuelVoice);
        _bingoArmed = 0;
        _fuelLowArmed = 0;
    }
}

int EngineComponent::afterburnerStage() const {
    const MalfunctionFlags* m = _owner ? &_owner->malfunctions() : nullptr;
    if (m && (m->isSet(35) || m->isSet(14))) return 0;
    return parameter(21) != 0.0f ? 1 : (parameter(22) != 0.0f ? 2 : 0);
}

bool EngineComponent::update() {
    const MalfunctionFlags* m = _owner ? &_owner->malfunctions() : nullptr;
    auto failed = [m](int kind) { return m && m->isSet(kind); };
    int32_t afterburner = afterburnerStage();
    const float throttle = throttleFraction();
    const float flow = parameter(38);

    CockpitDisplayData::EngineGauges one;
    // A failed nozzle shows 0.9, outside the working band: a throttle of 0.3 shows 0.5 and one of
    // 1.0 shows 0.8.
    one.nozzle = failed(12) ? 0.9f : std::clamp(throttle, 0.5f, 0.8f);
    one.rpm = failed(2) ? 0.0f : std::clamp(throttle, 0.6f, 0.97f);
    one.throttle = throttle;
    // The comma keeps all three resets under the one condition, so flag 35 blanks throttle, rpm
    // and afterburner together.
    if (failed(35)) one.throttle = one.rpm = 0.0f, afterburner = 0;
    if (failed(14)) afterburner = 0;

    // The fuel must be refreshed before fuelWarnings(), which compares the stored level.
    _fuel = parameter(37);
    const float shown = _fuel;
    fuelWarnings();
    const float fraction = _startFuel > 0.0f ? std::min(_fuel / _startFuel, 1.0f) : _fuel;

    one.fuelFlow = flow;
    one.fuelFraction = fraction;
    one.reserved = _reserved[0];
    one.afterburner = float(afterburner);
    one.fuel = shown;

    CockpitDisplayData::EngineGauges two;
    two.nozzle = failed(13) ? 0.9f : std::clamp(throttle, 0.5f, 0.8f);
    two.rpm = failed(3) ? 0.0f : std::clamp(throttle, 0.6f, 0.97f);
    two.throttle = throttle;
    two.afterburner = _reserved[1];
    if (failed(36)) two.throttle = two.rpm = two.afterburner = 0.0f;
    if (failed(15)) two.afterburner = 0.0f;
    two.fuelFlow = flow;
    two.fuelFraction = fraction;
    two.reserved = _reserved[0];
    two.fuel = _fuel;

    // The display data is shared, so other cockpits must not write their gauges to it; their fuel
    // level is still kept current above.
    if (cockpitSharedData && _owner && _owner->isPlayerCockpit()) {
        cockpitSharedData->setAfterburnerState(afterburner);
        cockpitSharedData->setEngine1(one);
        cockpitSharedData->setEngine2(two);
    }
    _status = Updated;
    return true;
}

namespace {

// Where the engine part of the key sits on the aircraft's model; its origin without one.
Vec3 enginePartOffset(const CEntity& e, int key) {
    const EntityVisualSettings* vs = e.visualSettings();
    const GraphicObject* model = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    if (model)
        for (const auto& part : model->subparts())
            if (part && part->code() == key) return part->pivot;
    return Vec3();
}

}  // namespace

// A second call while a fire burns does nothing. Smoke can appear on any aircraft, but the timed
// worsening is booked only for the own player's.
void EngineComponent::startFire(int engine) {
    if (_fireStage != NoFire) return;
    _fireStage = Burning;
    CEntity* e = _owner ? _owner->entity() : nullptr;
    if (!_fireEffect && e && theSimEffectManager) {
        // The smoke comes from the burning engine: the right one (part 103) of a twin whose right
        // engine is hit (this fire's damage sets its malfunction only after the fire starts),
        // else the left or only one (102).
        const MalfunctionFlags& m = _owner->malfunctions();
        const bool right = _owner->twinEngine() != 0 &&
                           (engine == 1 || m.isSet(13) || m.isSet(3) || m.isSet(36) || m.isSet(38));
        const Vec3 offset = enginePartOffset(*e, right ? 103 : 102);
        _fireEffect = theSimEffectManager->createEffect(e, kFireEffectType, nullptr, &offset, 0.0f, -1.0f, -1.0f, -1.0f, -1.0f);
    }
    if (!_owner || !_owner->isOwnPlayer()) return;
    if (_fireEvent == 0) _fireEvent = scheduleCockpitEvent(new IncreaseDamage(this), cockpitNow() + kFireInterval, 0.0);
    if (_owner->avionics() && theSpeechManager) theSpeechManager->playVoice(kFireVoice);
}

// A fire started at 100 comes here at 110, turning heavy with malfunction 38, and again at 120,
// when the entity's status takes the damage. That second step books nothing further, so the chain
// ends there.
void EngineComponent::progressFire() {
    // The event that runs is spent: its handle is no longer pending.
    _fireEvent = 0;
    if (_fireStage == Burning) {
        _fireEvent = scheduleCockpitEvent(new IncreaseDamage(this), cockpitNow() + kFireInterval, 0.0);
        _fireStage = HeavyFire;
        if (_owner) _owner->applyDamage(38);
    } else if (_fireStage == HeavyFire) {
        CEntity* e = _owner ? _owner->entity() : nullptr;
        if (e && e->status()) e->status()->applyDamage(0.0f, 5, nullEntityId);
    }
}

// The single charge is spent even when nothing burns, and only reset() restores it.
bool EngineComponent::extinguish() {
    if (!_extinguisher) return false;
    stopFire();
    if (_owner && _owner->isPlayerCockpit() && theSpeechManager) theSpeechManager->playVoiceCategory(43, 0);
    _extinguisher = 0;
    return true;
}

void EngineComponent::stopFire() {
    // A handle outlived by its effect (the pool cleared and reused since) names nothing.
    if (_fireEffect && theSimEffectManager) theSimEffectManager->destroyEffect(_fireEffect);
    _fireEffect = 0;
    cancelCockpitEvent(_fireEvent);
    _fireStage = NoFire;
}
