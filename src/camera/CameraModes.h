#pragma once
// The camera modes of the camera types 1 to 21, each with the record its view controller reads.
#include "camera/CameraMode.h"

// Types 1: two entities.
struct PairState : CameraTargetState {
    Vec3 positionA, positionB;
};
class PairMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const PairState& state() const { return _state; }

private:
    PairState _state;
    EntityId _a, _b;
};

// Type 2: the pilot's head on a padlocked target.
struct PadlockState : CameraTargetState {
    Pose locationA;
    EulerAngles attitudeA;
    Pose locationB;
    int typeCode = 0;
};
class PadlockMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const PadlockState& state() const { return _state; }

private:
    PadlockState _state;
    EntityId _a, _b;
};

// Types 3, 4, 12, 14, 19, 20: one followed entity; types 3 and 4 also keep it as the subject.
struct ObjectTrackingState : CameraTargetState {
    Pose location;
    EulerAngles attitude;
    Vec3 velocity;
    float size = 0.0f;
    CEntity* subject = nullptr;
};
class ObjectTrackingMode : public CameraMode {
public:
    explicit ObjectTrackingMode(bool keepsSubject) : _keepsSubject(keepsSubject) {}
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const ObjectTrackingState& state() const { return _state; }

private:
    ObjectTrackingState _state;
    EntityId _a;
    bool _keepsSubject;
};

// Type 5: the player and a threat; a pending third entity replaces the second once the view
// has blended the change in.
struct DualState : CameraTargetState {
    Pose locationA, locationB, locationC;
    float spread = 0.0f;
    unsigned char changed = 0;
    double changeTime = 0.0;
    unsigned char pending = 0;
    Pose locationA2, locationB2;
    EulerAngles attitudeA, attitudeB;
};
class DualMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    void addPendingTarget(CEntity* c);
    bool hasPending() const { return _state.pending != 0; }
    DualState& state() { return _state; }

private:
    bool updateOnce(double time);
    DualState _state;
    EntityId _a, _b, _c;
};

// Type 6: the pilot's own aircraft.
struct CockpitState : CameraTargetState {
    Pose location;
    EulerAngles attitude;
    Vec3 velocity;
    float motionParam0 = 0.0f;
    int typeCode = 0;
    int cockpitViewActive = 0;
    Vec3 eyePoint;
};
class CockpitMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const CockpitState& state() const { return _state; }

private:
    CockpitState _state;
    EntityId _a;
};

// Type 7: the refuelling aircraft and its tanker.
struct RefuelState : CameraTargetState {
    Vec3 positionA, positionB;
    EulerAngles attitudeA, attitudeB;
    float size = 0.0f;
    unsigned char hasPartner = 0;
};
class RefuelMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    RefuelState& state() { return _state; }

private:
    RefuelState _state;
    EntityId _a, _b;
};

// Type 8: a formation.
struct GroupState : CameraTargetState {
    static constexpr int kMaxLocations = 15;
    int count = 0;
    Pose locations[kMaxLocations];
};
class GroupMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const GroupState& state() const { return _state; }

private:
    GroupState _state;
    EntityId _a;
};

// Type 9: the mount points of the model.
struct MountPointState : CameraTargetState {
    Vec3 eyePoints[5];
    Vec3 lookPoints[5];
    Vec3 position;
    EulerAngles attitude;
    int spare = 0;
    Pose location;
};
class MountPointMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;

private:
    MountPointState _state;
    EntityId _a;
};

// Type 10: the TV sensor on its carrier.
struct TVState : CameraTargetState {
    Pose carrierLocation;
    Pose designatedLocation;
    Pose spareLocation;
    EulerAngles spareAngles;
    EulerAngles carrierAttitude;
    unsigned char weaponInFlight = 0;
    unsigned char designatedValid = 0;
};
class TVMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    void clearDesignation() { _designated = 0; }
    // The point the camera is slaved to from the next update on (until cleared or restarted).
    void designate(const Pose& location) {
        _designatedLocation = location;
        _designated = 1;
    }
    TVState& state() { return _state; }

private:
    TVState _state;
    EntityId _a, _b;
    Pose _designatedLocation;
    unsigned char _designated = 0;
    bool _started = false;
};

// Types 11 and 21: the pilot's eye point.
struct EyePointState : CameraTargetState {
    Pose location;
    EulerAngles attitude;
    Vec3 velocity;
    float spare[3] = {0, 0, 0};
    Vec3 eyePoint;
};
class EyePointMode : public CameraMode {
public:
    // The forward view takes the attitude at the clock's current time.
    explicit EyePointMode(bool clockAttitude) : _clockAttitude(clockAttitude) {}
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const EyePointState& state() const { return _state; }

private:
    EyePointState _state;
    EntityId _a;
    bool _clockAttitude;
};

// Type 13: a viewer and its target.
struct TargetViewRecord {
    Pose location;
    EulerAngles attitude;
    Vec3 velocity;
};
struct TargetViewTargetRecord : TargetViewRecord {
    float unused = 0.0f;
    float size = 0.0f;
    unsigned char onGround = 0;
    float zero = 0.0f;
    float startDistance = 500.0f;
};
struct TargetViewState : CameraTargetState {
    TargetViewRecord* viewer = nullptr;
    TargetViewTargetRecord* target = nullptr;
};
class TargetViewMode : public CameraMode {
public:
    TargetViewMode();
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;

private:
    TargetViewState _state;
    TargetViewRecord _viewer;
    TargetViewTargetRecord _target;
    EntityId _v, _r;
};

// Type 15: the chase view.
struct ChaseState : CameraTargetState {
    Pose location;
    EulerAngles attitude;
    Vec3 velocity;
    float motionParam0 = 0.0f;
    float size = 0.0f;
    Vec3 angularVelocity;
};
class ChaseMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    const ChaseState& state() const { return _state; }

private:
    ChaseState _state;
    EntityId _a;
};

// Type 16: a missile and its target.
struct MissileChaseState : CameraTargetState {
    Vec3 positionA, positionB;
    EulerAngles attitudeA;
    float size = 0.0f;
};
class MissileChaseMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;

private:
    MissileChaseState _state;
    EntityId _a, _b;
};

// Type 17: a weapon launch: the launcher until the weapon flies, then the weapon.
struct LaunchState : CameraTargetState {
    Pose followedLocation;
    EulerAngles followedAttitude;
    Vec3 followedVelocity;
    Vec3 stationPosition;
    Vec3 weaponStart;
    int one = 1;
    float size = 0.0f;
    unsigned char sideFlag = 0;
    unsigned char launched = 0;
    Pose aimPoint;
    double launchTime = 0.0;
    // This frame's weapon and the entity it flies at (resolved by the mode each update).
    CEntity* weapon = nullptr;
    CEntity* targetLink = nullptr;
};
class LaunchMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;

private:
    // The aim point and the target link, from the launcher's current target and the weapon's.
    void takeAim(CEntity* w, CEntity* l, double t);
    // Looks at the weapon's target (launched) while the link lasts.
    void followTarget(double t);

    LaunchState _state;
    EntityId _w, _l, _target;
};

// Type 18: the ejection: the pilot, the aircraft and up to three ejected objects in all.
struct EjectState : CameraTargetState {
    Vec3 positionA, positionB;
    EulerAngles attitudeA;
    Vec3 velocityA;
    float size = 0.0f;
    int objectType = 0;
    // This frame's first and second targets (resolved by the mode each update).
    CEntity* entityA = nullptr;
    CEntity* entityB = nullptr;
};
class EjectMode : public CameraMode {
public:
    const CameraTargetState* targetState() const override { return &_state; }
    bool start(const CameraTargets& targets, double time) override;
    bool update(double time) override;
    // Appends to the secondary list; a fourth object is ignored.
    bool addObject(CEntity* e) { return appendSecondary(e); }

private:
    EjectState _state;
    EntityId _a, _b;
};
