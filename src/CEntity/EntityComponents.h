#pragma once
// The rows through which the entity's floor builds, asks and deletes the components whose classes
// stand on the floors above it (motion, status, brain, scenario sensor, cockpit, weapon handler,
// network control, engine sound, articulation, graphic object). The library that owns a class
// fills its row from the object file that holds the class's constructor, so whatever links the
// class brings its row. The slots keep their own types: a row takes and gives those pointers, and
// only the owning library sees the class whole.
#include <cstdint>

#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class AircraftEngineSound;
class Articulation;
class CEntity;
class EntityGraphicObject;
class EntityNetControl;
class Formation;
class MBrain;
class MCockpit;
class MMotion;
class MStatus;
class MWeapon;
class MWeaponHandler;
class ScenarioSensor;
struct EntityId;

struct MotionComponentRow {
    MMotion* (*make)(CEntity* owner, int category) = nullptr;
    void (*destroy)(MMotion* motion) = nullptr;
    Pose (*location)(MMotion& motion, const SimTime& time) = nullptr;
    Vec3 (*velocity)(MMotion& motion, const SimTime& time) = nullptr;
    float (*speed)(MMotion& motion, const SimTime& time) = nullptr;
    float (*parameter)(MMotion& motion, int id, const SimTime& time) = nullptr;
    bool (*isMoving)(MMotion& motion, const SimTime& time) = nullptr;
    // The flight model is the current motion (the motion has aircraft controls).
    bool (*flies)(const MMotion& motion) = nullptr;
    void (*request)(MMotion& motion, const SimTime& time, int requestId, int* answer, void* argA, void* argB) = nullptr;
    void (*applyRemoteState)(MMotion& motion, const SimTime& time, const Pose& pose) = nullptr;
    int (*setCategoryFromObjectType)(MMotion& motion) = nullptr;
    // Builds the motion of a kind and, when one is built, switches to it.
    void (*startMotion)(MMotion& motion, int kind, const SimTime& time) = nullptr;
    // Whether the entity moves at the time (the kinematic state of a slaved entity, else the
    // current motion) and, when it does, the time it takes to travel the distance.
    bool (*timeToTravel)(MMotion& motion, double time, float distance, double& seconds) = nullptr;
};

struct StatusComponentRow {
    // alive: the aircraft's first life status; the mission objects start not active.
    MStatus* (*make)(CEntity* owner, bool alive) = nullptr;
    void (*destroy)(MStatus* status) = nullptr;
    float (*damage)(const MStatus& status) = nullptr;
    void (*setDamage)(MStatus& status, float damage, int level) = nullptr;
    void (*applyDamage)(MStatus& status, float damage, int level, const EntityId& attacker) = nullptr;
};

struct CockpitComponentRow {
    MCockpit* (*make)(CEntity* owner) = nullptr;
    void (*destroy)(MCockpit* cockpit) = nullptr;
    int (*viewActive)(const MCockpit& cockpit) = nullptr;
    // The tanker's pilot director light of a model code is lit for its receiver.
    bool (*directorLight)(const MCockpit& cockpit, int code) = nullptr;
};

// The components the entity's floor only builds and deletes.
template <class T, class... MakeArgs>
struct PlainComponentRow {
    T* (*make)(CEntity* owner, MakeArgs... args) = nullptr;
    void (*destroy)(T* component) = nullptr;
};

struct EntityComponentRows {
    MotionComponentRow motion;
    StatusComponentRow status;
    CockpitComponentRow cockpit;
    PlainComponentRow<MBrain> brain;
    PlainComponentRow<ScenarioSensor> scenarioSensor;
    PlainComponentRow<MWeaponHandler, const EntityId&, int> weaponHandler;
    // The network control's class stands on the entity's floor; its constructors do not.
    EntityNetControl* (*makeNetControl)(CEntity* owner) = nullptr;
    EntityNetControl* (*makeAircraftNetControl)(CEntity* owner) = nullptr;
    PlainComponentRow<AircraftEngineSound> engineSound;
    PlainComponentRow<Articulation> articulation;
    // The aircraft's articulation; the row above deletes it.
    Articulation* (*makeAircraftArticulation)(CEntity* owner) = nullptr;
    PlainComponentRow<EntityGraphicObject> graphicObject;
    // The number of a formation an entity flies in.
    int (*formationNumber)(const Formation& formation) = nullptr;
    // The entity as a weapon explodes at the pose.
    void (*explodeWeapon)(MWeapon& weapon, double time, const Pose& pose) = nullptr;
};

// Filled by the owning libraries at static initialisation, read after. Defined here, constant
// initialised, so that it is ready whatever the order of the objects and an owning library links
// nothing of the entity's to fill its row.
inline constinit EntityComponentRows entityComponents{};

// Reports a row an entity kind was built without: one error line per row.
void reportMissingComponentRow(const char* component);
