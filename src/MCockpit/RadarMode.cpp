/*
 * Turns entities from the spatial index into a short picture of radar contacts and keeps one of
 * them current. A scan takes the antenna pose, walks the index, filters candidates from cheap
 * tests to costly ones, sorts survivors into the list's back buffer and publishes it, then rebinds
 * the current contact and notifies targets gained or lost. The derived modes choose target types,
 * beam and locking, while single-target track skips the search and follows its own copy. The
 * current contact points into list buffers, so it must be rebound after each publish. The antenna
 * sweep and the handed-out pictures are process-wide.
 */
#include "MCockpit/RadarMode.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/Radar.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/BoundingVolume.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "radio/MissionSoundsManager.h"

namespace {
// This and kNmPerMetre are reciprocals (1854 * 0.0005393743 is about 1), so change them together.
constexpr float kMetresPerNm = 1854.0f;
constexpr float kNmPerMetre = 0.0005393743f;
constexpr float kPi = 3.14159265358979f;

// A candidate's tests take several dependent loads each from parts spread over the heap: asked
// for this many candidates ahead, they arrive while the ones before are tested.
constexpr size_t kPrefetchAhead = 4;

// Collects the entities of an index walk, in visiting order; the index holds each entity once,
// so no entity comes twice. The mode's acceptance is asked afterwards, over the whole list
// (see keepAccepted), where the entities ahead can be asked for before they are read.
class ModeVisitor : public SimObjectVisitor {
public:
    explicit ModeVisitor(std::vector<CEntity*>& found) : _found(found) {}
    void start() override { _found.clear(); }
    void add(CEntity* e) override {
        // Nulls are dropped here because keepAccepted dereferences each collected entity
        // unchecked.
        if (e) _found.push_back(e);
    }

private:
    // The caller's vector, not a copy: start() empties it but keeps its storage, so repeated walks
    // seldom allocate.
    std::vector<CEntity*>& _found;
};

// The visited entities with a descriptor that the mode accepts, in order, with the parts of each
// that the scan reads.
void keepAccepted(const RadarMode& mode, const std::vector<CEntity*>& visited, std::vector<RadarMode::Candidate>& found) {
    found.clear();
    const size_t n = visited.size();
    for (size_t i = 0; i < n; ++i) {
        // Two stages: the entity itself is asked for 8 places ahead and its descriptor 4 ahead,
        // since finding the descriptor already reads the entity.
        if (i + 2 * kPrefetchAhead < n) __builtin_prefetch(visited[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < n) __builtin_prefetch(visited[i + kPrefetchAhead]->descriptor());
        CEntity* e = visited[i];
        const EntityDescriptor* d = e->descriptor();
        if (!d || !mode.acceptsTarget(e)) continue;
        // Aggregate initialisation: the order must match the members of Candidate.
        found.push_back({e, e->status(), e->visualSettings(), e->motion(), d->id, d->side});
    }
}

int objectTypeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.objectType : 0; }

// Nearer means larger: 1000 m gives 0.1 and 2000 m gives 0.05. A distance of zero gets 1e8 instead
// of a division by zero.
float sortKeyOf(float distance) { return distance > 0.0f ? 100.0f / distance : 1e8f; }

bool shown(const EntityVisualSettings* vs) { return vs && vs->isVisible(); }

// No status, or dying or destroyed.
bool destroyed(const MStatus* s) {
    return !s || s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED;
}

// The sweep of the antenna, one for every mode.
struct Sweep {
    bool started = false;
    double start = 0.0;
    int forward = 1;
    float bar = 0.0f;
    // Sign and size of the bar change per pass; sweepAt flips the sign at either end.
    float barStep = 0.25f;
};
Sweep& sweep() {
    static Sweep s;
    return s;
}
}  // namespace

namespace radar {
bool isAircraftType(int t) {
    return t == OT_REZAV || t == OT_HELICOPTER || t == OT_AIRCRAFT || t == OT_CONTROLLED_AIRCRAFT;
}

bool isSurfaceType(int t) {
    switch (t) {
    case OT_ARMED_VEHICLE: case OT_VEHICLE: case OT_RADAR_SAM: case OT_IR_SAM: case OT_GUN_DISH:
    case OT_GROUND_RADAR: case OT_TGT_BUILDING: case OT_BOAT: case OT_ARMED_BOAT: case 29: case 30: return true;
    default: return false;
    }
}

// A null entity counts as destroyed, so a failed lookup can be passed straight in.
bool isDestroyed(const CEntity* e) { return !e || destroyed(e->status()); }

// Without the terrain API the ground is taken as height 0, which makes heights above ground equal
// to z.
float terrainHeightAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

bool lineOfSight(const Vec3& a, const Vec3& b) {
    // With no terrain loaded nothing can block the view.
    if (!theCLTgenAPI) return true;
    float hx = 0.0f, hy = 0.0f, hz = 0.0f;
    return theCLTgenAPI->intersectTerrain(a.x, a.y, a.z + 1.5f, b.x, b.y, b.z + 1.5f, &hx, &hy, &hz);
}
}  // namespace radar

// --- RadarMode --------------------------------------------------------------------------------

RadarMode::RadarMode(RadarContactList* list, int capacity, bool centred)
    : _list(list ? list : new RadarContactList(capacity)), _ownsList(list == nullptr), _centred(centred) {
    // Only a starting size: both vectors keep what they grow to, so later scans reuse the storage.
    _visited.reserve(64);
    _found.reserve(64);
}

RadarMode::~RadarMode() {
    if (_ownsList) delete _list;
}

float RadarMode::rangeStepDistance(int step) {
    // Each step doubles the one before. Steps outside 1 to 6 give 0, which would shrink a search
    // to nothing.
    static const float kSteps[] = {9259.372f, 18518.744f, 37037.49f, 74074.98f, 148149.95f, 296299.9f};
    return step >= 1 && step <= 6 ? kSteps[step - 1] : 0.0f;
}

float RadarMode::beamCosineOf(float degrees) {
    // Folds the angle into (-180, 180]: 270 becomes -90 and 360 becomes 0, so a full circle yields
    // cosine 1.
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return std::cos(d * kPi / 180.0f);
}

float RadarMode::scanWidth() const {
    // The clamp keeps acos from returning NaN on a rounding overshoot. A cosine of 0.5 gives 2 *
    // 60 degrees, about 2.09 radians.
    return 2.0f * std::acos(std::clamp(beamCosine(), -1.0f, 1.0f));
}

void RadarMode::resetSweep() { sweep() = Sweep{}; }

CEntity* RadarMode::currentEntity() const {
    // Looked up by id on each call rather than kept as a pointer, because the entity may vanish
    // between scans.
    return _current && !_current->entity.isNull() ? EntityRegistry::findById(_current->entity) : nullptr;
}

int RadarMode::getContacts(const RadarContact** contacts) const {
    static RadarContact picture[kPictureCapacity];
    // A creator may size a list beyond the picture: only the nearest 40 are handed out.
    const int n = std::min(_list->count(), kPictureCapacity);
    // Copied out so that the caller's records do not change when a later scan swaps the buffers. A
    // null argument still gets the count.
    for (int i = 0; i < n; ++i) picture[i] = _list->at(i);
    if (contacts) *contacts = picture;
    return n;
}

void RadarMode::updateAntenna() {
    // Without a motion the last pose stays in force.
    if (!_entity || !_entity->motion()) return;
    const Pose at = _entity->motion()->getLocation(SimTime(cockpitNow()));
    _own = at.position;
    _pitch = at.angles.pitch.value();
    _heading = at.angles.yaw.value();
    // Yaw 0 looks along +y with +x to the right; a yaw of 90 degrees looks along +x with -y to the
    // right.
    _right = Vec3(std::cos(_heading), -std::sin(_heading), 0.0f);
    _boresight = Vec3(std::sin(_heading), std::cos(_heading), 0.0f);
}

bool RadarMode::locate(CEntity* target, RadarContact& c) const {
    if (!target->motion()) return false;
    const Pose at = target->motion()->getLocation(SimTime(cockpitNow()));
    c.position = at.position;
    c.heading = at.angles.yaw.value();
    // Measured from _own, so updateAntenna must have run first in the same scan. On false the
    // record is untouched.
    c.distance = (at.position - _own).length();
    return true;
}

void RadarMode::scan() {
    if (!_entity || !_entity->descriptor()) return;
    updateAntenna();
    // A sphere of half the range step, pushed forward by the same half, touches the own position
    // and reaches one full step ahead: step 4 gives a radius of 37037.49 m. A centred mode keeps
    // the sphere around itself, so it reaches only half a step in each direction.
    const float half = rangeStepDistance(rangeStep()) * 0.5f;
    Vec3 centre = _own;
    if (!_centred) {
        centre = _own + _boresight * half;
        if (!_air) centre.z = _own.z + radar::terrainHeightAt(centre.x, centre.y);
    }
    ModeVisitor visitor(_visited);
    visitor.start();
    if (theSimObjectIndex) {
        SphereRecord query;
        query.radius = half;
        query.worldCentre = centre;
        theSimObjectIndex->forEachMatching(query, visitor);
    }
    keepAccepted(*this, _visited, _found);

    const float range = float(maxRange()) * kMetresPerNm;
    const int32_t ownSide = _entity->descriptor()->side;
    MCockpit* ownCockpit = _entity->cockpit();
    // Taken before the buffers swap; 0 stands for no current contact when the track is looked up
    // after publishing.
    const uint32_t currentId = _current ? _current->packedId : 0;
    CEntity* tracked = currentEntity();
    bool trackCollected = false;
    // Clears only the back buffer. _current points into the published one, so it stays readable
    // through the loop, and even after publish until the next scan begins.
    _list->beginScan();
    for (size_t i = 0; i < _found.size(); ++i) {
        if (i + kPrefetchAhead < _found.size()) {
            const Candidate& ahead = _found[i + kPrefetchAhead];
            __builtin_prefetch(ahead.status);
            __builtin_prefetch(ahead.visual);
            if (ahead.motion) ahead.motion->prefetchLocation();
        }
        const Candidate& f = _found[i];
        CEntity* e = f.entity;
        if (e == _entity) continue;
        // Noted before any test can reject the track, so that the block after the loop can still
        // bring it back.
        if (e == tracked) trackCollected = true;
        if (destroyed(f.status) || !shown(f.visual)) continue;
        RadarContact c;
        c.entity = f.id;
        c.packedId = c.entity.packed();
        // Records are built anew each scan; without this copy the lock would be lost and the
        // target told again that it was selected.
        if (_current && currentId == c.packedId) c.locked = _current->locked, c.selected = _current->selected;
        c.hostile = isOtherIdOrSuspended(ownSide, f.side) ? 1 : 0;
        if (!locate(e, c)) continue;
        if (range < c.distance) continue;  // beyond every detectability
        c.sortKey = sortKeyOf(c.distance);
        // One the full list would drop anyway needs none of the costly tests below.
        if (!_list->wouldKeep(c.sortKey)) continue;
        const float p = _air ? detectability(c, e) : 100.0f;
        // The percentage scales the maximum range: 80 nm is 148320 m, so a target at 50 percent
        // shows up to 74160 m.
        if (range * p / 100.0f < c.distance) continue;
        // The record is both input and output here. That works because isVisible reads only its
        // position and writes only the two angles.
        if (!isVisible(c, c.azimuth, c.elevation)) continue;
        c.aspect = ownCockpit ? ownCockpit->relativeGeometryTo(e) : 0.0f;
        insertContact(c);
    }
    // The track stays in the picture past the detection range and the capacity cut, but not
    // when the beam, the clutter or the terrain hides it.
    if (_current && tracked && trackCollected && tracked->status() &&
        tracked->status()->lifeStatus() != MStatus::KILLED && !_list->inBack(currentId)) {
        // Starts from the old record to carry its flags over, then refreshes place and angles. The
        // condition above excludes only KILLED, whereas the loop also rejects DESTROYED.
        RadarContact c = *_current;
        if (locate(tracked, c) && isVisible(c, c.azimuth, c.elevation) && isSelectable(c)) {
            c.sortKey = sortKeyOf(c.distance);
            insertContact(c);
        }
    }
    _list->publish();
    const int listed = currentId ? _list->indexOf(currentId) : -1;
    // The cursor follows the same target to its new index; firstCursor decides only when the track
    // is gone or never existed.
    _cursor = listed >= 0 ? listed : firstCursor();

    RadarContact* n = _cursor >= 0 ? &_list->at(_cursor) : nullptr;
    if (_current && n && n->packedId != currentId) {
        // The old target is told before _current moves on, since its id is read through _current.
        if (_current->selected) {
            _current->selected = 0;
            onContactDeselected(EntityRegistry::findById(_current->entity));
        }
        _current = n;
        n->selected = 1;
        onContactSelected(currentEntity());
    } else if (n) {
        // Same target, or none before: the pointer must still move to the record in the newly
        // published buffer.
        _current = n;
        if (!n->selected) {
            n->selected = 1;
            onContactSelected(currentEntity());
        }
    } else {
        if (_current) {
            // The record lives in the buffer the next scan fills: tell the target first.
            _current->selected = 0;
            onContactDeselected(EntityRegistry::findById(_current->entity));
        }
        _current = nullptr;
    }
}

bool RadarMode::isVisible(const RadarContact& c, float& azimuth, float& elevation) const {
    const Vec3& t = c.position;
    // Air modes lose targets less than 30 m above the ground in the clutter; surface modes skip
    // this test.
    if (_air && t.z - radar::terrainHeightAt(t.x, t.y) < kClutterHeight) return false;
    const Vec3 d = t - _own;
    const float length = d.length();
    // Closer than 1 m there is no usable direction, and the division by length below would be
    // unstable.
    if (length < 1.0f) return false;
    Vec3 h(d.x, d.y, 0.0f);
    const float hl = h.length();
    // Only the horizontal direction is held against the beam, so elevation never excludes a
    // target; one straight above or below counts as dead ahead. At yaw 0, a target 1000 m ahead
    // and 1000 m right gives 0.707, inside a 60 degree beam (0.5).
    const float cosine = hl > 0.0f ? (h.x * _boresight.x + h.y * _boresight.y) / hl : 1.0f;
    if (cosine < beamCosine()) return false;
    azimuth = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // acos gives no side, so the right vector supplies the sign: negative is left of the nose.
    if (hl > 0.0f && h.x * _right.x + h.y * _right.y < 0.0f) azimuth = -azimuth;
    elevation = std::asin(std::clamp(d.z / length, -1.0f, 1.0f)) - _pitch;
    // Both angles are already written by now, so a false result can leave them changed.
    return radar::lineOfSight(_own, t);
}

float RadarMode::detectability(const RadarContact& c) const { return detectability(c, EntityRegistry::findById(c.entity)); }

float RadarMode::detectability(const RadarContact& c, CEntity* e) const {
    if (!e || !e->descriptor()) return 100.0f;
    float p = float(e->descriptor()->kind);
    // The descriptor's kind serves as the base percentage; values outside (0, 100] mean no
    // reduction.
    if (p <= 0.0f || p > 100.0f) p = 100.0f;
    const float nm = c.distance * kNmPerMetre;
    // This early return skips every reduction below, jamming included.
    if (nm < 3.0f && objectTypeOf(e) == OT_CONTROLLED_AIRCRAFT) return 100.0f;
    // One point is lost per whole mile beyond 10: at 25.4 nm a base of 80 falls to 65.
    if (nm > 10.0f) p -= float(int(nm - 10.0f));
    if (p < 0.0f) return 0.0f;
    if (c.position.z < _own.z) p *= 0.7f;
    if (c.position.z - radar::terrainHeightAt(c.position.x, c.position.y) < 300.0f) p *= 0.8f;
    const int code = e->descriptor()->getTypeCode();
    const bool stealthy = code == 215 || code == 216;
    MCockpit* cockpit = e->cockpit();
    if (stealthy && cockpit) {
        p *= 0.5f;
        // Open bays and doors spoil the shape: each opened part counts once.
        const EntityVisualSettings* vs = e->visualSettings();
        const GraphicObject* model = vs ? vs->mainModel() : nullptr;
        // A missing model, node slot or motion counts as closed.
        const auto opened = [&](int part) {
            return model && model->nodeSlot(part) && e->motion() &&
                   e->motion()->getParameter(part, SimTime(cockpitNow())) > 0.0f;
        };
        if (opened(69) || opened(70)) p *= 0.8f;
        if (cockpit->warningLights().isOn(MCockpit::kGearDownLight)) p *= 0.7f;
        if (opened(67)) p *= 0.8f;
    }
    if (cockpit) {
        // A target whose own radar is in STT or a higher-numbered mode gives itself away: 12
        // percent becomes 120, capped at 100. Off or standby lowers it to 0.7 of the value.
        p *= cockpit->radarMode() >= kStt ? 10.0f : 0.7f;
        // The cap comes before the ECM factor; the other way round, a tenfold value would swallow
        // the jamming.
        p = std::min(p, 100.0f);
        if (cockpit->getSms()->ecmOn()) p *= 0.5f;
    }
    if (stealthy || !cockpit) return p;
    int stores = 0;
    for (int i = 0; i < Sms::kStationCount; ++i)
        if (const WeaponStation* s = cockpit->getSms()->storesList().station(i)) stores += s->count();
    // Each store adds 5 percent of the value: 50 with 6 stores gives 65. The result may pass 100,
    // but scan has already dropped everything beyond the maximum range.
    return p * (1.0f + 0.05f * float(stores));
}

void RadarMode::stepRange(bool up) {
    if (up) {
        if (_rangeStep < rangeScales()) ++_rangeStep;
    } else if (_rangeStep > 1) {
        --_rangeStep;
    }
}

void RadarMode::select(RadarContact* n) {
    // Another record of the same target only moves the pointer, with no notification. The argument
    // must not be null.
    if (_current != n && (!_current || _current->packedId != n->packedId)) {
        if (_current) {
            _current->selected = 0;
            onContactDeselected(EntityRegistry::findById(_current->entity));
        }
        n->selected = 1;
        _current = n;
        onContactSelected(currentEntity());
    }
    _current = n;
}

void RadarMode::stepTarget(bool forward) {
    const int n = _list->count();
    if (n < 2) return;
    if (_cursor < 0 || _cursor >= n || !_current) {
        // Takes the first selectable contact, or the last one if none is. Nobody is notified here;
        // the next scan does that when it finds the record not yet selected.
        int i = 0;
        while (i < n - 1 && !isSelectable(_list->at(i))) ++i;
        _cursor = i;
        _current = &_list->at(i);
        return;
    }
    const int start = _cursor;
    int i = start;
    do {
        // Wraps both ways: with 5 contacts, forward from 4 gives 0 and back from 0 gives 4. Adding
        // n - 1 keeps the operand from going negative.
        i = forward ? (i + 1) % n : (i + n - 1) % n;
    } while (i != start && !isSelectable(_list->at(i)));
    _cursor = i;
    select(&_list->at(i));
}

bool RadarMode::lockContact(RadarContact* contact, int32_t locked) {
    if (!contact || !isSelectable(*contact) || _list->count() == 0) return false;
    RadarContact* atCursor = _cursor >= 0 && _cursor < _list->count() ? &_list->at(_cursor) : nullptr;
    // Already locked on this target: succeeds without notifying it again.
    if (atCursor && atCursor->locked && atCursor->packedId == contact->packedId) return true;
    if (atCursor && atCursor->selected) {
        atCursor->locked = 0;
        atCursor->selected = 0;
        onContactDeselected(EntityRegistry::findById(atCursor->entity));
    }
    contact->locked = locked;
    contact->selected = 1;
    onContactSelected(EntityRegistry::findById(contact->entity));
    // Matched by address, so the cursor moves only for a record of the published list itself.
    for (int i = 0; i < _list->count(); ++i)
        if (&_list->at(i) == contact) _cursor = i;
    _current = contact;
    return true;
}

bool RadarMode::lockById(uint32_t packedId, int32_t locked) {
    const int i = _list->indexOf(packedId);
    return i >= 0 && lockContact(&_list->at(i), locked);
}

void RadarMode::onContactSelected(CEntity* target) {
    if (!target || !_entity) return;
    if (MCockpit* cockpit = target->cockpit()) {
        cockpit->onRadarLock(_entity, false);
    } else if (MBrain* brain = target->brain()) {
        // The mark that some radar holds this entity as its current contact.
        if (!brain->radarTarget()) brain->setRadarTarget(target);
    }
    // The wingman reports the contact when this radar flies in the player's flight.
    if (playerEntity && _entity->descriptor() && _entity->descriptor()->formation && target->descriptor() &&
        target->descriptor()->groundObject == 0 && _entity->descriptor()->formation->formation &&
        _entity->descriptor()->formation->sameFormation(playerEntity))
        MissionSoundsManager::instance().playPhraseTemplate(_entity, target);
}

void RadarMode::onContactDeselected(CEntity* target) {
    if (!target || !_entity) return;
    if (MCockpit* cockpit = target->cockpit()) {
        cockpit->onRadarLockLost(_entity, false);
    } else if (MBrain* brain = target->brain()) {
        // Removes only the mark set by onContactSelected, not a real target of the brain.
        if (brain->radarTarget() == target) brain->setRadarTarget(nullptr);
    }
}

// Not a pure query despite the const: reading the position can advance the shared sweep.
void RadarMode::sweepPosition(float& position, float& bar) const { sweepAt(cockpitNow(), sweepPeriod(), position, bar); }

void RadarMode::sweepAt(double t, float period, float& position, float& bar) {
    Sweep& s = sweep();
    if (!s.started) s.started = true, s.start = t;
    if (t < s.start) {
        s.start = t;
        s.forward = 1;
        s.bar = 0.0f;
        s.barStep = 0.25f;
        return;
    }
    const float f = period > 0.0f ? float((t - s.start) / period) : 0.0f;
    // With a period of 4 s, one second into a pass gives 0.25 going forward and 0.75 coming back.
    position = s.forward ? f : 1.0f - f;
    if (t > s.start + period) {
        // A finished pass moves one bar on and reverses direction: bars run 0, 0.25, 0.5, 0.75, 1
        // and back down.
        s.bar += s.barStep;
        s.start = t;
        s.forward = !s.forward;
        if ((s.bar >= 1.0f && s.barStep > 0.0f) || (s.bar <= 0.0f && s.barStep < 0.0f)) s.barStep = -s.barStep;
    }
    bar = s.bar;
}

void RadarMode::clearContacts() {
    // The target is told while its record still exists; clearing the list first would leave
    // _current pointing at a discarded record.
    if (_current && _current->selected) {
        _current->selected = 0;
        onContactDeselected(EntityRegistry::findById(_current->entity));
    }
    _current = nullptr;
    _cursor = -1;
    _list->clear();
}

void RadarMode::lockCurrent() {
    // Does nothing once locked, so modes can call it after every scan without repeating the
    // notification.
    if (_current && !_current->locked) {
        onContactSelected(currentEntity());
        _current->locked = 1;
    }
}

void RadarMode::unlockCurrent() {
    if (_current && _current->locked) {
        onContactDeselected(currentEntity());
        // Only the lock goes: the contact stays current and selected.
        _current->locked = 0;
    }
}

// --- Single-target track ----------------------------------------------------------------------

SttMode::SttMode(int scales, int maxRange) : RadarMode(nullptr, 15, false) {
    _rangeScales = scales;
    _rangeStep = std::min(scales, 4);
    _maxRange = maxRange;
    _beamCosine = beamCosineOf(60.0f);
}

void SttMode::setTrackedContact(const RadarContact* contact) {
    if (!contact) {
        _current = nullptr;
        return;
    }
    // The copy frees the track from the source list's buffers, which change with every scan of
    // that mode.
    _track = *contact;
    _current = &_track;
}

int SttMode::getContacts(const RadarContact** contacts) const {
    static RadarContact picture[1];
    // Returns before writing the pointer, so callers must check the count first.
    if (!_current) return 0;
    picture[0] = *_current;
    if (contacts) *contacts = picture;
    return 1;
}

void SttMode::clearContacts() {
    if (_current && _current->selected) {
        _current->selected = 0;
        onContactDeselected(EntityRegistry::findById(_current->entity));
    }
    _current = nullptr;
    _cursor = -1;
    _list->clear();
}

void SttMode::scan() {
    _air = 1;
    // No index search: the target is found by id, and whichever check fails leads to unlockCurrent
    // at the end.
    CEntity* target = currentEntity();
    if (_current && _current->locked && target && target->status() &&
        target->status()->lifeStatus() != MStatus::KILLED && target->visualSettings()) {
        updateAntenna();
        // locate must come first because it refreshes the distance compared here. The limit is the
        // full maximum range, without detectability.
        if (locate(target, *_current) && float(maxRange()) * kMetresPerNm >= _current->distance) {
            // Locals, because isVisible may write angles and still return false; the track then
            // keeps its last good ones.
            float azimuth = 0.0f, elevation = 0.0f;
            if (isVisible(*_current, azimuth, elevation)) {
                _current->azimuth = azimuth;
                _current->elevation = elevation;
                _current->aspect = _entity && _entity->cockpit() ? _entity->cockpit()->relativeGeometryTo(target) : 0.0f;
                _current->sortKey = _current->distance;
                autoRange(_current->distance);
                return;
            }
        }
    }
    unlockCurrent();
}

void SttMode::autoRange(float d) {
    // Steps down only while the target also fits the first third of the smaller scale: from step
    // 4, 12000 m goes to step 3 (0.33 * 37037.49 is about 12222), while 20000 m stays.
    if (0.33f * rangeStepDistance(_rangeStep) > d) {
        while (_rangeStep > 1 && d < 0.33f * rangeStepDistance(_rangeStep - 1)) --_rangeStep;
    } else if (d > 0.75f * rangeStepDistance(_rangeStep)) {
        while (_rangeStep < _rangeScales && d > 0.75f * rangeStepDistance(_rangeStep + 1)) ++_rangeStep;
    }
}

// --- Air search -------------------------------------------------------------------------------

AirSearchMode::AirSearchMode(int number, int scales, int maxRange)
    : RadarMode(nullptr, 15, false), _number(number) {
    _rangeScales = scales;
    // BORE starts at its largest scale with a narrow 12 degree half-angle; the others start at
    // step 4 at most.
    _rangeStep = number == kBore ? scales : std::min(scales, 4);
    _maxRange = maxRange;
    _beamCosine = beamCosineOf(number == kBore ? 12.0f : 60.0f);
}

bool AirSearchMode::hasLock() const {
    // In TWS a current contact counts as a lock even when its locked flag is 0.
    if (_number == kTws) return _current != nullptr;
    return RadarMode::hasLock();
}

bool AirSearchMode::acceptsTarget(CEntity* e) const { return radar::isAircraftType(objectTypeOf(e)); }

void AirSearchMode::scan() {
    _air = 1;
    RadarMode::scan();
    // These two modes lock whatever the scan made current, without action by the pilot.
    if (_number == kBore || _number == kAcm) lockCurrent();
}

void AirSearchMode::stepTarget(bool forward) {
    RadarMode::stepTarget(forward);
    if (_number == kLrs) lockCurrent();
}

// --- Surface search ---------------------------------------------------------------------------

SurfaceSearchMode::SurfaceSearchMode(int number, int scales, int maxRange)
    : RadarMode(nullptr, 15, false), _number(number) {
    _rangeScales = scales;
    _rangeStep = std::min(scales, 3);
    _maxRange = maxRange;
    _beamCosine = beamCosineOf(60.0f);
    _air = 0;
}

namespace {
bool lowOverGround(CEntity* e) {
    if (!e->motion()) return false;
    const Vec3 at = e->motion()->getPosition(SimTime(cockpitNow()));
    // At most 10 m above the terrain counts as on the ground.
    return at.z - radar::terrainHeightAt(at.x, at.y) <= 10.0f;
}

bool moving(CEntity* e) { return e->motion() && e->motion()->speed(SimTime(cockpitNow())) > 0.0f; }
}  // namespace

bool SurfaceSearchMode::acceptsTarget(CEntity* e) const {
    const int t = objectTypeOf(e);
    const bool flier = t == OT_HELICOPTER || t == OT_AIRCRAFT || t == OT_CONTROLLED_AIRCRAFT;
    // MAP takes surface types whether moving or not, and aircraft that are low. The other number
    // demands movement and leaves buildings out.
    if (_number == kMap) return radar::isSurfaceType(t) || (flier && lowOverGround(e));
    switch (t) {
    case OT_ARMED_VEHICLE: case OT_VEHICLE: case OT_RADAR_SAM: case OT_IR_SAM: case OT_GUN_DISH:
    case OT_GROUND_RADAR: case OT_BOAT: case OT_ARMED_BOAT: return moving(e);
    default: return flier && lowOverGround(e) && moving(e);
    }
}

void SurfaceSearchMode::scan() {
    // Set again on each scan because setAirFlag can change it; 0 turns off the clutter test and
    // the detectability reduction.
    _air = 0;
    RadarMode::scan();
}

void SurfaceSearchMode::stepTarget(bool forward) {
    // Unlocking first releases the old target before the cursor moves. With fewer than two
    // contacts the step does nothing and the same contact is locked again.
    unlockCurrent();
    RadarMode::stepTarget(forward);
    lockCurrent();
}

// --- All-round ---------------------------------------------------------------------------------

AllRoundMode::AllRoundMode(int number) : RadarMode(nullptr, kPictureCapacity, true), _number(number) {
    _rangeScales = 5;
    _rangeStep = 3;
    _maxRange = 200;
    // Folds to cosine 1, but the isVisible of this class ignores the beam and accepts every
    // contact.
    _beamCosine = beamCosineOf(360.0f);
}

bool AllRoundMode::acceptsTarget(CEntity* e) const {
    const int t = objectTypeOf(e);
    return _number == kAa ? radar::isAircraftType(t) : radar::isSurfaceType(t);
}

void AllRoundMode::stepTarget(bool forward) {
    unlockCurrent();
    RadarMode::stepTarget(forward);
    lockCurrent();
}
