#pragma once
// The root of every simulated object. An entity holds nothing but its components, one per
// slot; components reach one another through it. The entity owns every component it holds
// and deletes them in slot order, clearing each slot as soon as its component is gone.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"

class AircraftEngineSound;
class DamageScaling;
class Articulation;
class EntityCollision;
class EntityDescriptor;
class EntityGraphicObject;
class EntityNetControl;
class EntityVisualSettings;
class MBrain;
class MCockpit;
class MMotion;
class MShape;
class MStatus;
class MWeapon;
class MWeaponHandler;
class ScenarioSensor;

class CEntity {
public:
    // Builds an entity from a description for one object type (the weapon types).
    class Creator {
    public:
        virtual ~Creator();
        // The new entity, owned by the caller, or null.
        virtual CEntity* create(const EntityId& description, int value) = 0;

    protected:
        int _value = 0;
    };

    // Every slot null, then the visual settings component.
    CEntity();
    virtual ~CEntity();
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    // The entity as a weapon, or null; only the weapon classes answer themselves.
    virtual MWeapon* asWeapon();
    virtual MWeapon* asWeaponKind();

    // Adds the creator of a type; a type that already has one keeps it (the attempt is logged).
    static void registerCreator(int objectType, Creator* creator);
    // The entity that the creator of the description's object type makes, or null (logged)
    // when the type has none or the description does not fit the packed identity.
    static CEntity* create(const EntityId& description, int value);
    static Creator* creatorOf(int objectType);

    EntityVisualSettings* visualSettings() const { return _visualSettings; }
    MShape* shape() const { return _shape; }
    EntityNetControl* netControl() const { return _netControl; }
    DamageScaling* damageScaling() const { return _damageScaling; }
    AircraftEngineSound* engineSound() const { return _engineSound; }
    EntityCollision* collision() const { return _collision; }
    MStatus* status() const { return _status; }
    ScenarioSensor* scenarioSensor() const { return _scenarioSensor; }
    MWeaponHandler* weaponHandler() const { return _weaponHandler; }
    EntityGraphicObject* graphicObject() const { return _graphicObject; }
    MBrain* brain() const { return _brain; }
    EntityDescriptor* descriptor() const { return _descriptor; }
    MCockpit* cockpit() const { return _cockpit; }
    MMotion* motion() const { return _motion; }
    Articulation* articulation() const { return _articulation; }

    // The slots, in deletion order. Every user tests a slot before using it.
    EntityVisualSettings* _visualSettings = nullptr;
    MShape* _shape = nullptr;
    EntityNetControl* _netControl = nullptr;
    DamageScaling* _damageScaling = nullptr;
    AircraftEngineSound* _engineSound = nullptr;
    EntityCollision* _collision = nullptr;
    MStatus* _status = nullptr;
    ScenarioSensor* _scenarioSensor = nullptr;
    MWeaponHandler* _weaponHandler = nullptr;
    EntityGraphicObject* _graphicObject = nullptr;
    MBrain* _brain = nullptr;
    EntityDescriptor* _descriptor = nullptr;
    MCockpit* _cockpit = nullptr;
    MMotion* _motion = nullptr;
    Articulation* _articulation = nullptr;

protected:
    // Deletes the components in slot order; the kinds call it from their destructors so
    // that every component goes while the entity is still whole.
    void deleteComponents();
};

// The path of the tables list file ([Scenario] "TableIniFile"), read at each call.
std::string tableListIniPath();

// The current simulation time (0 before a simulation exists).
double currentSimTime();
