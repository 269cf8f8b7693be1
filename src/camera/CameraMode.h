#pragma once
// What a camera looks at: the entities a camera type follows and the record of their positions,
// attitudes and velocities that the view controller of the same type reads each frame.
// Entities are kept by identity and found again through the registry, so a view outlives
// nothing it watches.
#include "CEntity/EntityId.h"
#include "kernel/Pose.h"

class CEntity;

// The entities handed to a switch: for most types the followed entity and a second one; the TV
// camera also takes a designated location.
struct CameraTargets {
    CEntity* first = nullptr;
    CEntity* second = nullptr;
    const Pose* designated = nullptr;
    CameraTargets() = default;
    CameraTargets(CEntity* a, CEntity* b = nullptr, const Pose* d = nullptr) : first(a), second(b), designated(d) {}
};

// Base of the per-type records; each mode's own record follows its layout.
struct CameraTargetState {};

class CameraMode {
public:
    static constexpr int kListSize = 3;

    virtual ~CameraMode() = default;
    virtual const CameraTargetState* targetState() const = 0;
    // True when the mode started; false when it refuses (a missing or motionless entity).
    virtual bool start(const CameraTargets& targets, double time) = 0;
    // False once the mode can no longer follow its entities.
    virtual bool update(double time) = 0;

    // The lists, resolved now; entities gone since the start are left out.
    CEntity* const* getPrimaryTargets(int& count) const { return resolve(_primary, _primaryCount, count); }
    CEntity* const* getSecondaryTargets(int& count) const { return resolve(_secondary, _secondaryCount, count); }

protected:
    void setPrimary(CEntity* a = nullptr, CEntity* b = nullptr);
    void setSecondary(CEntity* a = nullptr, CEntity* b = nullptr);
    void clearLists() { _primaryCount = _secondaryCount = 0; }
    // Appends to the secondary list; a fourth entity is ignored.
    bool appendSecondary(CEntity* e);
    // The start of a mode that follows the first target alone: its id into `followed`, no primary
    // list and the target as the secondary one. False, with both lists cleared, without a target.
    bool followFirst(const CameraTargets& targets, EntityId& followed);

    EntityId _primary[kListSize];
    int _primaryCount = 0;
    EntityId _secondary[kListSize];
    int _secondaryCount = 0;

private:
    CEntity* const* resolve(const EntityId* ids, int n, int& count) const;
    mutable CEntity* _resolved[kListSize] = {};
};

// Entity values at a time, from the entity's motion component.
namespace camera_entity {
EntityId idOf(const CEntity* e);
CEntity* find(const EntityId& id);
bool hasMotion(const CEntity* e);
Pose location(CEntity* e, double t);
Vec3 velocity(CEntity* e, double t);
float parameter0(CEntity* e, double t);
// The largest dimension of the entity's intact model; 0 without a renderer or model.
float size(CEntity* e);
// The entity has a graphic representation: an intact model reached through its visual settings
// (the entity's own graphic-object slot is never filled).
bool hasModel(const CEntity* e);
// The pivot of the model's sub-part with the code; (0, 0, 0) when there is none.
Vec3 subPartPoint(CEntity* e, int code);
int typeCode(const CEntity* e);
bool alive(const CEntity* e);
}  // namespace camera_entity
