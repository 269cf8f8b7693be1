/*
 * Keeps the visual state of one entity: the models for its intact, damaged and destroyed states,
 * its lights and its dust effect. The intact model drives the lights, since the light list is
 * rebuilt from what that model declares and each light's description then decides whether it is
 * lit, blinks or rotates. Blinking and the switch at dusk and dawn run as scheduled events that
 * get an EntityRef to the owner, while their handles stay here for cancelling. Without an event
 * handler, lights and visibility still change, but nothing is scheduled or announced.
 */
#include "CEntity/EntityVisualSettings.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRef.h"
#include "CEntity/FlipLightsEvent.h"
#include "CEntity/LightBlinkEvent.h"
#include "CEntity/LightBlinkPhaseEvent.h"
#include "CEntity/LightEventRecord.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityWorld.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/SimSettings.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"

// These four are shared by all entities and read again whenever an instance is constructed.
float EntityVisualSettings::s_missileFlareDistance = 1.0f;
float EntityVisualSettings::s_subpartNear = 6000.0f;
float EntityVisualSettings::s_subpartFar = 9000.0f;
float EntityVisualSettings::s_trailExpansion = 0.15f;

namespace {
constexpr int kVisibilityEvent = 27;
constexpr double kDaySeconds = 86400.0;
// A night switch waits until the time of day is past sunrise.
constexpr double kPastBound = 0.001;

GraphicObject* findModel(int id) { return theModelRegistry ? theModelRegistry->model(id) : nullptr; }

// The call table may be unfilled, so the pointer is tested before the call; code here goes through
// this test before using the other entries.
bool effectManagerPresent() { return dustEffectCalls.present && dustEffectCalls.present(); }

void destroyEffect(uint32_t handle) {
    if (effectManagerPresent()) dustEffectCalls.destroy(handle);
}

bool simulationRunning() {
    return theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running;
}

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Timers are 64 bits wide so that each 32-bit event id stays positive: 0xFFFFFFFF becomes
// 4294967295 and still passes the test. Zero and negative values mean there is nothing to cancel.
void cancel(int64_t timer) {
    if (timer > 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(static_cast<uint32_t>(timer));
}
}  // namespace

void EntityVisualSettings::readDisplaySettings() {
    s_missileFlareDistance = readSimSettingFloat("SFX", "MissileFlareDistance", s_missileFlareDistance);
    s_subpartNear = readSimSettingFloat("Cull", "SubpartNearDistance", s_subpartNear);
    s_subpartFar = readSimSettingFloat("Cull", "SubpartFarDistance", s_subpartFar);
    s_trailExpansion = readSimSettingFloat("SFX", "MissileTrailExpansion", s_trailExpansion);
}

EntityVisualSettings::EntityVisualSettings(CEntity* owner) : _owner(owner) {
    readDisplaySettings();
    _models[0] = findModel(kIntactModelId);
    _models[1] = findModel(kDamagedModelId);
    _models[2] = findModel(kDestroyedModelId);
    _models[3] = defaultGraphicObject();
    _fourthTie = _models[0];
}

EntityVisualSettings::~EntityVisualSettings() {
    // Pending events are cancelled first, so none of them outlives the light list and handles it
    // refers to.
    for (LightEntry& e : _lights) cancelTimer(e);
    if (_flipEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_flipEvent);
    _flipEvent = 0;
    if (_dustEffect) destroyEffect(_dustEffect);
    _dustEffect = 0;
}

void EntityVisualSettings::cancelTimer(LightEntry& entry) {
    cancel(entry.timer);
    entry.timer = kNoTimer;
}

// The flag tells the two sources apart: setLight sends 0 and setLightState sends 1.
void EntityVisualSettings::raiseLightEvent(int light, int value, int flag) {
    if (!theSimGameEventHandler) return;
    LightEventRecord record(LightEventRecord::kLightSwitched, _owner, light);
    record.on = value;
    record.flag = flag;
    theSimGameEventHandler->notifyListeners(record);
}

void EntityVisualSettings::setModel(int index, int modelId, int slot) {
    // An id of zero or less puts the empty object in the destroyed entry, whatever the slot, and
    // returns before models or lights are touched further.
    if (modelId <= 0) {
        _models[DESTROYED - 1] = emptyGraphicObject();
        return;
    }
    GraphicObject* m = findModel(modelId);
    // An unknown id falls back to the intact model, but m can still be null when that is not
    // registered either, hence the null tests below.
    if (!m) m = findModel(kIntactModelId);
    // Only a replacement resets the articulation; on the first model the count is still 0.
    if (_owner && _owner->cockpit() && _mainModelCount > 0 && _owner->articulation()) _owner->articulation()->reset();
    switch (slot) {
        case INTACT:
            if (index == 0) {
                _models[0] = m;
                _mainModelCount = 1;
                if (auto* a = _owner ? dynamic_cast<AircraftArticulation*>(_owner->articulation()) : nullptr)
                    a->refreshCanopyPositions();
                // Must follow the assignment of _models[0], because the light list is built from
                // that model's declared lights.
                lightsOn();
            }
            break;
        case DAMAGED:
            if (index == 0 || !m) {
                _models[1] = m;
            } else {
                // A nonzero index takes a burned variant of the model instead of the model itself,
                // and the intact model when no variant can be had.
                GraphicObject* v = m->burnedVariant(1, 0.25f);
                if (v) v->setBlend(0.25f);
                _models[1] = v ? v : findModel(kIntactModelId);
            }
            break;
        case DESTROYED:
            // Lights go out with the destroyed model, except the special ones, which setAllLights
            // leaves in their on or off state.
            setAllLights(false);
            if (index == 0 || !m) {
                _models[2] = m;
            } else {
                GraphicObject* v = m->burnedVariant(0, 0.5f);
                if (v) v->setBlend(0.5f);
                _models[2] = v ? v : findModel(kIntactModelId);
            }
            break;
        case FOURTH:
            _models[3] = m;
            _fourthTie = _models[0];
            // The comparison keeps a model from being linked to itself.
            if (m && m != _models[0]) m->setLinkedObject(_models[0]);
            break;
        default:
            break;
    }
    _specialLights.clear();
    for (const char* name : {"LGR", "LGL", "LGF"}) {
        // Names without a light index give -1 and are left out of the set.
        int i = GraphicObject::lightIndexByName(name);
        if (i != -1) _specialLights.insert(i);
    }
}

const EffectRecord* EntityVisualSettings::dustEffect() const {
    return effectManagerPresent() ? dustEffectCalls.record(_dustEffect) : nullptr;
}

void EntityVisualSettings::startDustEffect() {
    if (!effectManagerPresent()) return;
    // An entity has at most one dust effect, so the old one goes before a new one is created. A
    // level other than 1, 2, 10 or 20 leaves the handle at 0.
    if (_dustEffect) destroyEffect(_dustEffect);
    _dustEffect = 0;
    auto create = dustEffectCalls.create;
    // The dust table's offsets are placements the effect classes resolve from the owner.
    switch (_dustLevel) {
        case 1: _dustEffect = create(_owner, 3, 0, -1.0f, -1.0f, 0, -1.0f); break;
        case 2: _dustEffect = create(_owner, 5, 0, -1.0f, -1.0f, 0, -1.0f); break;
        case 10: _dustEffect = create(_owner, 4, 0, 100.0f, 100.0f, 1.0f, 10.0f); break;
        case 20: _dustEffect = create(_owner, 8, 0.05f, 600.0f, 100.0f, 50.0f, 0); break;
        default: break;
    }
}

const int* EntityVisualSettings::partInfo(int index) const {
    // A negative index, one past the model count, or a missing intact model gives the empty
    // object's part info.
    if (index >= 0 && index < _mainModelCount && _models[0]) return _models[0]->partInfo();
    return emptyGraphicObject()->partInfo();
}

void EntityVisualSettings::show() {
    _visible = 1;
    // Showing an entity that already has its effect does not restart it, though listeners are
    // notified each time.
    if (!_dustEffect) startDustEffect();
    if (theSimGameEventHandler) {
        GameEventRecord record(kVisibilityEvent, _owner);
        record.value = 1;
        theSimGameEventHandler->notifyListeners(record);
    }
}

void EntityVisualSettings::hide() {
    _visible = 0;
    // Destroying the effect and clearing the handle lets the next show create one for the dust
    // level of that moment.
    if (_dustEffect) destroyEffect(_dustEffect);
    _dustEffect = 0;
    if (theSimGameEventHandler) {
        GameEventRecord record(kVisibilityEvent, _owner);
        record.value = 0;
        theSimGameEventHandler->notifyListeners(record);
    }
}

// The pointer goes into a vector, so it is invalid as soon as an entry is added or erased.
EntityVisualSettings::LightEntry* EntityVisualSettings::findLight(int light) {
    for (LightEntry& e : _lights)
        if (e.light == light) return &e;
    return nullptr;
}

const EntityVisualSettings::LightEntry* EntityVisualSettings::findLight(int light) const {
    for (const LightEntry& e : _lights)
        if (e.light == light) return &e;
    return nullptr;
}

void EntityVisualSettings::toggleLight(int light) {
    // Leaves the timer alone and notifies nobody, so a running blink continues. A light not in the
    // list is ignored.
    if (LightEntry* e = findLight(light)) e->on = e->on ? 0 : 1;
}

void EntityVisualSettings::setLightTimer(int light, int64_t timer) {
    if (LightEntry* e = findLight(light)) e->timer = timer;
}

void EntityVisualSettings::setLight(int light, bool on) {
    LightEntry* e = findLight(light);
    if (on) {
        if (e)
            e->on = 1;
        else
            _lights.push_back(LightEntry{light, kNoTimer, 1});
    } else {
        if (e) {
            // Switching off must also stop the blink, or its next event could light the lamp
            // again. Switching on leaves an existing timer running.
            cancelTimer(*e);
            e->on = 0;
        } else {
            _lights.push_back(LightEntry{light, kNoTimer, 0});
        }
    }
    raiseLightEvent(light, on ? 1 : 0, 0);
}

void EntityVisualSettings::setAllLights(bool on) {
    // Timers are cancelled before the erase, since the handles vanish with their entries. Special
    // lights lose their timers too but keep their entries.
    for (LightEntry& e : _lights) cancelTimer(e);
    _lights.erase(std::remove_if(_lights.begin(), _lights.end(),
                                 [this](const LightEntry& e) { return !_specialLights.count(e.light); }),
                  _lights.end());
    if (_models[0])
        for (int light : _models[0]->declaredLights())
            if (!_specialLights.count(light)) setLight(light, on);
    _lightsOn = on ? 1 : 0;
}

void EntityVisualSettings::lightsOn() {
    setAllLights(true);
    // The numbers are copied first because setLightState can add entries, which would invalidate
    // an iterator over the list.
    std::vector<int> numbers;
    for (const LightEntry& e : _lights) numbers.push_back(e.light);
    for (int light : numbers) setLightState(light, false);
    _lightsOn = 1;
}

void EntityVisualSettings::setLightState(int light, bool forced) {
    // Special lights respond only to a forced call, so lightsOn passes them by.
    if (!forced && _specialLights.count(light)) return;
    if (forced) _lightsOn = 1;
    LightRecord desc = _models[0] ? _models[0]->lightDescription(light) : LightRecord();
    // Guarantees an entry, so the pointer fetched next is not null. setLight also sends its own
    // event, ahead of the one at the end.
    if (!findLight(light)) setLight(light, true);
    LightEntry* e = findLight(light);
    if (desc.isInitiallyOn() || forced) {
        e->on = 1;
        if (desc.isBlinking()) {
            int64_t timer = startBlink(light, desc.onTime(), desc.offTime());
            // startBlink may have grown the list: find the entry again.
            if ((e = findLight(light))) e->timer = timer;
        }
        if (desc.rotates() && _owner && _owner->articulation())
            _owner->articulation()->startLightRotation(light, desc.rotatesAboutYaw(), desc.rotationRate);
    } else {
        e->on = 0;
    }
    raiseLightEvent(light, forced ? 1 : 0, 1);
}

// Lights the lamp at once and returns the blink's timer. When the simulation is not running or the
// event is refused, the result is kNoTimer and the lamp simply stays lit.
int64_t EntityVisualSettings::startBlink(int light, float onTime, float offTime) {
    LightEntry* e = findLight(light);
    if (!e) {
        _lights.push_back(LightEntry{light, kNoTimer, 1});
        e = &_lights.back();
    }
    // One blink timer per light: a new blink replaces the old one.
    cancelTimer(*e);
    e->on = 1;
    if (!simulationRunning()) return kNoTimer;
    double now = simNow();
    EntityRef ref(_owner);
    uint32_t id;
    // Equal times, or no off time, need just one interval: 0.5 and 0.5 schedule a LightBlinkEvent
    // with 0.5. Times of 0.5 and 1.5 need alternating waits, so a LightBlinkPhaseEvent is set for
    // now + 0.5 and carries both.
    if (onTime == offTime || offTime == 0.0f) {
        auto* ev = new LightBlinkEvent(ref, light);
        id = theSimGameEventHandler->scheduleEvent(ev, now, onTime);
        // An id of 0 means the event was not accepted, so it still belongs to this method and is
        // deleted here.
        if (id == 0) delete ev;
    } else {
        auto* ev = new LightBlinkPhaseEvent(ref, light, onTime, offTime);
        id = theSimGameEventHandler->scheduleEvent(ev, now + onTime, 0.0);
        if (id == 0) delete ev;
    }
    int64_t timer = id == 0 ? kNoTimer : static_cast<int64_t>(id);
    e->timer = timer;
    return timer;
}

int64_t EntityVisualSettings::startBlinkNotified(int light, float onTime, float offTime) {
    int64_t timer = startBlink(light, onTime, offTime);
    // Listeners are told even when no timer was started, so the record carries the times and not
    // the timer.
    if (theSimGameEventHandler) {
        LightEventRecord record(LightEventRecord::kBlinkStarted, _owner, light);
        record.onTime = onTime;
        record.offTime = offTime;
        theSimGameEventHandler->notifyListeners(record);
    }
    return timer;
}

std::set<int> EntityVisualSettings::litLights() const {
    std::set<int> lit;
    for (const LightEntry& e : _lights)
        if (e.on) lit.insert(e.light);
    return lit;
}

void EntityVisualSettings::switchLightsByDaylight() {
    // The fixed times stand unless worldSunsetSunrise overwrites them; both are in milliseconds
    // and become seconds below.
    int sunsetMs = kFixedSunsetMs, sunriseMs = kFixedSunriseMs;
    worldSunsetSunrise(sunsetMs, sunriseMs);
    double sunset = sunsetMs / 1000.0, sunrise = sunriseMs / 1000.0;
    double timeOfDay = theSimulationClock ? theSimulationClock->getCurrentTime() : 0.0;
    // fmod keeps the sign of its argument, so a negative time needs a day added: 90000 becomes
    // 3600, and -3600 becomes 82800.
    timeOfDay = std::fmod(timeOfDay, kDaySeconds);
    if (timeOfDay < 0.0) timeOfDay += kDaySeconds;
    // Night spans midnight, so either condition is enough. Both bounds count as night.
    bool night = timeOfDay >= sunset || timeOfDay <= sunrise;
    if (night)
        lightsOn();
    else
        setAllLights(false);

    // Switch again at the next bound: dusk by day, just past dawn by night.
    if (!theSimGameEventHandler) return;
    // Dropping the earlier switch keeps one pending however often this method is called.
    if (_flipEvent) theSimGameEventHandler->cancelEvent(_flipEvent);
    _flipEvent = 0;
    // With sunset at 72000 and sunrise at 21600: at 43200 the wait is 28800, at 18000 it is
    // 3600.001, and at 79200 it is 7200 to midnight plus 21600.001. The extra 0.001 is needed
    // because the instant of sunrise still counts as night.
    double delay;
    if (!night)
        delay = sunset - timeOfDay;
    else if (timeOfDay <= sunrise)
        delay = sunrise - timeOfDay + kPastBound;
    else
        delay = kDaySeconds - timeOfDay + sunrise + kPastBound;
    auto* ev = new FlipLightsEvent(EntityRef(_owner), sunset, sunrise);
    // The delay is measured on the day clock but added to simulation time, which is what the
    // scheduler uses.
    _flipEvent = theSimGameEventHandler->scheduleEvent(ev, simNow() + delay, 0.0);
    if (_flipEvent == 0) delete ev;
}

float EntityVisualSettings::modelScale() const { return _models[0] ? _models[0]->scale() : 1.0f; }

Vec3 EntityVisualSettings::flareOffset() const {
    float height = _models[0] ? _models[0]->height() : 0.0f;
    // Half the model's height plus the set distance, negated on the second axis: height 4 and
    // distance 1 give -3. Without a model only the distance counts.
    return Vec3(0.0f, -(height / 2.0f + s_missileFlareDistance), 0.0f);
}

Vec3 EntityVisualSettings::subPartPosition(int kind) const {
    const GraphicObject* g = _models[0];
    // A missing model, an absent node or a position with an infinite or NaN coordinate all give a
    // default Vec3, so bad model data does not reach the caller.
    if (!g || !g->nodeSlot(kind)) return Vec3();
    const ModelNodeRecord r = g->findNodeRecord(kind);
    for (float v : r.position)
        if (!std::isfinite(v)) return Vec3();
    return Vec3(r.position[0], r.position[1], r.position[2]);
}

int EntityVisualSettings::cockpitValue() const {
    // Zero also stands for an entity without a cockpit.
    return (_owner && _owner->cockpit()) ? entityComponents.cockpit.viewActive(*_owner->cockpit()) : 0;
}
