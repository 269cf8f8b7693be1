#pragma once
// The contacts that an aircraft's sensors track: what the brain locks on and what its
// conditions ask of threats. The sensors feed it; until they do it tracks nothing.
#include <cstdint>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

class TargetTracker {
public:
    static constexpr float kLockRange = 370800.0f;
    // Kinds of lockOn.
    enum Kind { Any = 0, Air = 1, GroundBound = 2, PlayerControlled = 3 };
    // A tracked missile closing on the aircraft: its distance first.
    struct ClosingMissile {
        float distance = 0.0f;
        EntityId missile;
    };

    explicit TargetTracker(CEntity* owner) : _owner(owner) {}
    virtual ~TargetTracker() = default;

    // The nearest tracked contact of the kind within the lock range that is not on a friendly
    // side, or null; it locks nothing itself.
    virtual CEntity* lockOn(int kind);
    virtual bool isTracking() const { return !_contacts.empty(); }
    virtual bool anyMissed() const { return false; }
    virtual const ClosingMissile* getClosingMissile() const { return nullptr; }
    // -1 while no launch of the class is tracked.
    virtual float samLaunchValue() const { return -1.0f; }
    virtual float aaLaunchValue() const { return -1.0f; }

    // The sensors' contacts.
    void addContact(const EntityId& id);
    void removeContact(const EntityId& id);
    void clearContacts() { _contacts.clear(); }
    const std::vector<EntityId>& contacts() const { return _contacts; }

private:
    CEntity* _owner;
    std::vector<EntityId> _contacts;
};
