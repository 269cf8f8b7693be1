#pragma once
// The designation of the guided weapons: a list of designatable objects around the aircraft
// that the pilot selects and cycles, projected with their screen boxes for the display, the
// television camera slaved to the selected point, and whether the designation can be used.
// The cockpit holds two: the television object (guidance index 1) and the laser object (2).
#include <cstdint>
#include <vector>

#include "CEntity/EntityId.h"
#include "MCockpit/CockpitComponent.h"
#include "MCockpit/DesignationPool.h"
#include "kernel/Pose.h"
#include "kernel/SimObjectIndex.h"

class CEntity;

class DesignationObject : public CockpitComponent {
public:
    static constexpr float kRange = 22248.0f;  // m
    static constexpr double kRefreshSeconds = 2.0;
    static constexpr float kSightLimit = 1.134464f;  // 65 degrees

    // What a guided weapon is aimed with: a pose, the entity there (or none) and a weight.
    struct Record {
        Pose pose;
        EntityId entity;
        float weight = 1.0f;
    };

    bool update() override;

    virtual int pageKind() const = 0;
    virtual int designationStatus() = 0;
    virtual Record designationRecord();
    virtual bool designationHeld() { return false; }
    virtual void setDesignating(bool on);
    virtual bool clearDesignation();
    virtual bool nextTarget();
    virtual bool refreshTargetList(bool full);
    virtual void exportTargetList();
    virtual bool designateEntity(CEntity* entity);
    virtual void slaveCamera();
    virtual void onSelectionChanged() { slaveCamera(); }
    virtual bool pickNearestToCentre();

    // The weapon of the selected station (the page selection sets it).
    void setHeldWeapon(CEntity* weapon);
    CEntity* heldWeapon() const;
    bool designating() const { return _designating != 0; }
    const DesignationEntry* selection() const { return _selection; }
    DesignationPool& poolA() { return _poolA; }
    const DesignationEntry& radarLockEntry() const { return _radarLock; }

    // The entity may be listed as the kind; the point it would be designated at.
    bool eligible(CEntity* entity, int kind, Vec3& point) const;
    // The first entity under the boresight within 9270 m (cockpit or HUD views only), or null.
    CEntity* designateUnderBoresight() const;

    // Seen from the pose, the point lies no more than 65 degrees below the horizontal and no
    // more than 65 degrees off the heading.
    static bool withinSightLimits(const Pose& pose, const Vec3& point);
    // The distance lies within the weapon's launch ranges from its carrier's place now.
    bool weaponInRange(CEntity* weapon, float distance) const;
    // The program-wide last designated point and entity.
    static const Vec3& lastDesignatedPoint();
    static int refreshPhase();

protected:
    CEntity* aircraft() const;
    double now() const;
    // Where an entry's point is: the designating cockpit's point for kind 3, else the entity's.
    bool entryPoint(const DesignationEntry& entry, Vec3& point) const;
    void reproject(DesignationEntry& entry) const;
    void reprojectPool(DesignationPool& pool) const;
    // The objects within the range around the aircraft.
    void gather(SimObjectListVisitor& visitor) const;
    // Pool A from the gathered objects; false when more were eligible than it holds.
    bool buildCandidates(const std::vector<CEntity*>& found);
    static bool designatableType(int objectType);
    void exportPool(DesignationPool& pool);
    // Pools that an entry may live in, for pickNearestToCentre.
    bool pickFrom(DesignationPool& pool);
    // The carrier of the camera: the held weapon or (laser) the targeting pod holder.
    virtual CEntity* cameraCarrier() const;
    // The sensor pod record of the MFD pages: the line of sight (-1..1 across the picture),
    // the status, the slant range and the laser, with the camera's zoom and the bombing time
    // to go. An object with nothing to show (status 0) leaves the record to the one that has.
    void publishPod(float azimuth, float elevation, int status, float slantRange, int laser) const;

    EntityId _heldWeapon;
    int32_t _designating = 0;
    DesignationEntry* _selection = nullptr;
    DesignationEntry _radarLock;
    DesignationPool _poolA;
    double _lastRefresh = -1.0e9;
    bool _fullRefresh = false;
    SimObjectListVisitor _gathered;
};
