/*
 * Manages the stores on one aircraft station: it builds their entities, works out where they hang,
 * hands out the current weapon and counts what is left. load has to run first, since it sets the
 * owner, the launcher list and the models that the other methods use. consume only marks the
 * current weapon as stale; the next getWeaponEntity call moves on to the following one. Rack
 * places are listed so that the remaining count picks the place, and refreshPlacement rebuilds
 * them when a model changes.
 */
#include "MCockpit/WeaponStation.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/WeaponSubtype.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MultiplayerSession.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"

namespace {

int typeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->typeCode : 0; }

bool isDead(const CEntity* e) { return e->status() && e->status()->lifeStatus() == MStatus::KILLED; }

}  // namespace

WeaponStation::WeaponStation(int index, bool leftSide) : _index(index), _leftSide(leftSide ? 1 : 0) {}

WeaponStation::~WeaponStation() = default;

// Rounds depend on the owner's type code. An unlisted type gets 500, and so does an owner that
// could not be found, whose code reads as 0.
int WeaponStation::gunRounds(int type) {
    switch (type) {
        case 100: return 511;
        case 110: return 940;
        case 120: case 200: return 1200;
        case 160: case 190: return 600;
        case 180: return 150;
        case 214: return 512;
        case 215: return 0;
        case 216: return 480;
        case 217: return 1174;
        case 218: return 1029;
        default: return 500;
    }
}

void WeaponStation::load(const StationRecord& record, const EntityId& ownerId, int32_t* counter) {
    _record = record;
    _owner = EntityRegistry::findById(ownerId);
    const int32_t subtype = record.subType;
    // A gun ignores the record's quantity and takes its rounds from the aircraft type.
    const int n = subtype == WeaponSubtype::GunBullet ? gunRounds(typeOf(_owner)) : record.quantity;
    _count = _loadedCount = n;
    _launchers = std::make_unique<StationLauncherList>();
    // Six stores give a visible count of 6, while seven or more give 0. The unlimited weapon
    // option also makes it 0 for owners on side 1.
    int visible = record.quantity <= 6 ? record.quantity : 0;
    if (GameplayOptions::instance().unlimitedWeapon() && _owner && _owner->descriptor() && _owner->descriptor()->side == 1)
        visible = 0;
    WeaponLaunchRecord launch;
    launch.pressure = record.pressure;
    launch.radius = record.radius;
    launch.weight = record.weight;
    launch.drag = record.drag;
    launch.maxRange = record.maxRange;
    launch.penetrationFactor = record.penetrationFactor;
    launch.graphicRep = record.graphicRep;
    _launchers->buildAndLaunch(ownerId, record.objectType, subtype, record.weaponName, counter, visible, launch, nullptr);
    _weapon = _launchers->next();
    _weaponStale = 0;

    const EntityVisualSettings* vs = _owner ? _owner->visualSettings() : nullptr;
    const GraphicObject* model = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    // Remembered so that refreshPlacement can tell when the owner's model has been replaced.
    _placedFor = model;
    if (model) _attachPoint = model->nearestKeyNode(_index + GraphicObject::kStationKeyBase);
    // Other kinds, such as guns, get no rack places; with an empty list releasePosition answers
    // with the attach point.
    if (!WeaponSubtype::isBombKind(subtype) && !WeaponSubtype::isMissileKind(subtype) && !WeaponSubtype::isPodKind(subtype))
        return;
    if (subtype == WeaponSubtype::Rocket) {
        auto* art = _owner ? dynamic_cast<AircraftArticulation*>(_owner->articulation()) : nullptr;
        GraphicObject* box = theModelRegistry ? theModelRegistry->model(ModelRegistry::kRocketBoxId) : nullptr;
        if (art) art->addAttachedPart(box, Pose(_attachPoint, EulerAngles()), 1);
        return;
    }
    _storeModel = nullptr;
    if (theModelRegistry) {
        _storeModel = theModelRegistry->model(record.graphicRep);
        if (!_storeModel) _storeModel = theModelRegistry->model(ModelRegistry::kDefaultObjectId);
    }
    // Stations 3 and 5 of type 214 use the conformal layout, whatever the store count.
    computeRackPositions(WeaponSubtype::isBombKind(subtype), typeOf(_owner) == 214 && (_index == 3 || _index == 5));
}

// Does nothing while both models are the ones last used. A store model that cannot be found does
// not count as a change, so the default object chosen in load stays until the real model turns up.
void WeaponStation::refreshPlacement() {
    const int32_t subtype = _record.subType;
    // A rocket station has no rack places to rebuild; its box was attached in load.
    if (subtype == WeaponSubtype::Rocket) return;
    const EntityVisualSettings* vs = _owner ? _owner->visualSettings() : nullptr;
    const GraphicObject* model = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    const GraphicObject* store = theModelRegistry ? theModelRegistry->model(_record.graphicRep) : nullptr;
    if (model == _placedFor && (!store || store == _storeModel)) return;
    _placedFor = model;
    if (model) _attachPoint = model->nearestKeyNode(_index + GraphicObject::kStationKeyBase);
    if (!WeaponSubtype::isBombKind(subtype) && !WeaponSubtype::isMissileKind(subtype) && !WeaponSubtype::isPodKind(subtype))
        return;
    if (store) _storeModel = store;
    computeRackPositions(WeaponSubtype::isBombKind(subtype), typeOf(_owner) == 214 && (_index == 3 || _index == 5));
}

// Order matters: releasePosition takes the entry at count minus one, so places empty from the end
// of the list. The two sides swap their lateral order, which mirrors the sequence between left and
// right stations.
void WeaponStation::computeRackPositions(bool bomb, bool conformal) {
    _rackPositions.clear();
    const float L = readSimSettingFloat("Misc", "BombStationLength", 2.5f);
    const float C = readSimSettingFloat("Misc", "F15EStationLength", 3.75f);
    // The store model's offsets and width: our models are centred, so the offsets are zero and
    // the width is half the model's larger cross extent.
    float cx = 0.0f, cy = 0.0f, w = 0.0f;
    // When the dimensions cannot be read the width stays 0, and places that differ only by the
    // width fall together.
    if (_storeModel && _storeModel->frame() && theCLTgenAPI && theCLTgenAPI->objectsLayerUp()) {
        float x = 0, y = 0, z = 0;
        // Half the larger cross extent: 0.4 by 0.6 gives 0.3.
        if (theCLTgenAPI->getObjectDimensions(_storeModel->frame(), x, y, z)) w = 0.5f * std::max(x, z);
    }
    const Vec3 P = _attachPoint;
    const bool side = _leftSide != 0;
    auto at = [&](float dx, float dy, float dz) { return Vec3(P.x + dx, P.y + dy, P.z + dz); };
    if (!conformal && (!bomb || _count < 4)) {
        _rackPositions = side ? std::vector<Vec3>{at(w, 0, 0), at(-w, 0, 0), at(cx, cy, -w)}
                              : std::vector<Vec3>{at(-w, 0, 0), at(w, 0, 0), at(cx, cy, -w)};
        // A single store would use index 0, so the lower middle place is copied there.
        if (_count == 1) _rackPositions[0] = _rackPositions[2];
    } else if (!conformal) {
        // Four or more bombs use two groups of three, one L ahead of the attach point and one L
        // behind it.
        const Vec3 F = at(w, L, 0), Fm = at(-w, L, 0), A = at(w, -L, 0), Am = at(-w, -L, 0), Fb = at(0, L, -w),
                   Ab = at(0, -L, -w);
        _rackPositions = side ? std::vector<Vec3>{F, A, Fm, Am, Fb, Ab} : std::vector<Vec3>{Fm, Am, F, A, Fb, Ab};
    } else if (bomb) {
        const float x1 = P.x, x2 = P.x + w;
        const float z1 = side ? P.z + w : P.z, z2 = side ? P.z : P.z + w;
        // With the default length of 3.75 the outer places lie 4.25 ahead of and behind the
        // middle.
        const float aft = P.y - (C + 0.5f), mid = P.y, fore = P.y + (C + 0.5f);
        _rackPositions = {Vec3(x1, mid, z1), Vec3(x2, mid, z2), Vec3(x1, aft, z1),
                          Vec3(x1, fore, z1), Vec3(x2, aft, z2), Vec3(x2, fore, z2)};
    } else {
        // With the default length the two places lie 4.75 behind and ahead of the attach point.
        _rackPositions = {at(0, -(C + 1), 0.5f), at(0, C + 1, 0.5f)};
    }
}

// With six places, a count of 4 gives index 3 and a count of 12 gives index 5. A count of 0 would
// give -1 and is clamped to 0.
Vec3 WeaponStation::releasePosition() const {
    if (_rackPositions.empty()) return _attachPoint;
    // More stores than rack places: the last place serves the extra ones.
    const int i = std::clamp(std::min(int(_count), int(_rackPositions.size())) - 1, 0, int(_rackPositions.size()) - 1);
    return _rackPositions[size_t(i)];
}

// Moves on at most once per consume. If the next entity is missing or dead the previous weapon is
// kept, and the flag is already cleared, so no further attempt follows until another release.
CEntity* WeaponStation::getWeaponEntity() {
    if (_weaponStale && _launchers) {
        _weaponStale = 0;
        CEntity* next = _launchers->next();
        if (next && !isDead(next)) _weapon = next;
    }
    return _weapon;
}

// The weapon is marked stale before any early return, so a station whose count does not drop still
// moves on to its next entity.
void WeaponStation::consume() {
    _lastReleased = _weapon;
    _weaponStale = 1;
    if (_unlimited || _count <= 0) return;
    CEntity* player = playerEntity;
    // Station 11 of an aircraft other than the player's keeps its count when isMultiplayer() is
    // false and either isMultiplayerHost() is true or the two sides differ.
    if (_index == 11 && !isMultiplayer() && _owner && player && _owner != player &&
        (isMultiplayerHost() || (_owner->descriptor() && player->descriptor() &&
                             _owner->descriptor()->side != player->descriptor()->side)))
        return;
    if (_record.subType == WeaponSubtype::GunBullet) {
        const Sms* sms = _owner && _owner->cockpit() ? _owner->cockpit()->getSms() : nullptr;
        // One call uses 4 rounds with the fast gun and 2 otherwise. An odd load such as 511
        // reaches 1 and then -1, which the next line raises to 0.
        _count -= sms && sms->hasFastGun() ? 4 : 2;
        if (_count < 0) _count = 0;
    } else {
        --_count;
    }
}

// Takes back a release. The same entity is handed out again only if getWeaponEntity has not moved
// on since consume. The cap keeps the count within the load when the release was never counted, as
// with unlimited weapons.
void WeaponStation::returnRound() {
    _weaponStale = 0;
    _lastReleased = nullptr;
    if (_count < _loadedCount) ++_count;
}

void WeaponStation::setCount(int n) {
    if (_record.subType == WeaponSubtype::GunBullet) {
        const Sms* sms = _owner && _owner->cockpit() ? _owner->cockpit()->getSms() : nullptr;
        n /= sms && sms->hasFastGun() ? 4 : 2;
        if (n < 0) n = 0;
    }
    _count = n;
}

// This query can change state: through getWeaponEntity it may move on to the next weapon after a
// release.
int WeaponStation::subtype() {
    CEntity* w = getWeaponEntity();
    return w && w->descriptor() ? w->descriptor()->typeCode : 0;
}

void WeaponStation::setVisible(bool on) {
    if (!_launchers) return;
    for (int i = 0; i < _launchers->count(); ++i)
        if (EntityVisualSettings* vs = _launchers->at(i)->visualSettings()) on ? vs->show() : vs->hide();
}

// Searches the whole launcher list, so it also finds stores other than the current weapon.
bool WeaponStation::holdsEntity(const EntityId& id) const {
    if (!_launchers) return false;
    for (int i = 0; i < _launchers->count(); ++i) {
        const CEntity* e = _launchers->at(i);
        if (e && e->descriptor() && e->descriptor()->id == id) return true;
    }
    return false;
}

// Fires the current weapon as it stands and neither counts the round nor moves on; consume and
// getWeaponEntity do that. The result is 1 in every case, including a station without a weapon.
int WeaponStation::fire(double time, const Pose& launchPose, const Vec3& velocity) {
    if (MWeapon* w = _weapon ? _weapon->asWeapon() : nullptr) w->fire(time, launchPose, velocity, 0, 1);
    return 1;
}
