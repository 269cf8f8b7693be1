#pragma once
// The common weapon entity: a CEntity that a launcher fires. Weapons are pooled: each launch
// station makes its ring of them when the mission is set up, loads each with its launch record
// (launch), and fires them in turn; an exploded weapon rests until its turn comes again. Its
// identity carries the weapon's object type, a running number and the launcher's identity in
// the parent fields.
#include <cstdint>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRef.h"
#include "MMotion/MotionModel.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/Pose.h"

struct WeaponAim;
struct GunBulletAim;

// What a weapon flies at: an aim pose, a target (kept by identity; none for a point) and the
// guidance quality.
struct FireRequest {
    Pose aim;
    EntityRef target;
    float quality = 1.0f;
};

// The seven values a launch station holds for its weapon type.
struct WeaponLaunchRecord {
    float pressure = 0.0f;
    float radius = 0.0f;  // blast radius, m
    float weight = 0.0f;
    float drag = 0.0f;
    float maxRange = 0.0f;
    float penetrationFactor = 0.0f;
    int32_t graphicRep = 0;
};

class WeaponExplosionListener {
public:
    virtual ~WeaponExplosionListener() = default;
    virtual void onWeaponExploded(const EntityId& weapon, double time, const Pose& pose) = 0;
};

// Records 3 (fired: aim pose, weapon, target) and 4 (exploded: the weapon) to the listeners.
class WeaponEventRecord : public GameEventRecord {
public:
    static constexpr int kFired = 3;
    static constexpr int kExploded = 4;
    WeaponEventRecord(int id, CEntity* weapon, const Pose& aim, CEntity* target)
        : GameEventRecord(id, nullptr), aim(aim), weapon(weapon), target(target) {}
    Pose aim;
    CEntity* weapon;
    CEntity* target;
};

// Whether the entity is an enemy of the player: with a player, all-out war or another side;
// without one, in a session, the side rule against the local player's side; else sides 2 and 3.
bool isPlayersEnemy(const CEntity* entity);

class MWeapon : public CEntity {
public:
    static constexpr int kExplodedEvent = GameEvent::WeaponCreated;
    static constexpr int kNearTargetEvent = GameEvent::WeaponLaunched;
    static constexpr float kSearchMargin = 20.0f;
    static constexpr int kResumeMessage = 8;
    static constexpr int kFreezeMessage = 9;
    static constexpr int kReleasedMessageType = 9;
    enum State { AtRest = 0, InAir = 1 };
    enum ExplodeMode { NoEffect = 0, Normal = 1, Kill = 2 };

    ~MWeapon() override;

    MWeapon* asWeapon() override { return this; }
    MWeapon* asWeaponKind() override { return this; }

    // The class's part of fire, run at its end.
    virtual void onFire(double time) = 0;
    // The class's part of explode, run at its end with the damage rise of the last victim.
    virtual void onExplode(float lastDamageRise);
    // Stores the request and aims the motion (most classes ignore it in flight).
    virtual void setFireRequest(const FireRequest& request) = 0;
    // Appends the entities the explosion reaches.
    virtual void collectVictims(std::vector<CEntity*>& list) = 0;
    // The first call posts game event 83 with the weapon and answers 1; later calls answer 0.
    virtual int notifyNearTarget(double time);
    // The current motion model's limits (launch envelope); the defaults without a motion.
    virtual MotionLimits motionLimits(int a, int b, int c);
    // 8 resumes a frozen weapon, 9 freezes it; others do nothing.
    virtual int handleMessage(int message);

    // Loads a pooled weapon: its launch record, representation, motion model and listener.
    void launch(const WeaponLaunchRecord& record, WeaponExplosionListener* listener);
    // A model bound at launch: the weapon is then in the object index, and drawn, while it flies.
    bool hasGraphicObject() const;
    // Fires from the pose with the velocity (m/s); explodeMode 0 shows no explosion and damages
    // nothing, 2 destroys the request's target afterwards.
    void fire(double time, const Pose& pose, const Vec3& velocity, int value, int explodeMode);
    // The pose the weapon starts from, unless it is in flight already (the fire record carries it).
    void setStartPose(const Pose& pose, double time);
    // Detonates at the time and pose: effects, damage, event 82 and the listener.
    void explode(double time, const Pose& pose, int force, uint8_t skipNapalm);
    // Another computer fired or detonated the weapon: only shown or hidden here.
    void netActivate();
    void netDeactivate();

    // The cockpit's aim: the request before a release, a new target in flight (a decoy).
    virtual void setTarget(const WeaponAim& aim, double time);
    virtual void setTarget(const GunBulletAim& aim, double time);

    // Motion kind of a weapon object type (0 for others).
    static int kindOfMotion(int objectType);
    // The station class by the weapon's type code (3 air-to-ground, 2 air-to-air and
    // countermeasures, 4 surface-to-air, 1 or 0 the gun, 5 the rest).
    static int stationClass(const CEntity* weapon);

    // Parameters of the subtype (variant 0).
    int maxNumInAir() const;
    float fireReleaseInterval() const;
    float reactionTime() const;
    Vec3 fireEndVector() const;
    // The motion's time left now: 0 when negative, 60 s beyond 300 s.
    double timeToImpact() const;

    int subtype() const;
    const EntityId& weaponId() const { return _weaponId; }
    // The launcher, found again through the registry.
    CEntity* launcher() const { return _launcher.get(); }
    bool launchedByPlayer() const;
    Vec3 aimPosition() const { return _fireRequest.aim.position; }
    const Pose& aimPose() const { return _fireRequest.aim; }
    const FireRequest& fireRequest() const { return _fireRequest; }
    CEntity* targetEntity() const { return _fireRequest.target.get(); }
    const Pose& pose() const { return _pose; }
    const Pose& launchPose() const { return _launchPose; }
    double launchTime() const { return _launchTime; }
    int inFlight() const { return _inFlight; }
    int state() const { return _state; }
    double stateTime() const { return _stateTime; }
    int explodeMode() const { return _explodeMode; }
    int nearTargetNotified() const { return _nearTargetNotified; }
    int fired() const { return _fired; }
    float radius() const { return _radius; }
    float maxRange() const { return _maxRange; }
    // The point the pilot designates for the weapon, which a TV-guided missile takes as its aim.
    const Vec3& designatedPoint() const { return _designatedPoint; }
    void setDesignatedPoint(const Vec3& point) { _designatedPoint = point; }
    float searchRadius() const { return _searchRadius; }
    WeaponExplosionListener* listener() const { return _listener; }
    const Vec3& launchVelocity() const { return _velocity; }

    // The napalm's last burst frees the weapon.
    void endNapalm() {
        _inFlight = 0;
        _state = AtRest;
    }

    // The gun's radio call of the whole process: cleared at every mission start.
    static void resetGunCallTime();

protected:
    // Looks the launcher up under the weapon's parent fields and takes its pose at time 0.
    explicit MWeapon(const EntityId& description);

    // The area search: every indexed entity whose sphere meets the search sphere around the
    // weapon's place at its motion's last time of use (or now), parachutes and craters aside.
    void areaVictims(std::vector<CEntity*>& list, bool atNow);
    static void addOnce(std::vector<CEntity*>& list, CEntity* e);
    void registerForCollision();
    void unregisterFromCollision();
    void startTrail(CEntity* owner);
    double simTime() const;

    FireRequest _fireRequest;
    Pose _pose;
    int _inFlight = 0;
    int _state = AtRest;
    double _stateTime = 0.0;
    float _pressure = 0.0f, _weight = 0.0f, _drag = 0.0f, _maxRange = 0.0f, _penetrationFactor = 0.0f;
    float _radius = 0.0f;
    float _searchRadius = kSearchMargin;
    Vec3 _searchCentre;
    Pose _launchPose;
    Vec3 _designatedPoint;
    double _launchTime = 0.0;
    EntityId _weaponId;
    EntityRef _launcher;
    int _explodeMode = Normal;
    WeaponExplosionListener* _listener = nullptr;
    int _nearTargetNotified = 0;
    int _fired = 0;
    Vec3 _velocity;

private:
    void showInFlight(double time);
    void hideAtRest();
    void radioCall();
    void napalm(double time, const Pose& pose, const Vec3& velocity);
};
