/*
 * Holds small pieces of cockpit state and copies them to the shared display data. Setters change a
 * value and raise the status to Changed; the next update publishes and lowers it to Updated, so an
 * unchanged state is not sent again. Lights and switches also keep handles of timed events that
 * call back into them. The label list is rebuilt from the object index at each publishing, and the
 * seeker joins a radar mode's contact list to the same status scheme, but shows it only in the
 * player's cockpit.
 */
#include "MCockpit/CockpitIndicators.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/BoundingVolume.h"
#include "camera/CameraManager.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "MStatus/MStatus.h"
#include "MMotion/MMotion.h"
#include "MCockpit/Sms.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/EntityRegistry.h"
#include "platform/crt.h"

// --- MalfunctionFlags -------------------------------------------------------------------------

void MalfunctionFlags::set(int kind) {
    // Kinds run from 0 to 38 and others are ignored. The 0 that pickRandom returns means no
    // malfunction, yet it is a valid index here, so the caller must test for it.
    if (kind < 0 || kind >= kCount) return;
    _flags[size_t(kind)] = 1;
    _status = Changed;
}

void MalfunctionFlags::clear(int kind) {
    if (kind < 0 || kind >= kCount) return;
    _flags[size_t(kind)] = 0;
    _status = Changed;
}

void MalfunctionFlags::reset() {
    _flags.fill(0);
    _status = Ready;
}

bool MalfunctionFlags::update() {
    if (_status == Changed && cockpitSharedData) {
        cockpitSharedData->setMalfunctions(_flags.data());
        // Kind 22 goes out a second time as a word of its own, besides its place in the array.
        cockpitSharedData->setMalfunctionWord(_flags[22]);
    }
    _status = Updated;
    return true;
}

// Draws up to ten times from a range chosen by severity: below 0.33 it is 0 to 11, at 0.33 itself
// or from 0.66 up it is 30 to 38, and between them 11 to 30. The last two attempts ignore the
// severity and draw from 0 to 37.
int MalfunctionFlags::pickRandom(float s) {
    // Written as a negation so that a NaN severity gives 0 as well.
    if (!(s > 0.0f)) return 0;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        int k;
        if (attempt >= 9)
            k = simRandom() % 38;
        else if (s < 0.33f)
            k = simRandom() % 12;
        else if (s == 0.33f || s >= 0.66f)
            k = simRandom() % 9 + 30;
        else
            k = simRandom() % 20 + 11;
        if (k == 2 || k == 3) _latch = 1;
        // A kind already set or refused moves to a neighbour, up or down at random, and on in that
        // direction until a free, allowed kind or the end at 1 or 37 stops it. Kind 30 is refused,
        // so it goes up to 31, or down past the equally refused 29 to 28, if those are free. Kinds
        // 1, 37 and 38 do not move.
        if (k >= 1 && k <= 38 && (isSet(k) || !isAllowed(k))) {
            const int d = (simRandom() & 1) ? 1 : -1;
            if (k >= 2 && k < 37) k += d;
            while (k > 1 && k < 37 && (!isAllowed(k) || isSet(k))) k += d;
        }
        _status = Changed;
        // Drawing 0, or ending on a kind already set, costs an attempt. An unset kind ends the
        // search at once, with 0 if the aircraft does not allow it.
        if (k != 0 && !isSet(k)) return isAllowed(k) ? k : 0;
    }
    return 0;
}

// Tells whether the aircraft can have the kind, not whether its flag is already set; pickRandom
// tests that separately. Without a formations manager, an entity or a descriptor it refuses all
// kinds.
bool MalfunctionFlags::isAllowed(int kind) const {
    if (!theFormationsManager || !_owner || !_owner->entity() || !_owner->entity()->descriptor()) return false;
    if (kind == 29 || kind == 30) return false;
    if (!_owner->twinEngine() && isRightEngineKind(kind)) return false;
    if (kind == 1 && !_owner->getSms()->hasEcm()) return false;
    const Formation* flight = theFormationsManager->getFormationOf(_owner->entity());
    int members = 0;
    // Without a formation the count stays 0, and the kinds listed in the switch below are then
    // refused, as they are with more than seven members.
    if (flight)
        for (int i = 0; i < Formation::kSlotCount; ++i) members += flight->getMemberId(i).isNull() ? 0 : 1;
    if (members < 1 || members > 7) {
        switch (kind) {
        case 2: case 3: case 8: case 10: case 11: case 18: case 19: case 20: case 21: case 22:
        case 24: case 25: case 26: case 27:
            return false;
        default: break;
        }
    }
    const int32_t type = _owner->entity()->descriptor()->getTypeCode();
    if ((type == 212 || type == 213 || type == 215 || type == 217) && kind >= 14 && kind <= 16) return false;
    if (kind == 23 && type != 215 && type != 216) return false;
    if (kind == 3) return false;
    // Kinds 13, 15 and 36 are those isRightEngineKind names besides 3; kind 2 is ruled out while
    // one of them is set.
    if (kind == 2 && (_latch || isSet(15) || isSet(36) || isSet(13))) return false;
    return true;
}

// --- WarningLights ----------------------------------------------------------------------------

WarningLights::~WarningLights() {
    // A pending event holds a raw pointer to this object, so it must be cancelled before the
    // object goes away.
    for (uint32_t& h : _handles) cancelCockpitEvent(h);
}

void WarningLights::turnOn(int index, double duration) {
    if (index < 0 || index >= kCount) return;
    _lights[size_t(index)] = 1;
    _status = Changed;
    // A duration of 0 or more puts the turn-off on the cockpit clock and keeps its handle for
    // turnOff to cancel. A negative one, the default, schedules nothing.
    if (duration >= 0.0)
        _handles[size_t(index)] = scheduleCockpitEvent(new IndicatorTurnOffEvent(this, index), cockpitNow() + duration, 0.0);
}

void WarningLights::turnOff(int index) {
    if (index < 0 || index >= kCount) return;
    // Cancelling keeps an old timer from putting out a light that is turned on again later.
    cancelCockpitEvent(_handles[size_t(index)]);
    _lights[size_t(index)] = 0;
    _status = Changed;
}

void WarningLights::reset() {
    _lights.fill(0);
    _status = Ready;
}

bool WarningLights::update() {
    if (_status == Changed && cockpitSharedData) cockpitSharedData->setWarningLights(_lights.data());
    _status = Updated;
    return true;
}

// --- SwitchStates -----------------------------------------------------------------------------

SwitchStates::~SwitchStates() {
    // As with the lights, the timed steps point back at this object.
    for (uint32_t& h : _handles) cancelCockpitEvent(h);
}

// Moves one position, then decides what follows: an end position drops the pending event, and in
// the middle a positive period schedules the next step. Switching on from 0 with a period of 2 s
// gives 1 now and the next step 2 s later.
void SwitchStates::step(int index, double period, int direction) {
    if (index < 0 || index >= kCount) return;
    int32_t& s = _states[size_t(index)];
    // A switch has three positions: overlapping moves (a relayed state arriving while a timed
    // move is under way) must not carry it past either end.
    s = std::clamp(s + (direction == 1 ? 1 : -1), int32_t(Off), int32_t(On));
    _status = Changed;
    if (s == Off || s == On) {
        cancelCockpitEvent(_handles[size_t(index)]);
        return;
    }
    if (period > 0.0) {
        // One timed move at a time: a step still pending would move the switch again later.
        cancelCockpitEvent(_handles[size_t(index)]);
        _handles[size_t(index)] = scheduleCockpitEvent(new SpecialIndicatorNextStateEvent(this, index, period, direction),
                                                       cockpitNow() + period, 0.0);
    } else if (direction == 1) {
        // Without a period a switch-on does not rest in the middle: 0 became 1 above and becomes 2
        // here.
        ++s;
    } else if (index > 0) {
        --s;
    }
}

void SwitchStates::setState(int index, int32_t value) {
    if (index < 0 || index >= kCount) return;
    // The value is stored unclamped; the next step brings it back into 0 to 2, so 5 stepped
    // towards off becomes 2.
    _states[size_t(index)] = value;
    _status = Changed;
}

void SwitchStates::reset() {
    _states.fill(0);
    _status = Ready;
}

bool SwitchStates::update() {
    if (_status == Changed) {
        // Switch 0 cannot stay up while 1 and 2 are both off. The rule is applied only here,
        // before publishing, so state(0) may read otherwise until then.
        if (_states[1] == 0 && _states[2] == 0) _states[0] = 0;
        if (cockpitSharedData) cockpitSharedData->setSpecialIndicators(_states.data());
    }
    _status = Updated;
    return true;
}

// --- TargetLabels -----------------------------------------------------------------------------

void TargetLabels::insert(const CockpitDisplayData::Label& label) {
    int at = _count;
    if (_count == kCapacity) {
        // The list runs from far to near, so the last slot holds the nearest label, and that is
        // the one a farther arrival replaces.
        if (_labels[size_t(kCapacity - 1)].distance >= label.distance) return;
        at = kCapacity - 1;
    } else {
        ++_count;
    }
    // Walk back past the nearer labels: equal distances keep their arrival order.
    while (at > 0 && _labels[size_t(at - 1)].distance < label.distance) {
        _labels[size_t(at)] = _labels[size_t(at - 1)];
        --at;
    }
    // With 900, 500 and 300 held and another 500 arriving, 300 moves back one and the older 500
    // stops the walk, which gives 900, 500, the new 500, 300.
    _labels[size_t(at)] = label;
}

bool TargetLabels::update() {
    if (_status != Changed) return false;
    // Emptied before the checks, so that a missing aircraft or object index publishes no labels
    // instead of the previous ones.
    _count = 0;
    CEntity* own = _owner ? _owner->entity() : nullptr;
    if (own && own->motion() && own->descriptor() && theSimObjectIndex) {
        const SimTime now(cockpitNow());
        const Vec3 centre = own->motion()->getPosition(now);
        SphereRecord query;
        query.radius = kRadius;
        query.worldCentre = centre;
        struct Collect : SimObjectVisitor {
            explicit Collect(std::vector<CEntity*>& out) : found(out) {}
            void start() override { found.clear(); }
            void add(CEntity* e) override { found.push_back(e); }
            std::vector<CEntity*>& found;
        } visitor(_found);
        // The vector is a member so that its storage is reused between updates; it must be empty
        // before the search adds to it.
        visitor.start();
        theSimObjectIndex->forEachMatching(query, visitor);
        // The view direction of the first camera slot, from its placement's attitude.
        Vec3 view(0.0f, 1.0f, 0.0f);
        // Without a camera manager the view stays along +y, which is heading 0 and level; a
        // quarter turn of heading points along +x.
        if (theCameraManager) {
            Pose eye;
            theCameraManager->getCameraPlacement(eye, 0);
            const float pitch = eye.angles.pitch.value(), heading = eye.angles.yaw.value();
            view = Vec3(std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch));
        }
        for (CEntity* e : _found) {
            // The pointers are tested here because the lines below use them unchecked.
            if (e == own || !e->motion() || !e->descriptor() || !e->status() ||
                e->status()->lifeStatus() == MStatus::KILLED || !e->visualSettings() || !e->visualSettings()->isVisible())
                continue;
            const Vec3 at = e->motion()->getPosition(now);
            const Vec3 d = at - centre;
            CockpitDisplayData::Label label;
            label.distance = d.length();
            float depth = 0.0f;
            if (theCLTgenAPI) theCLTgenAPI->projectPoint(0, at.x, at.y, at.z, label.x, label.y, depth);
            label.friendly = isSameIdAndNotSuspended(own->descriptor()->side, e->descriptor()->side) ? 1 : 0;
            label.packedId = e->descriptor()->id.packed();
            // One minus the cosine of the angle off the view direction: 0 straight ahead, 1 at
            // right angles, 2 directly behind. At zero distance there is no direction, so 0 is
            // used and the division avoided.
            label.offAxis = label.distance > 0.0f
                                ? 1.0f - (view.x * d.x + view.y * d.y + view.z * d.z) / label.distance
                                : 0.0f;
            insert(label);
        }
    }
    if (cockpitSharedData) cockpitSharedData->setLabels(_labels.data(), _count);
    _status = Updated;
    return true;
}

// --- EmitterSeeker ----------------------------------------------------------------------------

namespace {
constexpr float kSeekerHalfAngle = 15.0f;
// The aircraft's heading and pitch when the seeker's picture was last published.
struct SeekerAngles {
    bool set = false;
    float heading = 0.0f, pitch = 0.0f;
};
// One set of angles shared by all seekers; update reaches it only for the player's cockpit.
SeekerAngles& seekerAngles() {
    static SeekerAngles angles;
    return angles;
}
// Brings an angle into the range above -pi up to pi, so that a difference across the wrap takes
// the short way: 6.0 becomes about -0.28. The fmod result keeps its sign, hence a correction at
// both ends.
float wrapToPi(float a) {
    constexpr float kTwoPi = 6.2831853f;
    a = std::fmod(a, kTwoPi);
    if (a > 3.14159265f) a -= kTwoPi;
    if (a <= -3.14159265f) a += kTwoPi;
    return a;
}
}  // namespace

EmitterSeeker::EmitterSeeker(int rangeSteps, int maxRangeNm) : RadarMode(nullptr, 15, false) {
    _rangeScales = rangeSteps;
    _rangeStep = rangeSteps;
    _maxRange = maxRangeNm;
    _beamCosine = beamCosineOf(kSeekerHalfAngle);
}

void EmitterSeeker::resetRememberedAngles() { seekerAngles() = SeekerAngles(); }

bool EmitterSeeker::acceptsTarget(CEntity* target) const {
    if (!target || !target->descriptor()) return false;
    const int32_t code = target->descriptor()->getTypeCode();
    return (code >= 342 && code <= 349) || code == 360 || code == 365;
}

void EmitterSeeker::bindEntity() {
    // Binds only while no entity is set, so the repeated calls from start, init and scanGround
    // keep the first one.
    if (!_entity && CockpitComponent::owner()) setEntity(CockpitComponent::owner()->entity());
}

void EmitterSeeker::stepRange(bool up) {
    if (_off) return;
    RadarMode::stepRange(up);
    // The listed contacts belong to the former range step, so a fresh search must follow the
    // change.
    scan();
    _status = Changed;
}

void EmitterSeeker::stepTarget(bool forward) {
    if (_off) return;
    RadarMode::stepTarget(forward);
    _status = Changed;
}

// Clears the display only; the contact list itself is left alone.
void EmitterSeeker::publishEmpty() {
    if (!cockpitSharedData) return;
    cockpitSharedData->setEmitterContacts(nullptr, 0);
    cockpitSharedData->setEmitterPicture(0, 0, scanWidth(), 1);
}

void EmitterSeeker::start() {
    bindEntity();
    if (_off) return;
    clearTrack();
    // Running lasts only until scanGround sets Changed, which makes the next update publish the
    // first picture.
    _status = Running;
    scanGround();
}

void EmitterSeeker::stop() {
    if (_status == Stopped) return;
    // While the seeker is off the list is left as it is; contactCount and currentContact answer as
    // if it were empty.
    if (!_off) clearContacts();
    publishEmpty();
    _status = Stopped;
}

void EmitterSeeker::init() {
    bindEntity();
    _air = 0;
    _status = Ready;
}

// Works in two parts: the attitude deltas go out on each call that passes the checks, the contacts
// only when the status is Changed. In between, the deltas tell how far the aircraft has turned
// since the last picture: a remembered heading of 1.0 and a present one of 1.1 give -0.1.
bool EmitterSeeker::update() {
    if (_off) return false;
    MCockpit* cockpit = CockpitComponent::owner();
    // Only the player's own display shows the seeker.
    if (!cockpit || !cockpit->isPlayerCockpit() || !cockpitSharedData) return false;
    CockpitDisplayData& d = *cockpitSharedData;
    const bool rounds = cockpit->getSms()->selectedWeaponCount() > 0;
    // The status is kept here, so a picture still due is published once a weapon with rounds is
    // selected.
    if (!rounds) {
        publishEmpty();
        return false;
    }
    float heading = 0.0f, pitch = 0.0f;
    if (_entity && _entity->motion()) {
        const Pose p = _entity->motion()->getLocation(SimTime(cockpitNow()));
        heading = p.angles.yaw.value(), pitch = p.angles.pitch.value();
    }
    SeekerAngles& remembered = seekerAngles();
    if (!remembered.set) remembered = {true, heading, pitch};
    d.setEmitterHeadingDelta(wrapToPi(remembered.heading - heading));
    d.setEmitterPitchDelta(wrapToPi(remembered.pitch - pitch));
    if (_status != Changed) return false;
    const RadarContact* contacts = nullptr;
    const int count = getContacts(&contacts);
    d.setEmitterContacts(contacts, count);
    d.setEmitterPicture(count, hasLock() ? 1 : 0, scanWidth(), 0);
    publishHarmPage(contacts, count);
    // The picture just sent fits the present attitude, so the deltas return to zero and this
    // attitude becomes the new reference.
    d.setEmitterHeadingDelta(0.0f);
    d.setEmitterPitchDelta(0.0f);
    remembered.heading = heading, remembered.pitch = pitch;
    CEntity* weapon = cockpit->getSms()->storesList().getCurrentStation();
    const char* name = weapon && weapon->descriptor() ? weapon->descriptor()->name() : nullptr;
    d.setShrikeFlag(name && plat::crt::stricmp(name, "AGM45") == 0 ? 1 : 0);
    _status = Updated;
    return true;
}

void EmitterSeeker::publishHarmPage(const RadarContact* contacts, int count) const {
    if (!cockpitSharedData) return;
    MfdFeed& m = cockpitSharedData->mfd();
    Vec3 own;
    if (_entity && _entity->motion()) own = _entity->motion()->getPosition(SimTime(cockpitNow()));
    // Round the aircraft, north up, the scan's range each way across the page.
    std::array<MfdFeed::HarmEmitter, MfdFeed::kHarmEmitters> list{};
    const int n = contacts ? std::clamp(count, 0, MfdFeed::kHarmEmitters) : 0;
    for (int i = 0; i < n; ++i) {
        const RadarContact& c = contacts[i];
        const CEntity* e = EntityRegistry::findById(c.entity);
        const int32_t code = e && e->descriptor() ? e->descriptor()->getTypeCode() : 0;
        // The current emitter is recognised by address, so the contacts must be the seeker's own
        // list; a copied array would flag none.
        list[size_t(i)] = MfdFeed::HarmEmitter{code, &c == _current ? 1 : 0, int32_t(c.packedId), c.position.x - own.x,
                                               c.position.y - own.y};
    }
    m.setHarm(list.data(), n);
    const float range = rangeStepDistance(rangeStep());
    m.mapOffsetX = m.mapOffsetY = 0.0f;
    // The scale covers the range on both sides of the aircraft, so a range of 10 gives 20.
    m.mapScale = range > 0.0f ? 2.0f * range : 1.0f;
    m.harmNoSource = n == 0 ? 1 : 0;
    m.harmInRange = _current && range > 0.0f && (_current->position - own).length() <= range ? 1 : 0;
}

bool EmitterSeeker::designate(uint32_t packedId) {
    if (_off) return false;
    // The picture is published again even when the id is not found.
    _status = Changed;
    return lockById(packedId, 0);
}

void EmitterSeeker::switchOn() {
    if (!_off || _failed) return;
    // The flag must be cleared first, because start returns early while it is set.
    _off = 0;
    start();
    scanGround();
}

void EmitterSeeker::switchOff() {
    if (_off || _failed) return;
    // Set before stop, which then leaves the contacts listed. The publishEmpty after it covers a
    // seeker already stopped, for which stop returns at once.
    _off = 1;
    stop();
    publishEmpty();
}

void EmitterSeeker::scanGround() {
    bindEntity();
    _air = 0;
    scan();
    _status = Changed;
}

