/*
 * Holds an aircraft's stores, lets the pilot or the AI select and release them, aims each one and
 * reports their weight and drag to the flight model. A request enters at requestRelease, may wait
 * for bay doors, and then reaches releaseStores directly or through a repeating ripple event, or
 * startGun with its own repeating event. releaseStores aims through prepareLaunch before it fires
 * the station. _releasing marks a release under way and blocks further requests and selections.
 * Pilot and AI (aiRequest not 0) keep separate ripple counts but share one ripple event.
 */
#include "MCockpit/Sms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/DesignationObject.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/TargetTracker.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponEntity.h"
#include "Weapons/WeaponMotionParams.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SoundId.h"
#include "SimUnit/PlayerInputDevice.h"
#include "camera/CameraManager.h"
#include "kernel/AngleDegrees.h"
#include "kernel/AxisRotation.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/Matrix4.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimObjectIndex.h"
#include "platform/log.h"
#include "visuals/ModelRegistry.h"

namespace {

constexpr const char* kEventsHeader = "GlobalSimIncludes/mcp.SmsEvents";
constexpr double kGunTick = 0.2;
constexpr float kGunAimDistance = 4635.0f;
constexpr int kGunEventType = 18;
constexpr float kEcmLoss = 0.6f;

float uniformDraw() { return float(simRandom()) / 32767.0f; }

// One flag for all Sms objects: requestRelease sets it, start and endRelease clear it, and
// BayDoorEvent reads it to see whether the pilot still wants the drop.
bool g_releaseButtonHeld = false;

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// A missing weapon or descriptor gives 0, so callers can compare subtypes without checking for
// null first.
int32_t subtypeOf(const CEntity* w) { return w && w->descriptor() ? w->descriptor()->typeCode : 0; }

bool isDead(const CEntity* e) { return e && e->status() && e->status()->lifeStatus() == MStatus::KILLED; }

// Takes ownership of the event in every case: with no handler, or when the handler returns no
// handle, the event is deleted and 0 comes back. The caller must not touch the event afterwards.
uint32_t schedule(SimEvent* e, double at, double interval) {
    if (!theSimGameEventHandler) {
        delete e;
        return 0;
    }
    const uint32_t h = theSimGameEventHandler->scheduleEvent(e, at, interval);
    if (!h) delete e;
    return h;
}

// The handle is zeroed through the reference, so a second cancel does nothing and tests such as
// the one on _rippleEvent read it as no event running.
void cancel(uint32_t& handle) {
    if (handle && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(handle);
    handle = 0;
}

// A body-frame point of the aircraft at a pose, in the world.
Vec3 bodyToWorld(const Pose& pose, const Vec3& p) {
    Matrix4 m;
    m.translateLocal(pose.position);
    // Yaw goes in negated: headings here run from +y towards +x, as the sine for x and cosine for
    // y in computeRipplePoints show. With a pose at the origin the result is a pure rotation,
    // which aimGunBullet uses to turn directions.
    m.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
    return transformPoint(p, m);
}

}  // namespace

// Every ripple tick: the next store of the selected weapon.
class HandleBombUsingEvent : public SimEvent {
public:
    HandleBombUsingEvent(Sms* sms, CEntity* target, int aiRequest) : _sms(sms), _target(target), _ai(aiRequest) {}
    int execute() override {
        // The weapon is looked up on each tick and not stored in the event, so a ripple follows
        // whatever store the selected station offers next.
        CEntity* w = _sms->storesList().getSelectedStation();
        // A tick that finds no weapon (the selection emptied meanwhile) releases nothing.
        if (!w || !w->descriptor()) return 1;
        _sms->releaseStores(w->descriptor()->typeCode, _target, _ai);
        return 1;
    }
    SimEvent* clone() const override { return new HandleBombUsingEvent(_sms, _target, _ai); }
    std::string describe() const override {
        return std::string("File: ") + kEventsHeader + " Class: HandleBombUsingEvent";
    }

private:
    Sms* _sms;
    CEntity* _target;
    int _ai;
};

// Every 0.2 s of a burst: the next bullet.
class HandleGunUsingEvent : public SimEvent {
public:
    HandleGunUsingEvent(Sms* sms, CEntity* target, int aiRequest) : _sms(sms), _target(target), _ai(aiRequest) {}
    int execute() override {
        // The result can be ignored because fireGunBurst itself cancels this event, through
        // stopGun, once the rounds or the AI's count run out.
        _sms->fireGunBurst(_target, _ai);
        return 1;
    }
    SimEvent* clone() const override { return new HandleGunUsingEvent(_sms, _target, _ai); }
    std::string describe() const override {
        return std::string("File: ") + kEventsHeader + " Class: HandleGunUsingEvent";
    }

private:
    Sms* _sms;
    CEntity* _target;
    int _ai;
};

// The weapon bay: polls the doors open, asks the release, holds a second and closes them.
class BayDoorEvent : public SimEvent {
public:
    BayDoorEvent(CEntity* aircraft, CEntity* target, uint8_t phase, int aiRequest)
        : _aircraft(aircraft), _target(target), _phase(phase), _ai(aiRequest) {}
    int execute() override {
        MCockpit* cockpit = _aircraft ? _aircraft->cockpit() : nullptr;
        if (!cockpit) return 1;
        // Phase 0 polls the doors and phase 1 closes them. Each step schedules a fresh event with
        // no repeat interval, so the chain ends after the closing command.
        if (_phase == 1) {
            GameEventPayload close;
            cockpit->handleCommand(GameEvent::CockpitCommand22, &close, 1);
            return 1;
        }
        float attitude[3] = {0, 0, 0};
        int shown = 1;
        Vec3 position;
        if (_aircraft->motion())
            _aircraft->motion()->callCurrentMotionRequest(SimTime(simNow()), 69, &shown, &position, attitude);
        Sms* sms = cockpit->getSms();
        // The door angle arrives in radians in the second element: 1.48 is 84.8 degrees and polls
        // again in 0.1 s, 1.50 is 85.9 degrees and releases.
        if (attitude[1] * 57.29578f > 85.0f) {
            // A pilot who let go of the button while the doors were opening gets no bombs, but the
            // doors are still closed a second later. The request passes false for the bay doors,
            // otherwise it could start another door cycle.
            const bool ripple = WeaponSubtype::isRippleWeapon(sms->selectedWeaponType());
            if (_ai != 0 || !ripple || Sms::releaseButtonHeld()) sms->requestRelease(_target, _ai, false);
            schedule(new BayDoorEvent(_aircraft, _target, 1, _ai), simNow() + 1.0, 0.0);
        } else {
            schedule(new BayDoorEvent(_aircraft, _target, 0, _ai), simNow() + 0.1, 0.0);
        }
        return 1;
    }
    SimEvent* clone() const override { return new BayDoorEvent(_aircraft, _target, _phase, _ai); }
    std::string describe() const override { return "File: MCockpit/Sms Class: BayDoorEvent"; }

private:
    CEntity* _aircraft;
    CEntity* _target;
    uint8_t _phase;
    int _ai;
};

// The ripple and gun events hold raw pointers to this object, so both must be cancelled before it
// goes. Passing false to stopGun keeps listeners from being told about the gun during destruction.
Sms::~Sms() {
    cancel(_rippleEvent);
    _rippleLeft = _aiRippleLeft = 0;
    _releasing = 0;
    stopGun(false);
}

bool Sms::releaseButtonHeld() { return g_releaseButtonHeld; }

CEntity* Sms::aircraft() const { return _owner ? _owner->entity() : nullptr; }

bool Sms::isPlayer() const {
    CEntity* a = aircraft();
    return a && a->descriptor() && a->descriptor()->id == playerEntityId;
}

// Changes just the text that is shown; the station record keeps its own spelling, and any other
// name passes through as it is.
std::string Sms::displayedName(const std::string& name) { return name == "NAPLAM" ? "BLU-27" : name; }

// --- Lifecycle ----------------------------------------------------------------------------------

void Sms::start() {
    if (_releasing) {
        endRelease();
        stopGun(false);
    }
    _hasTargetingPodEntity = false;
    setUnlimitedWeapons(GameplayOptions::instance().unlimitedWeapon());
    // Launches without a seeker lock stay allowed: the options record has no switch for it yet.
    _lockFreeLaunch = 1;
    g_releaseButtonHeld = false;
    _status = Running;
}

void Sms::stop() {
    if (_releasing || _gunFiring) {
        endRelease();
        stopGun(true);
    }
    setUnlimitedWeapons(false);
    _lockFreeLaunch = 0;
    _semiActiveMissiles.clear();
    _status = Stopped;
}

void Sms::init() {
    WeaponStation* gun = _stores.station(StoresList::kGun);
    if (gun) {
        const std::string name = gun->record().weaponName;
        const int type = aircraft() && aircraft()->descriptor() ? aircraft()->descriptor()->typeCode : 0;
        // Either name fragment or the aircraft type is enough. The flag decides which firing sound
        // gunSoundId returns.
        _fastGun = name.find("PGU28") != std::string::npos || name.find("M61") != std::string::npos || type == 217;
    }
    _ecmPresent = 0;
    _status = Ready;
}

void Sms::reset() {
    _unlimitedWeapons = 0;
    _ecmOn = _ecmFailed = _ecmPresent = 0;
    cancel(_rippleEvent);
    _releasing = 0;
    stopGun(false);
    _gunFailed = _weaponsFailed = 0;
    // These two must be cleared before reloadStores is called below, because it returns without
    // refilling while either is set.
    _tanksJettisoned = _bombsJettisoned = 0;
    _lockFreeLaunch = 1;
    _gunSound = -1;
    _rippleQuantity = 2, _rippleIntervalMs = 10, _rippleInterval = 0.3f;
    _rippleLeft = 0;
    _lastReleaseEnd = 0.0;
    reloadStores();
    _status = Ready;
}

double Sms::weaponTime() const {
    MCockpit* c = _owner;
    if (!c) return 0.0;
    // Only while the radar or the emitter seeker holds a target.
    const Radar& radar = c->radar();
    const bool radarTarget = (radar.currentMode() == RadarMode::kTws && radar.getLockedTarget()) || radar.hasLock();
    if (!radarTarget && !c->emitterSeeker().hasLock()) return 0.0;
    // Chaff and flares are never remembered as the last release; gun rounds and mines have no
    // time of their own either.
    CEntity* last = lastReleasedWeapon();
    if (!last || !last->descriptor()) return 0.0;
    if (subtypeOf(last) == WeaponSubtype::GunBullet || last->descriptor()->id.objectType == OT_MINE_WEAPON) return 0.0;
    const MWeapon* w = last->asWeapon();
    // Zero serves as the answer for no time to show, the same as in the earlier exits.
    return w ? w->timeToImpact() : 0.0;
}

bool Sms::update() {
    if (cockpitSharedData) {
        cockpitSharedData->setWeaponTime(weaponTime());
        CEntity* w = _stores.getSelectedStation();
        const std::string name = w && w->descriptor() && w->descriptor()->name() ? w->descriptor()->name() : "";
        const int32_t sub = subtypeOf(w);
        // A general weapons failure blocks every store, a gun failure blocks just the gun: with
        // _gunFailed set and a missile selected the page still reads ready.
        const bool ready = !_weaponsFailed && !(_gunFailed && sub == WeaponSubtype::GunBullet);
        cockpitSharedData->setStoresPage(displayedName(name), sub, _stores.selectedWeaponCount(), ready,
                                         _stores.countWeapons(kChaff), _stores.countWeapons(kFlare), _rippleQuantity,
                                         _rippleIntervalMs, _stores.currentStation() ? _stores.selected() : 0);
        // The stores page's entries: one per station, the weapon pylons 0 to 9 in the category
        // of their bezel place; gun, chaff and flares have their own read-outs.
        std::array<MfdFeed::StoresEntry, MfdFeed::kStoresEntries> entries{};
        for (int i = 0; i < MfdFeed::kStoresEntries; ++i) {
            WeaponStation* st = _stores.station(i);
            // A skipped station leaves its entry at the default values instead of closing the gap,
            // so the index of an entry is always its station number.
            if (!st || st->count() <= 0) continue;
            MfdFeed::StoresEntry& e = entries[size_t(i)];
            e.subtype = st->subtype(), e.count = st->count();
            e.category = i < 10 ? i : -1;
            MfdFeed::setName(e.name, displayedName(st->record().weaponName).c_str());
        }
        MfdFeed& m = cockpitSharedData->mfd();
        m.setStores(entries.data(), MfdFeed::kStoresEntries);
        m.selectedStore = _stores.selected();
        m.releaseQuantity = _rippleQuantity, m.releaseInterval = _rippleIntervalMs;
        if (WeaponStation* gun = _stores.station(StoresList::kGun)) m.gunRounds = gun->count();
    }
    // Ids that no longer resolve and missiles that were killed are dropped here on each update, so
    // the list cannot grow with missiles long gone.
    std::erase_if(_semiActiveMissiles, [](const EntityId& id) {
        const CEntity* e = EntityRegistry::findById(id);
        return !e || isDead(e);
    });
    _status = Updated;
    return true;
}

// --- Loading and weight -------------------------------------------------------------------------

void Sms::addStore(const StationRecord& record, int stationIndex) {
    // Stations outside 0..13 are ignored.
    if (stationIndex < 0 || stationIndex >= StoresList::kStations) return;
    if (record.subType == kExternalTank) _hasFuelTanks = 1;
    if (isPlayer()) setUnlimitedWeapons(GameplayOptions::instance().unlimitedWeapon());
    CEntity* a = aircraft();
    _stores.addStation(record, a && a->descriptor() ? a->descriptor()->id : nullEntityId, stationIndex);
    // Stations from kStationCount upwards get no weight record and therefore never count in
    // sumStoresLoad.
    if (stationIndex < kStationCount) {
        Station& s = _stations[size_t(stationIndex)];
        s.weight = record.weight;
        s.drag = record.drag;
        s.quantity = record.quantity;
        s.typeCode = record.subType;
        if (WeaponStation* w = _stores.station(stationIndex)) s.pylon = w->attachPoint();
    }
}

void Sms::sumStoresLoad() {
    // All sums start again from zero, so the method can run after any change without counting a
    // store twice.
    _storesWeight = _storesDrag = _tankWeight = _dragLeft = _dragRight = 0.0f;
    for (int i = 0; i < kStationCount; ++i) {
        // A pylon counts while it holds a weapon entity; what the entity is decides whether it
        // is a fuel tank, as for the loadout entries.
        WeaponStation* w = _stores.station(i);
        if (!w || !w->getWeaponEntity()) continue;
        const Station& s = _stations[size_t(i)];
        if (s.quantity <= 0) continue;
        // Two stores of 500 on station 2 add 1000 to the weight and their whole drag to the left
        // side. The same pair on station 4 adds half of its drag to each side.
        const float weight = s.weight * float(s.quantity);
        const float drag = s.drag * float(s.quantity);
        if (w->subtype() == kExternalTank) {
            _hasFuelTanks = 1;
            _tankWeight += weight;
        } else {
            _storesWeight += weight;
        }
        _storesDrag += drag;
        // The centre pylon loads both wings alike.
        if (i < 4) _dragLeft += drag;
        else if (i > 4) _dragRight += drag;
        else {
            _dragLeft += drag * 0.5f;
            _dragRight += drag * 0.5f;
        }
    }
    ++_computations;
}

void Sms::sendToMotion(int type, float value, double time) {
    CEntity* a = aircraft();
    // An aircraft without a motion takes no input, and the value is dropped silently.
    if (!a || !a->motion()) return;
    MotionInput in;
    in.type = type;
    in.value = value;
    in.time = time;
    a->motion()->handleMotionInput(in);
}

void Sms::computeStoresLoad() {
    // The sums must be fresh before anything is sent, since the messages below read the members it
    // fills.
    sumStoresLoad();
    constexpr float kKilogramsPerPound = 0.45359f;
    const double now = simNow();
    sendToMotion(19, _dragLeft, now);
    sendToMotion(18, _dragRight, now);
    // The flight model reads this one as a 32-bit integer.
    const int32_t storesKg = int32_t(std::lround(_storesWeight * kKilogramsPerPound));
    float bits;
    std::memcpy(&bits, &storesKg, sizeof bits);
    sendToMotion(21, bits, now);
    // The flight model keeps the fuel as its weight and burns it: an engine component that was
    // never given fuel starts the jet with dry tanks.
    sendToMotion(MotionInput::BaseWeight, _owner ? _owner->engine().getCachedLevel() : 0.0f, now);
    sendToMotion(MotionInput::StoresWeight, _tankWeight * kKilogramsPerPound, now);
}

const std::vector<StoreEntry>* Sms::storeEntries() {
    _storeEntries.clear();
    // The list is emptied first, so hidden stores yield an empty list, never a null pointer. The
    // result points to a member that the next call rebuilds, so a caller should not hold on to its
    // contents.
    if (theModelRegistry && !theModelRegistry->storesVisible()) return &_storeEntries;
    for (int i = 0; i < kStationCount; ++i) {
        WeaponStation* s = _stores.station(i);
        if (!s) continue;
        s->refreshPlacement();
        if (!s->storeModel()) continue;
        const auto& rack = s->rackPositions();
        for (int k = 0; k < s->count(); ++k) {
            // With more stores than rack positions the surplus shares the last one: with three
            // positions and five stores, k of 3 and 4 both use position 2. A station without rack
            // positions puts its stores at the attach point.
            const Vec3 p = rack.empty() ? s->attachPoint() : rack[size_t(std::min(k, int(rack.size()) - 1))];
            _storeEntries.push_back(StoreEntry{s->storeModel(), p});
        }
    }
    return &_storeEntries;
}

void Sms::showStores(bool on) {
    for (int i = 0; i < StoresList::kStations; ++i)
        if (WeaponStation* s = _stores.station(i)) s->setVisible(on);
}

// --- Selection ----------------------------------------------------------------------------------

void Sms::clampRipple(int& quantity, int& intervalMs, float& seconds) {
    quantity = std::clamp(quantity, 1, 14);
    intervalMs = std::clamp(intervalMs, 10, 200);
    // The seconds have a floor of their own: 10 ms would be 0.01 s and becomes 0.1 s, while 200 ms
    // stays 0.2 s. The millisecond figure itself is not raised, and prepareLaunch uses it again as
    // the spacing of the aim points.
    seconds = std::max(float(intervalMs) * 0.001f, 0.1f);
}

void Sms::setRipple(int quantity, int intervalMs) {
    clampRipple(quantity, intervalMs, _rippleInterval);
    _rippleQuantity = quantity;
    _rippleIntervalMs = intervalMs;
    _status = Changed;
}

int32_t Sms::selectedWeaponType() const { return subtypeOf(const_cast<StoresList&>(_stores).getSelectedStation()); }

int Sms::selectNextOfClass(int weaponClass, int quantity, int intervalMs) {
    // A ripple reads the current selection on each tick, so changing it in the middle of a release
    // would drop a different weapon.
    if (_releasing) return 0;
    clampRipple(quantity, intervalMs, _aiRippleInterval);
    // These settings belong to the AI and leave the pilot's ripple quantity and interval
    // untouched.
    _aiRippleQuantity = quantity, _aiRippleIntervalMs = intervalMs;
    _stores.selectNext(weaponClass, weaponClass == 0);
    return _stores.selectedWeaponCount() > 0;
}

bool Sms::selectWeaponCategory(int code, int quantity, int intervalMs) {
    if (_releasing) return false;
    clampRipple(quantity, intervalMs, _aiRippleInterval);
    _aiRippleQuantity = quantity, _aiRippleIntervalMs = intervalMs;
    // Tells whether any station still carries the subtype; the choices below use it to prefer one
    // subtype and fall back on another.
    auto loaded = [&](int32_t c) { return _stores.countWeapons(c, nullptr) > 0; };
    int32_t wanted = 0;
    int cls = 3;
    switch (code) {
        // 600 is taken while one is loaded, otherwise 610; the next case treats 570 and 580 in the
        // same way.
        case 350: wanted = loaded(600) ? 600 : 610, cls = 2; break;
        case 360: wanted = loaded(570) ? 570 : 580, cls = 2; break;
        case 365: wanted = 590; break;
        case 367: wanted = 640; break;
        case 368: wanted = 635; break;
        case 370: wanted = 565, cls = 0; break;
        case 380: {
            wanted = 560;
            // The order is the preference: with 500 and 520 both loaded, 500 wins. If none of the
            // four is loaded, 560 stays wanted.
            for (int32_t c : {655, 500, 510, 520})
                if (loaded(c)) {
                    wanted = c;
                    break;
                }
            break;
        }
        case 390: wanted = 650; break;
        default: return false;
    }
    // The gun has a fixed station, so it is selected directly and no search is needed.
    if (cls == 0) {
        _stores.selectStation(StoresList::kGun);
        return _stores.selectedWeaponCount() > 0;
    }
    // Steps through the class until the wanted subtype comes up with rounds left. Twelve steps
    // bound the search, and after a failure the selection stays where the last step left it.
    for (int i = 0; i < 12; ++i) {
        _stores.selectNext(cls, false);
        const int32_t s = selectedWeaponType();
        // The second subtype of a pair is accepted in place of the first: with 570 wanted, a 580
        // that comes up earlier ends the search.
        if ((s == wanted || (s == 580 && wanted == 570) || (s == 610 && wanted == 600)) &&
            _stores.selectedWeaponCount() > 0)
            return true;
    }
    return false;
}

void Sms::selectNextAirToAir() {
    if (_releasing || _gunFiring) return;
    _stores.selectNextAirToAir(true);
    _status = Changed;
}

void Sms::selectNextAirToGround() {
    if (_releasing || _gunFiring) return;
    _stores.selectNextAirToGround(true);
    _status = Changed;
}

void Sms::setUnlimitedWeapons(bool on) {
    if (on) {
        _stores.setUnlimited(true);
        _unlimitedWeapons = 1;
        // Switching on refills the stations at once, unless tanks or bombs have been jettisoned.
        reloadStores();
    } else {
        _unlimitedWeapons = 0;
    }
    _status = Changed;
}

void Sms::reloadStores() {
    // After a jettison nothing is refilled, otherwise the dropped tanks or bombs would be back on
    // their pylons. The flags last until reset.
    if (_tanksJettisoned || _bombsJettisoned) return;
    _stores.refill();
    _status = Changed;
}

bool Sms::hasEcm() const {
    // activateEcm sets this flag once it has found the equipment, which spares later calls the
    // walk over the stations.
    if (_ecmPresent) return true;
    for (int i = 0; i <= 10; ++i) {
        WeaponStation* s = _stores.station(i);
        if (s && s->record().subType == WeaponSubtype::EcmPod) return true;
    }
    const int type = aircraft() && aircraft()->descriptor() ? aircraft()->descriptor()->typeCode : 0;
    // These aircraft types count as equipped without carrying a pod.
    return type == 100 || type == 140 || type == 215 || type == 216;
}

bool Sms::hasTargetingPod() const {
    const int type = aircraft() && aircraft()->descriptor() ? aircraft()->descriptor()->typeCode : 0;
    if (type == 100 || type == 214 || type == 215 || type == 217) return true;
    for (int i = 0; i <= 10; ++i) {
        WeaponStation* s = _stores.station(i);
        if (s && s->record().subType == WeaponSubtype::FlirPod) return true;
    }
    return false;
}

CEntity* Sms::getTargetingPod() {
    // Kept by id: a pod store can leave the world (jettisoned, destroyed) while it is cached.
    if (_hasTargetingPodEntity)
        if (CEntity* e = EntityRegistry::findById(_targetingPod)) return e;
    _hasTargetingPodEntity = false;
    if (!hasTargetingPod()) return nullptr;
    // The aircraft itself is the answer when its type counts as equipped and no station carries a
    // pod. A pod station, if there is one, replaces it below.
    CEntity* carrier = aircraft();
    for (int i = 0; i <= 10; ++i) {
        WeaponStation* s = _stores.station(i);
        if (!s || s->record().subType != WeaponSubtype::FlirPod) continue;
        // A pod station whose store has no entity yet answers nothing, and is asked again.
        carrier = s->getWeaponEntity();
        break;
    }
    // Just a carrier with a descriptor is cached, because the cache holds an id. Without one the
    // search runs again on the next call.
    if (carrier && carrier->descriptor()) _targetingPod = carrier->descriptor()->id, _hasTargetingPodEntity = true;
    return carrier;
}

bool Sms::activateEcm() {
    // A failed or absent system changes nothing, so _ecmOn can only be set by an aircraft that has
    // the equipment.
    if (_ecmFailed || !hasEcm()) return false;
    _ecmPresent = 1;
    // Each switch-on jams the radar missiles already launched at the aircraft once.
    for (const EntityId& id : closingMissiles()) {
        auto* missile = dynamic_cast<HomingWeapon*>(EntityRegistry::findById(id));
        if (!missile || missile->isDecoyed()) continue;
        const int32_t k = subtypeOf(missile);
        if (k != WeaponSubtype::RadarMissile && k != WeaponSubtype::SemiRadarMissile) continue;
        // About six in ten of the radar missiles lose their target. The draw comes first in the
        // test, so one random number is used up even for a missile that is not guiding.
        if (uniformDraw() < kEcmLoss && missile->guidanceActive()) missile->dropTarget();
    }
    // Other aircraft read this state when they aim at this one: missileLaunchQuality and
    // prepareLaunch both lower the quality of a shot at a jamming target.
    _ecmOn = 1;
    return true;
}

// A copy: a retargeted or jammed missile may leave the tracker's list while it is walked.
std::vector<EntityId> Sms::closingMissiles() const {
    std::vector<EntityId> ids;
    if (TargetTracker* tracker = _owner ? _owner->targetTracker() : nullptr)
        for (const TargetTracker::ClosingMissile& m : tracker->missileList()) ids.push_back(m.missile);
    return ids;
}

void Sms::dropMissileGuidance() {
    ++_guidanceDrops;
    // Ids that no longer resolve are passed over. The list is emptied afterwards, so a missile is
    // cut off once and not again at the next radar change.
    for (const EntityId& id : _semiActiveMissiles)
        if (auto* missile = dynamic_cast<HomingWeapon*>(EntityRegistry::findById(id)))
            if (missile->guidanceActive()) missile->dropTarget();
    _semiActiveMissiles.clear();
}

void Sms::disableGun() {
    stopGun(true);
    _gunFailed = 1;
    _status = Changed;
}

LaunchZone Sms::launchZone(const Pose& pose, const Vec3& velocity, CEntity* target) const {
    CEntity* w = const_cast<StoresList&>(_stores).getCurrentStation();
    // Without a weapon that has a current motion there is nothing to ask for limits, and the
    // default zone goes back.
    if (!w || !w->motion() || !w->motion()->currentMotion()) return LaunchZone{};
    const MotionLimits m = w->motion()->currentMotion()->launchEnvelope(pose, velocity, target);
    // The middle value is the mean of the two limits: 10000 and 2000 give 6000.
    return LaunchZone{m.maximum, 0.5f * (m.maximum + m.minimum), m.minimum};
}

// --- Release ------------------------------------------------------------------------------------

void Sms::fireSelectedWeapon(CEntity* target) {
    ++_fireRequests;
    _lastFireTarget = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
    // The AI enters here: the 1 lifts the display page condition placed on the pilot, and true
    // allows the bay doors to be opened first.
    requestRelease(target, 1, true);
}

// A result of 1 means that the request was taken up, which may be no more than doors starting to
// open or a ripple being scheduled. Whether a store really left is known in releaseStores.
int Sms::requestRelease(CEntity* target, int aiRequest, bool useBayDoors) {
    g_releaseButtonHeld = true;
    if (_weaponsFailed) return 0;
    const int page = _owner ? _owner->currentPage() : 0;
    // The pilot can release only from display pages 1 to 8, while the AI is not tied to a page.
    if (aiRequest == 0 && (page < 1 || page > 8)) return 0;
    if (_releasing || _stores.selectedWeaponCount() == 0) return 0;
    CEntity* weapon = _stores.getSelectedStation();
    if (!weapon) return 0;
    const int32_t c = subtypeOf(weapon);
    CEntity* a = aircraft();
    if (useBayDoors && c != 565 && c != 540 && c != 550 && a) {
        // Only a model with bay doors runs the door cycle: without them there is nothing to
        // open, and waiting for doors that never open would hold every release.
        const EntityVisualSettings* vs = a->visualSettings();
        const GraphicObject* g = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
        const bool hasDoors = g && (g->nodeSlot(69) || g->nodeSlot(70));
        if (hasDoors && _owner) {
            float attitude[3] = {0, 0, 0};
            int shown = 1;
            Vec3 at;
            if (a->motion()) a->motion()->callCurrentMotionRequest(SimTime(simNow()), 69, &shown, &at, attitude);
            // Doors at exactly zero are shut, so the opening command goes out and the release
            // waits. _releasing is still 0 on this path and must stay so, because BayDoorEvent
            // repeats the request later and would be refused otherwise.
            if (attitude[1] == 0.0f) {
                GameEventPayload open;
                open.word0 = 1;
                _owner->handleCommand(GameEvent::CockpitCommand22, &open, 1);
                schedule(new BayDoorEvent(a, target, 0, aiRequest), simNow() + 0.1, 0.0);
                return 1;
            }
        }
    }
    _releasing = 1;
    const double now = simNow();
    if (WeaponSubtype::isRippleWeapon(c)) {
        if (aiRequest == 0) {
            // The pilot's bombs need page 5 or 6. The flag set just above is taken back, or every
            // later request would be refused.
            if (page != 5 && page != 6) {
                _releasing = 0;
                return 0;
            }
            if (_rippleEvent) return 1;
            // Subtypes 650 and 655 go one at a time whatever quantity is set.
            _rippleLeft = (c == 650 || c == 655) ? 1 : _rippleQuantity;
            // The first tick is due at once and the event repeats until releaseStores has counted
            // _rippleLeft down. With a quantity of 3 and 0.1 s, stores are due at 0, 0.1 and 0.2
            // s. No target is passed, since the pilot's aim comes from the bombing page.
            _rippleEvent = schedule(new HandleBombUsingEvent(this, nullptr, 0), now, _rippleInterval);
            if (BombingPage* bombing = _owner ? _owner->currentBombingPage() : nullptr) bombing->onReleaseStart(now);
            return 1;
        }
        if (_rippleEvent) return 1;
        _aiRippleLeft = _aiRippleQuantity;
        // Unlike the pilot's ripple, this one carries the target, because aiBombPoint leads it
        // afresh for the first store of the stick.
        _rippleEvent = schedule(new HandleBombUsingEvent(this, target, aiRequest), now, _aiRippleInterval);
        return 1;
    }
    if (c == kChaff || c == kFlare) return releaseStores(c, target, aiRequest);
    if (c == WeaponSubtype::GunBullet) return startGun(target, aiRequest);
    if (c == 570 || c == 580 || c == 590 || c == 600 || c == 610 || c == 635 || c == 640) {
        if (aiRequest == 0 && playerInputDevice()) playerInputDevice()->StartMissileForce();
        releaseStores(c, target, aiRequest);
        return 1;
    }
    // Other subtypes release nothing: the request is answered, but no release stays under way
    // (left set, an AI aircraft could never select again).
    _releasing = 0;
    return 1;
}

// Takes a position in aircraft axes. The store starts at that point in the world with the
// aircraft's own attitude, and the aircraft's velocity is written to the reference. Without a
// motion the aircraft counts as standing at the origin.
Pose Sms::launchPose(const Vec3& storePosition, double time, Vec3& velocity) const {
    CEntity* a = aircraft();
    const Pose own = a && a->motion() ? a->motion()->getLocation(SimTime(time)) : Pose();
    velocity = a && a->motion() ? a->motion()->getVelocity(SimTime(time)) : Vec3();
    return Pose(bodyToWorld(own, storePosition), own.angles);
}

// Releases one store and returns 1 only if one was fired. It finds the store, aims it, lets the
// pilot's hold delay it, counts the ripple down and then fires. A ripple event calls it once per
// tick, so everything here has to work for a first, a middle and a last store.
int Sms::releaseStores(int32_t c, CEntity* target, int aiRequest) {
    const double now = simNow();
    if (c == kChaff) ++_chaffReleases;
    if (c == kFlare) ++_flareReleases;
    CEntity* weapon = nullptr;
    int stationIndex = -1;
    if (c == kChaff || c == kFlare) {
        stationIndex = c == kChaff ? StoresList::kChaff : StoresList::kFlare;
        WeaponStation* s = _stores.station(stationIndex);
        if (!s) {
            _releasing = 0;
            return 0;
        }
        if (s->count() <= 0) return 0;
        weapon = s->getWeaponEntity();
    } else if (c == WeaponSubtype::Shell) {
        _releasing = 0;
        return 0;
    } else {
        // A ripple can ask for more than is loaded: with a quantity of 4 and two bombs the third
        // tick arrives here, cancels the event and frees _releasing.
        if (_stores.selectedWeaponCount() == 0 || _weaponsFailed) {
            if (WeaponSubtype::isRippleWeapon(c)) {
                if (aiRequest == 0 && _rippleEvent) pilotRippleEnded(false);
                cancel(_rippleEvent);
            }
            _releasing = 0;
            return 0;
        }
        weapon = _stores.getSelectedStation();
        stationIndex = _stores.selected();
    }
    if (!weapon) {
        _releasing = 0;
        return 0;
    }
    // During a ripple the flag stays set and the next tick tries again; a single release ends
    // here.
    if (isDead(weapon)) {
        if (!_rippleEvent) _releasing = 0;
        return 0;
    }
    prepareLaunch(weapon, target, aiRequest, now);
    // The return comes before the countdown, so a held bomb is not lost from the stick.
    // prepareLaunch has already run and runs again on the next tick, which keeps the aim fresh
    // while the first bomb waits.
    if (WeaponSubtype::isRippleWeapon(c) && aiRequest == 0 && pilotHoldsRelease(now)) return 0;
    if (c != kChaff && c != kFlare && weapon->descriptor()) _lastReleased = weapon->descriptor()->id;
    if (WeaponSubtype::isRippleWeapon(c)) {
        int& left = aiRequest == 0 ? _rippleLeft : _aiRippleLeft;
        // With a quantity of 2 the first tick leaves 1 and the event goes on; the second reaches
        // 0, cancels the event and clears _releasing. The last store is still fired below, after
        // the ripple has been closed.
        if (--left <= 0) {
            left = 0;
            cancel(_rippleEvent);
            _releasing = 0;
            if (aiRequest == 0) pilotRippleEnded(false);
        }
    } else {
        _releasing = 0;
    }
    // _releasing is still set only when more stores of a ripple are to follow, so a single store
    // or the last of a stick does not start this effect.
    if (_releasing && aiRequest == 0 && playerInputDevice()) playerInputDevice()->StartBombRelease();
    WeaponStation* s = _stores.station(stationIndex);
    s->refreshPlacement();
    Vec3 velocity;
    const Pose pose = launchPose(s->releasePosition(), now, velocity);
    s->fire(now, pose, velocity);
    // Chaff and flares leave from their own stations without being selected, so their index is
    // named; for the selected weapon -1 is passed.
    _stores.markReleased(stationIndex == StoresList::kChaff || stationIndex == StoresList::kFlare ? stationIndex : -1);
    afterRelease(stationIndex);
    if (isPlayer())
        plat::log::info("stores: %s released from station %d, %d left", weapon->descriptor()->name() ? weapon->descriptor()->name() : "?",
                        stationIndex + 1, s->count());
    _status = Changed;
    return 1;
}

void Sms::afterRelease(int station) {
    // The flight model's stores record follows the count.
    if (station >= 0 && station < kStationCount)
        if (WeaponStation* s = _stores.station(station)) _stations[size_t(station)].quantity = s->count();
}

WeaponAim Sms::defaultAim(CEntity* weapon, double time) const {
    WeaponAim aim;
    CEntity* a = aircraft();
    const Pose own = a && a->motion() ? a->motion()->getLocation(SimTime(time)) : Pose();
    // The weapon's aim offset from its motion parameters, in aircraft axes; a type whose record
    // sets none aims 1000 m ahead.
    const MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
    Vec3 offset = w ? w->fireEndVector() : Vec3();
    if (offset.equals(Vec3())) offset = Vec3(0.0f, 1000.0f, 0.0f);
    aim.pose.position = bodyToWorld(own, offset);
    return aim;
}

int Sms::missileLaunchQuality(WeaponAim& aim, int page, double time) const {
    CEntity* target = _owner ? _owner->lockedTargetEntity() : nullptr;
    // On failure aim is left untouched, so the caller can go on with the default it had.
    if (!target || !target->motion()) return 0;
    aim.target = target;
    aim.pose = Pose(target->motion()->getPosition(SimTime(time)), EulerAngles());
    float q = 1.0f;
    // On the radar missile page a jamming target spoils the lock.
    if (page == 2 && target->cockpit() && target->cockpit()->getSms()->ecmOn()) q -= uniformDraw();
    // A jammed lock gets 1 minus a random draw: 0.3 leaves 0.7, and 0.95 would leave 0.05 and is
    // raised to 0.1. Without jamming the quality is 1.
    aim.quality = std::max(q, 0.1f);
    return 1;
}

Pose Sms::computeRipplePoints(const Vec3& aimPoint, int left, int quantity, int spacing, double time) {
    quantity = std::clamp(quantity, 1, 21);
    // The line of points is laid once, for the first store, and later stores read it back, so the
    // stick stays straight on the ground even if the aim point moves during the ripple.
    if (left == quantity) {
        CEntity* a = aircraft();
        const Pose own = a && a->motion() ? a->motion()->getLocation(SimTime(time)) : Pose();
        const float h = AngleDegrees::fromRadians(own.angles.yaw.value()).toRadians().value();
        const Vec3 dir(std::sin(h), std::cos(h), 0.0f);
        const float s = float(spacing);
        // The stick is centred on the aim point. A quantity of 4 at a spacing of 50 starts 100
        // short, giving points at -100, -50, 0 and +50 along the heading; the third store, with
        // left at 2, takes index 2 and falls on the aim point.
        const float back = float(quantity / 2) * s;
        const Vec3 start(aimPoint.x - back * dir.x, aimPoint.y - back * dir.y, aimPoint.z);
        for (int i = 0; i < quantity; ++i) {
            Vec3 p(start.x + float(i) * s * dir.x, start.y + float(i) * s * dir.y, 0.0f);
            // Each point gets the terrain height below it, so a stick across a slope follows the
            // ground. Without terrain data the height is 0.
            p.z = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f;
            _ripplePoints[size_t(i)] = p;
        }
    }
    const int i = std::clamp(quantity - left, 0, 20);
    return Pose(_ripplePoints[size_t(i)], EulerAngles());
}

float Sms::levelFactor() const {
    const CEntity* a = aircraft();
    // Aircraft of side 1 get the full factor whatever the level, so the setting weakens just the
    // others. The factor scales decoy chances and the quality of the AI's shots at jamming
    // targets.
    if (a && a->descriptor() && a->descriptor()->side == 1) return 1.0f;
    switch (GameplayOptions::instance().getEnemyLevel()) {
    case 0: return 0.25f;
    case 1: return 0.45f;
    case 2: return 0.8f;
    default: return 1.0f;
    }
}

void Sms::decoyMissiles(CEntity* countermeasure, int32_t subtype, double time) {
    CEntity* a = aircraft();
    if (!a) return;
    const bool chaff = subtype == kChaff;
    const float f = levelFactor();
    const float g = a->motion() ? a->motion()->getParameter(0, SimTime(time)) : 0.0f;
    const auto draw = uniformDraw;
    for (const EntityId& id : closingMissiles()) {
        auto* missile = dynamic_cast<HomingWeapon*>(EntityRegistry::findById(id));
        if (!missile || missile->isDecoyed()) continue;
        const int32_t k = subtypeOf(missile);
        // Chaff works on one set of missile subtypes and flares on another; a missile outside the
        // set is skipped without ending the pass.
        const bool fooled = chaff ? (k == 600 || k == 610 || k == 630) : (k == 570 || k == 580 || k == 620);
        if (!fooled) continue;
        // The sign is dropped, so a missile on the left and one on the right at the same angle are
        // treated alike.
        const float aspect = std::fabs(AngleDegrees::fromRadians(_owner->relativeGeometryTo(missile)).value());
        const char* name = missile->descriptor() ? missile->descriptor()->name() : nullptr;
        bool decoyed;
        // With f at 0.45 and an angle of 130 degrees, the chance is 0.225 when g is above 3 and
        // 0.09 otherwise. Between 60 and 120 degrees the first test always succeeds.
        if (chaff) {
            // Chaff works best on a missile crossing the line of sight.
            if (aspect >= 120.0f)
                decoyed = draw() <= f * (g > 3.0f ? 0.5f : 0.2f);
            else if (aspect >= 60.0f)
                decoyed = true;
            else
                decoyed = draw() <= f * (g > 3.0f * f ? 0.4f : 0.1f);
            // This type needs a second draw: even in the band where chaff is certain to work,
            // about one in five is fooled.
            if (decoyed && name && std::strcmp(name, "AIM120") == 0) decoyed = draw() <= 0.2f;
        } else if (aspect <= 90.0f) {
            decoyed = draw() <= f * (g > 3.0f ? 0.5f : 0.33f);
            // The two chances multiply: with f at 1 and g above 3, 0.5 * 0.15 leaves about 0.075.
            if (decoyed && name && std::strcmp(name, "AIM9X") == 0) decoyed = draw() <= 0.15f;
        } else {
            decoyed = draw() <= f * (g > 3.0f ? 0.7f : 0.4f);
        }
        // The first missile that sees through the countermeasure ends the pass.
        if (!decoyed) break;
        // The fooled missile is given the chaff or flare itself as its new target.
        WeaponAim aim;
        aim.target = countermeasure;
        missile->setTarget(aim, time);
    }
}

Vec3 Sms::pilotBombPoint(double time) const {
    CEntity* a = aircraft();
    // The page is asked in order: its aim point while the release cue is up, then the impact point
    // it has already predicted, then a prediction made now with the page's own limits. Without a
    // bombing page the prediction uses no flight limit.
    if (const BombingPage* page = _owner ? _owner->currentBombingPage() : nullptr) {
        if (page->releaseCue() == 1) return page->aimPoint();
        // A page that has not predicted yet holds no point.
        if (!page->impactPoint().equals(Vec3())) return page->impactPoint();
        return a ? predictReleaseImpact(a, time, page->flightLimit(), page->weaponSpeed()) : Vec3();
    }
    return a ? predictImpactPoint(a, time, kNoFlightLimit, 0.0f) : Vec3();
}

Vec3 Sms::aiBombPoint(CEntity* target, double time) const {
    CEntity* a = aircraft();
    // Without a target to lead, the bomb is aimed where it would fall if dropped now.
    if (!target || !target->motion()) return a ? predictImpactPoint(a, time, kNoFlightLimit, 0.0f) : Vec3();
    const SimTime t(time);
    const Vec3 p = target->motion()->getPosition(t);
    const Vec3 v = target->motion()->getVelocity(t);
    if (v.length() <= 0.0f || !a || !a->motion()) return p;
    // Led over the bomb's flight, taken as the distance at the aircraft's own speed; the
    // motions keep no acceleration, so the lead is linear.
    const float d = (p - a->motion()->getPosition(t)).length();
    const float own = a->motion()->getVelocity(t).length();
    // At 2000 m and 200 m/s the flight is taken as 10 s, so a target moving at 15 m/s is led by
    // 150 m. An aircraft without speed uses 0.005 s per metre, the same as flying at 200 m/s,
    // which avoids a division by zero.
    const float flight = own > 0.0f ? d / own : d * 0.005f;
    return p + v * flight;
}

WeaponAim Sms::designatedAim(CEntity* weapon, double time) const {
    DesignationObject* d = _owner ? _owner->activeDesignation() : nullptr;
    if (!d) return defaultAim(weapon, time);
    const DesignationObject::Record r = d->designationRecord();
    WeaponAim aim;
    aim.pose = r.pose;
    aim.quality = r.weight;
    aim.target = r.entity.isNull() ? nullptr : EntityRegistry::findById(r.entity);
    // The designated entity may have moved since the record was made, so its present position
    // replaces the recorded one.
    if (aim.target && aim.target->motion()) aim.pose.position = aim.target->motion()->getPosition(SimTime(time));
    CEntity* a = aircraft();
    const Pose own = a && a->motion() ? a->motion()->getLocation(SimTime(time)) : Pose();
    if (!DesignationObject::withinSightLimits(own, aim.pose.position)) {
        // Out of the seeker's field: the missile flies its default line down to the ground.
        aim.target = nullptr;
        aim.pose = Pose(defaultAim(weapon, time).pose.position, EulerAngles());
        aim.pose.position.z = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(aim.pose.position.x, aim.pose.position.y) : 0.0f;
    }
    return aim;
}

Vec3 Sms::guidedBombPoint(int32_t subtype, double time) const {
    // The page's point is the fallback for every exit below: no stored target, no usable laser
    // spot, or a point that fails the final checks.
    const Vec3 page = pilotBombPoint(time);
    CEntity* a = aircraft();
    if (!a || !a->motion() || !_owner) return page;
    const SimTime t(time);
    const Pose own = a->motion()->getLocation(t);
    Vec3 q;
    if (subtype == WeaponSubtype::Jdam) {
        // The stored target the brain holds for the aircraft.
        CEntity* stored = a->brain() ? a->brain()->target() : nullptr;
        if (!stored || !stored->motion()) return page;
        q = stored->motion()->getPosition(t);
    } else {
        bool passed = false;
        if (_owner->laserSpotActive()) {
            const MCockpit::SpotRecord spot = _owner->laserSpot();
            CEntity* on = spot.entity.isNull() ? nullptr : EntityRegistry::findById(spot.entity);
            // A spot that rests on an entity follows the entity's present position; otherwise the
            // recorded spot position counts.
            q = on && on->motion() ? on->motion()->getPosition(t) : spot.pose.position;
            passed = DesignationObject::withinSightLimits(own, q);
        }
        // The flag is 0 while a usable spot exists and 1 otherwise. It is set on each call, before
        // the early return, so it also changes when the spot is lost.
        _owner->setGuidanceWeaponFlag(passed ? 0 : 1);
        if (!passed) return page;
    }
    // The spot must agree with the page's point (within 60 degrees seen from the aircraft)
    // and lie on the ground: a spot on a cloud or a far-off hill is not trusted.
    Vec3 toQ = q - own.position, toD = page - own.position;
    const float lq = toQ.length(), ld = toD.length();
    // A point at the aircraft's own position has no direction, and scaling it to unit length would
    // divide by zero.
    if (lq <= 0.0f || ld <= 0.0f) return page;
    toQ = toQ * (1.0f / lq);
    toD = toD * (1.0f / ld);
    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(q.x, q.y) : 0.0f;
    // The product of two unit vectors is the cosine of the angle between them: 1 when they agree,
    // 0.5 at 60 degrees. A smaller value therefore means a wider angle.
    if (toQ.dot(toD) < kReleaseCone || q.z - ground > kTerrainMargin) return page;
    return q;
}

// Starts from the default aim and lets the branch for the weapon's subtype replace what it knows
// better, so a subtype with no branch still gets a usable aim. The order matters: ripple weapons
// come first, and the missile branches for the pilot precede the shared one, which is left for the
// AI. The result is handed to the weapon at the end.
void Sms::prepareLaunch(CEntity* weapon, CEntity* target, int aiRequest, double time) {
    WeaponAim aim = defaultAim(weapon, time);
    const int32_t c = subtypeOf(weapon);
    // Subtypes 650 and 655 are ripple weapons too, but they are aimed at a single point below and
    // not spread along a line.
    if (WeaponSubtype::isRippleWeapon(c) && c != 650 && c != 655) {
        aim.pose = aiRequest == 0 ? computeRipplePoints(pilotBombPoint(time), _rippleLeft, _rippleQuantity, _rippleIntervalMs, time)
                                  : computeRipplePoints(aiBombPoint(target, time), _aiRippleLeft, _aiRippleQuantity,
                                                        _aiRippleIntervalMs, time);
    } else if (c == 650 || c == 655) {
        Vec3 point;
        if (aiRequest == 0)
            point = guidedBombPoint(c, time);
        else if (target && target->motion())
            point = target->motion()->getPosition(SimTime(time));
        else
            point = aiBombPoint(nullptr, time);
        aim.pose = Pose(point, EulerAngles());
        aim.target = nullptr;
    } else if (c == kChaff || c == kFlare) {
        // Chaff and flares keep the default aim; their effect lies in turning away missiles that
        // are already closing.
        decoyMissiles(weapon, c, time);
    } else if (WeaponSubtype::isAirToAirOrAntiRadarMissile(c) && aiRequest == 0) {
        const int page = _owner ? _owner->currentPage() : 0;
        // The lock is tried on a copy, so a page without a locked target leaves the default aim in
        // place and the missile can still be launched.
        WeaponAim locked = aim;
        if ((page == 1 || page == 2 || page == 8) && missileLaunchQuality(locked, page, time)) aim = locked;
        // A semi-active missile rides the radar's single-target track: the radar must hold it,
        // and a later change of mode or target drops the missile's guidance.
        if (c == WeaponSubtype::SemiRadarMissile && aim.target) {
            if (_owner) _owner->radar().setMode(2);
            const EntityId id = weapon->descriptor()->id;
            // The same weapon can be prepared more than once, so its id is added only if it is not
            // there yet.
            if (std::find(_semiActiveMissiles.begin(), _semiActiveMissiles.end(), id) == _semiActiveMissiles.end())
                _semiActiveMissiles.push_back(id);
        }
    } else if ((c == 635 || c == 640) && aiRequest == 0) {
        aim = designatedAim(weapon, time);
    } else if (WeaponSubtype::isAirToAirOrAntiRadarMissile(c) || c == 635 || c == 640) {
        if (target && target->motion()) {
            aim.target = target;
            aim.pose.position = target->motion()->getPosition(SimTime(time));
        }
        // A target jamming with its ECM spoils the brain's lock.
        MCockpit* jammer = target ? target->cockpit() : nullptr;
        if (WeaponSubtype::isAirToAirOrAntiRadarMissile(c) && jammer && jammer->getSms()->ecmOn()) {
            const float r = uniformDraw();
            // With a level factor of 0.8, a draw of 0.4 leaves 0.8 and a draw of 0.7 gives 0.8 *
            // 0.3 = 0.24. Anything below 0.1 is raised to 0.1.
            aim.quality = std::max(levelFactor() * (r > 0.5f ? 1.0f - r : 1.0f), 0.1f);
        }
    }
    if (MWeapon* w = weapon->asWeapon()) w->setTarget(aim, time);
    _status = Changed;
}

CEntity* Sms::lastReleasedWeapon() const { return _lastReleased.isNull() ? nullptr : EntityRegistry::findById(_lastReleased); }

bool Sms::pilotHoldsRelease(double time) const {
    // A true result makes releaseStores return without firing, with the ripple event still
    // running, so the question is put again on the next tick.
    if (!BombingPage::canRelease(aircraft(), time)) return true;
    // With the release cue up the first bomb waits for the computed moment; the ripple event
    // asks again on its next tick.
    const BombingPage* page = _owner ? _owner->currentBombingPage() : nullptr;
    return page && page->releaseCue() == 1 && _rippleLeft == _rippleQuantity && page->timeToGo() > kFirstBombLead;
}

void Sms::pilotRippleEnded(bool triggerLetGo) {
    // The argument tells the page why the ripple ended: true when endRelease stops it, false when
    // releaseStores ran to its count or out of stores. Away from a bombing page nothing is told.
    if (BombingPage* bombing = _owner ? _owner->currentBombingPage() : nullptr) bombing->onReleaseEnd(triggerLetGo);
}

void Sms::endRelease() {
    g_releaseButtonHeld = false;
    if (WeaponSubtype::isRippleWeapon(selectedWeaponType())) {
        pilotRippleEnded(true);
        cancel(_rippleEvent);
        _rippleLeft = _aiRippleLeft = 0;
    }
    // The time is recorded only if a release was still under way; the flag must be read before the
    // next line clears it.
    if (_releasing) _lastReleaseEnd = simNow();
    _releasing = 0;
    if (selectedWeaponType() == WeaponSubtype::GunBullet) stopGun(true);
    _status = Changed;
}

void Sms::jettisonFuelTanks() {
    if (_tanksJettisoned) return;
    // A refusal leaves _tanksJettisoned at 0, so the drop can be asked for again once a release is
    // possible.
    if (!BombingPage::canRelease(aircraft(), simNow())) return;
    const bool unlimited = _unlimitedWeapons != 0;
    // Unlimited stores are suspended for the drop so that the counts can go down, and switched on
    // again afterwards.
    if (unlimited) _stores.setUnlimited(false);
    const double now = simNow();
    for (int i = 0; i <= 10; ++i) {
        WeaponStation* s = _stores.station(i);
        if (!s || s->record().subType != kExternalTank || s->count() <= 0) continue;
        CEntity* w = s->getWeaponEntity();
        // Each tank gets the default aim before it leaves, so it does not keep an aim set earlier.
        if (w)
            if (MWeapon* mw = w->asWeapon()) mw->setTarget(defaultAim(w, now), now);
        Vec3 velocity;
        const Pose pose = launchPose(s->releasePosition(), now, velocity);
        s->fire(now, pose, velocity);
        _stores.markReleased(i);
        afterRelease(i);
    }
    // The tank stations of the weight record go too (a tank whose station did not load).
    for (Station& s : _stations)
        if (s.typeCode == kExternalTank) s.quantity = 0;
    if (unlimited) _stores.setUnlimited(true);
    sumStoresLoad();
    // Only the tanks' weight goes: the fuel sent again would bring back the fuel they held.
    sendToMotion(MotionInput::StoresWeight, 0.0f, 0.0);
    // Besides blocking a second drop, the flag stops reloadStores from putting the tanks back.
    _tanksJettisoned = 1;
    update();
}

void Sms::jettisonBombs() {
    if (_bombsJettisoned) return;
    if (!BombingPage::canRelease(aircraft(), simNow())) return;
    const bool unlimited = _unlimitedWeapons != 0;
    if (unlimited) _stores.setUnlimited(false);
    const double now = simNow();
    for (int i = 0; i <= 10; ++i) {
        WeaponStation* s = _stores.station(i);
        // Rockets count as ripple weapons for firing but are left on the aircraft here.
        if (!s || !WeaponSubtype::isRippleWeapon(s->record().subType) || s->record().subType == WeaponSubtype::Rocket)
            continue;
        // Empties the station store by store. The weapon and the release position are fetched anew
        // for each one, and the loop relies on the count going down with every pass.
        while (s->count() >= 1) {
            CEntity* w = s->getWeaponEntity();
            if (w)
                if (MWeapon* mw = w->asWeapon()) mw->setTarget(defaultAim(w, now), now);
            Vec3 velocity;
            const Pose pose = launchPose(s->releasePosition(), now, velocity);
            s->fire(now, pose, velocity);
            _stores.markReleased(i);
        }
        afterRelease(i);
    }
    if (unlimited) _stores.setUnlimited(true);
    _bombsJettisoned = 1;
    update();
}

// --- The gun ------------------------------------------------------------------------------------

uint32_t Sms::gunSoundId(bool fastGun, int aircraftType) {
    // The aircraft type matters only for a fast gun; any other gun has one sound.
    if (!fastGun) return SoundId(22, WeaponSubtype::GunBullet, 0);
    return aircraftType == 217 ? SoundId(46, 0, 0) : SoundId(17, WeaponSubtype::GunBullet, 0);
}

int Sms::startGun(CEntity* target, int aiRequest) {
    CEntity* a = aircraft();
    const int type = a && a->descriptor() ? a->descriptor()->typeCode : 0;
    WeaponStation* gun = _stores.station(StoresList::kGun);
    // Aircraft type 215 never fires a gun. A gun already firing is refused as well, so a second
    // request cannot start a second burst.
    if (type == 215 || _weaponsFailed || _gunFailed || _gunFiring || !gun || gun->count() <= 0) return 0;
    _gunFiring = 1;
    // For the AI the ripple quantity serves as the number of bullets in the burst.
    if (aiRequest) _aiRippleLeft = _aiRippleQuantity;
    // The first bullet goes at once and the event adds the others. An AI quantity of 3 fires at 0,
    // 0.2 and 0.4 s; the tick at 0.6 s finds the count at zero and stops the gun.
    if (!fireGunBurst(target, aiRequest)) return 0;
    if (!_gunEvent) {
        _gunEvent = schedule(new HandleGunUsingEvent(this, target, aiRequest), simNow() + kGunTick, kGunTick);
        if (theSimGameEventHandler && a) {
            GameEventRecord record(kGunEventType, a);
            record.value = 1;
            theSimGameEventHandler->notifyListeners(record);
        }
        // -1 means that no sound is playing, so a sound is never started over one that is still
        // held.
        if (_gunSound == -1 && a && a->engineSound()) _gunSound = a->engineSound()->play(gunSoundId(_fastGun != 0, type));
    }
    return 1;
}

int Sms::fireGunBurst(CEntity* target, int aiRequest) {
    const double now = simNow();
    if (aiRequest) {
        // The AI's burst ends here. _releasing is cleared as well, because no button release
        // follows to do it through endRelease.
        if (_aiRippleLeft == 0) {
            stopGun(true);
            _releasing = 0;
            return 0;
        }
        _aiRippleLeft = std::max(_aiRippleLeft - 1, 0);
    }
    WeaponStation* gun = _stores.station(StoresList::kGun);
    if (!gun || gun->count() <= 0) {
        // The gun is stopped before the player's force feedback, which would otherwise go on with
        // an empty gun.
        stopGun(true);
        stopGunFeedback(WeaponSubtype::GunBullet);
        return 0;
    }
    CEntity* bullet = gun->getWeaponEntity();
    if (!bullet || isDead(bullet)) return 0;
    aimGunBullet(bullet, target, aiRequest);
    Vec3 velocity;
    const Pose pose = launchPose(gun->attachPoint(), now, velocity);
    gun->fire(now, pose, velocity);
    // The gun counts its own rounds here, whereas releaseStores leaves that to markReleased.
    gun->consume();
    _status = Changed;
    return 1;
}

void Sms::aimGunBullet(CEntity* bullet, CEntity* target, int aiRequest) {
    const double now = simNow();
    CEntity* a = aircraft();
    const Pose own = a && a->motion() ? a->motion()->getLocation(SimTime(now)) : Pose();
    const Vec3 origin = own.position;
    // With the position at zero, transforming a unit vector yields a direction and not a point.
    const Pose attitude(Vec3(), own.angles);
    const Vec3 boresight = bodyToWorld(attitude, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 up = bodyToWorld(attitude, Vec3(0.0f, 0.0f, 1.0f));
    const float gunAngle = _owner ? _owner->gunAngle() : 0.0f;
    // The gun line: the boresight raised by the aircraft's gun angle.
    auto raised = [&](const Vec3& d) {
        // For level flight along +y with +z up, the axis is +x; turning about it lifts the nose
        // direction towards +z.
        Vec3 axis = d.cross(up);
        const float length = axis.length();
        // A direction parallel to up has no such axis and is returned unchanged, which avoids a
        // division by zero.
        if (!(length > 0.0f)) return d;
        axis = axis * (1.0f / length);
        Vec3 out;
        rotateAboutAxis(out, d, axis, AngleDegrees(gunAngle).toRadians().value());
        return out;
    };

    GunBulletAim aim;
    const WeaponMotionParams::Record& gunParams = WeaponMotionParams::lookup(WeaponSubtype::GunBullet, 0);
    const float muzzleSpeed = gunParams.limitVel, reach = gunParams.limitDist;
    Vec3 point;
    // The speed test guards the division of reach by speed: 3000 over 1000 would give a flight of
    // 3 s.
    if (aiRequest == 0 && _owner && _owner->currentPage() == 4 && muzzleSpeed > 0.0f) {
        // The air-to-ground gun page: where the stream meets its reach, gravity included.
        const Vec3 v = (a && a->motion() ? a->motion()->getVelocity(SimTime(now)) : Vec3()) + raised(boresight) * muzzleSpeed;
        point = ballisticPoint(double(reach / muzzleSpeed), origin, v);
    } else {
        Vec3 d = boresight;
        // The gun angle is added only for a pilot in the cockpit view. Other views and the AI aim
        // along the bare boresight.
        if (aiRequest == 0 && theCameraManager && theCameraManager->isCockpitView(0)) d = raised(d);
        point = origin + d * kGunAimDistance;
    }
    aim.aim.pose = Pose(point, EulerAngles());
    if (aiRequest == 0) {
        scanGunTargets(origin, point, now, aim);
    } else if (target && target->motion()) {
        const Vec3 t = target->motion()->getPosition(SimTime(now));
        // The squared lengths are compared with a factor of 2, so the AI's target may be up to
        // about 1.41 times the aim distance away: some 6555 m for the usual 4635 m. Farther
        // targets are not offered to the bullet.
        if ((t - origin).lengthSquared() < 2.0f * (point - origin).lengthSquared()) {
            aim.candidates[0] = target;
            aim.candidateCount = 1;
        }
    }
    if (MWeapon* w = bullet->asWeapon()) w->setTarget(aim, now);
}

namespace {
// The gun's filter: what a bullet may hit, nearest the scan centre first.
class GunCandidateVisitor : public SimObjectVisitor {
public:
    GunCandidateVisitor(std::vector<CEntity*>& list, const Vec3& centre, double time)
        : _list(list), _centre(centre), _time(time) {}
    void start() override { _list.clear(); }
    void add(CEntity* e) override {
        if (!e || !e->descriptor()) return;
        // These object types are left out of the list, as are types 17 to 27 below.
        switch (e->descriptor()->id.objectType) {
            case 0: case 4: case 7: case 12: case 14: case 30: case 31: return;
            default: break;
        }
        if (e->descriptor()->id.objectType >= 17 && e->descriptor()->id.objectType <= 27) return;
        // An entity without a status counts as alive and stays in the list.
        const int life = e->status() ? e->status()->lifeStatus() : MStatus::ALIVE;
        if (life == MStatus::DESTROYED || life == MStatus::KILLED) return;
        const float d = distanceSquared(e);
        // Inserting before the first farther entry keeps the list sorted at all times, and
        // entities at equal distance stay in order of arrival.
        auto at = std::find_if(_list.begin(), _list.end(), [&](CEntity* o) { return distanceSquared(o) > d; });
        _list.insert(at, e);
    }

private:
    float distanceSquared(CEntity* e) const {
        return e->motion() ? (e->motion()->getPosition(SimTime(_time)) - _centre).lengthSquared() : 0.0f;
    }
    std::vector<CEntity*>& _list;
    Vec3 _centre;
    double _time;
};
}  // namespace

void Sms::scanGunTargets(const Vec3& muzzle, const Vec3& aimPoint, double time, GunBulletAim& aim) {
    aim.candidateCount = 0;
    // Between scans the bullet leaves with no candidates, only its aim point. The count has to be
    // zeroed before this return, or old entries would be taken as valid.
    if (!_gunScanTimer.isDue(time)) return;
    _gunCandidates.clear();
    const float d2 = (muzzle - aimPoint).lengthSquared();
    // The search reaches ten times the aim distance around the muzzle: 46350 m for an aim distance
    // of 4635 m.
    _scanRadius = 10.0f * std::sqrt(d2);
    _scanCentre = muzzle;
    if (theSimObjectIndex) {
        SphereRecord query;
        query.radius = _scanRadius;
        query.localCentre = query.worldCentre = _scanCentre;
        GunCandidateVisitor visitor(_gunCandidates, _scanCentre, time);
        theSimObjectIndex->forEachMatching(query, visitor);
    }
    CEntity* own = aircraft();
    const EntityId ownId = own && own->descriptor() ? own->descriptor()->id : nullEntityId;
    CEntity* locked = nullptr;
    const Radar* radar = _owner ? &_owner->radar() : nullptr;
    if (radar && (radar->hasLock() || (radar->currentMode() == 5 && radar->getLockedTarget())))
        locked = _owner->lockedTargetEntity();
    if (locked && locked->motion() &&
        (muzzle - locked->motion()->getPosition(SimTime(time))).lengthSquared() < 4.0f * d2)
        aim.candidates[aim.candidateCount++] = locked;
    for (CEntity* e : _gunCandidates) {
        // The list is sorted by distance, so when the places run out it is the farthest entities
        // that are left over.
        if (aim.candidateCount >= GunBulletAim::kMaxCandidates) break;
        // The search sphere is centred on the aircraft, so it has to be taken out of its own
        // target list.
        if (!e->descriptor() || e->descriptor()->id == ownId) continue;
        // The locked target holds its place already.
        if (aim.candidateCount > 0 && e == aim.candidates[0] && e == locked) continue;
        aim.candidates[aim.candidateCount++] = e;
    }
    // Nothing reads the list between scans: no entity is kept across ticks.
    _gunCandidates.clear();
}

void Sms::stopGunFeedback(int32_t subtype) {
    if (subtype != WeaponSubtype::GunBullet || !isPlayer() || !playerInputDevice()) return;
    // isPlayer has already shown that the aircraft and its descriptor exist, so both are used here
    // unchecked.
    const int type = aircraft()->descriptor()->typeCode;
    if (type == 130 || type == 160 || type == 190)
        playerInputDevice()->StopDefaGun();
    else
        playerInputDevice()->StopVulcanGun();
}

void Sms::stopGun(bool notify) {
    CEntity* a = aircraft();
    // Listeners hear of the stop only if the repeating event was running. A further call finds no
    // handle and sends nothing, so stopGun may be called whether the gun fires or not.
    if (_gunEvent) {
        cancel(_gunEvent);
        if (notify && theSimGameEventHandler && a) {
            GameEventRecord record(kGunEventType, a);
            record.value = 0;
            theSimGameEventHandler->notifyListeners(record);
        }
    }
    // Whether the tick was ever scheduled or not, a sound that was started ends here.
    if (_gunSound != -1 && a && a->engineSound()) a->engineSound()->stop(_gunSound);
    _gunSound = -1;
    _gunFiring = 0;
}

bool StoresStation::isEmpty() const {
    if (!_sms || _sms->tanksDropped()) return true;
    // One tank with a quantity left is enough to make the answer false. The quantities are those
    // afterRelease updates from the stations.
    for (const Sms::Station& s : _sms->stations())
        if (s.typeCode == Sms::kExternalTank && s.quantity > 0) return false;
    return true;
}
