/*
 * Keeps the entities a camera mode follows as ids and turns them back into pointers on request.
 * The setters fill two small id arrays with their counts, and resolve looks each id up in the
 * registry, so an entity that has gone simply drops out of the result. The camera_entity helpers
 * read entity data through optional components and answer with a neutral value when one is
 * missing, which lets the modes call them without checking first.
 */
#include "camera/CameraMode.h"

#include "visuals/GraphicObject.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimTime.h"

void CameraMode::setPrimary(CEntity* a, CEntity* b) {
    _primaryCount = 0;
    if (a) _primary[_primaryCount++] = camera_entity::idOf(a);
    if (b) _primary[_primaryCount++] = camera_entity::idOf(b);
}

void CameraMode::setSecondary(CEntity* a, CEntity* b) {
    _secondaryCount = 0;
    if (a) _secondary[_secondaryCount++] = camera_entity::idOf(a);
    if (b) _secondary[_secondaryCount++] = camera_entity::idOf(b);
}

bool CameraMode::appendSecondary(CEntity* e) {
    if (!e || _secondaryCount >= kListSize) return false;
    _secondary[_secondaryCount++] = camera_entity::idOf(e);
    return true;
}

// On failure `followed` keeps its old value, so a caller that reuses it must reset it itself.
bool CameraMode::followFirst(const CameraTargets& t, EntityId& followed) {
    if (!t.first) {
        clearLists();
        return false;
    }
    followed = camera_entity::idOf(t.first);
    _primaryCount = 0;
    setSecondary(t.first);
    return true;
}

// Both getters share the _resolved buffer, so a second call overwrites the first result; copy the
// pointers if both lists are needed. Survivors are packed: ids {gone, y} give count 1 with y at
// index 0, so positions need not match the stored list.
CEntity* const* CameraMode::resolve(const EntityId* ids, int n, int& count) const {
    count = 0;
    for (int i = 0; i < n; ++i)
        if (CEntity* e = camera_entity::find(ids[i])) _resolved[count++] = e;
    return count ? _resolved : nullptr;
}

namespace camera_entity {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
bool hasMotion(const CEntity* e) { return e && e->motion(); }
Pose location(CEntity* e, double t) { return hasMotion(e) ? e->motion()->getLocation(SimTime(t)) : Pose(); }
Vec3 velocity(CEntity* e, double t) { return hasMotion(e) ? e->motion()->getVelocity(SimTime(t)) : Vec3(); }
float parameter0(CEntity* e, double t) { return hasMotion(e) ? e->motion()->getParameter(0, SimTime(t)) : 0.0f; }
float size(CEntity* e) {
    if (!e || !e->visualSettings() || !theCLTgenAPI) return 0.0f;
    const GraphicObject* g = e->visualSettings()->model(EntityVisualSettings::INTACT);
    if (!g) return 0.0f;
    const Vec3 d = theCLTgenAPI->getObjectDimensions(g);
    // Dimensions of 12, 9 and 4 give m = 12 here and 12 as the result.
    float m = d.x > d.y ? d.x : d.y;
    return m > d.z ? m : d.z;
}
bool hasModel(const CEntity* e) {
    return e && e->visualSettings() && e->visualSettings()->model(EntityVisualSettings::INTACT);
}
Vec3 subPartPoint(CEntity* e, int code) {
    if (!e || !e->visualSettings()) return Vec3();
    const GraphicObject* g = e->visualSettings()->model(EntityVisualSettings::INTACT);
    if (!g) return Vec3();
    const ModelNodeRecord r = g->findNodeRecord(code);
    return r.frame ? Vec3(r.position[0], r.position[1], r.position[2]) : Vec3();
}
int typeCode(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->getTypeCode() : 0; }
bool alive(const CEntity* e) {
    // An entity without a status component counts as alive; a null one does not.
    if (!e || !e->status()) return e != nullptr;
    const int s = e->status()->lifeStatus();
    return s != MStatus::DESTROYED && s != MStatus::KILLED;
}
}  // namespace camera_entity
