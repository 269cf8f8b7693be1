#pragma once
// Turns an explosion near the entity into damage: a box-shaped fall-off inside the blast
// radius around the entity's bounding sphere, scaled by the player's difficulty level for
// entities of the other side, relative to the entity's damage capacity. Also carries the
// shield that makes the entity immune.
#include <cstdint>

class CEntity;
struct DamageRecord;

class DamageScaling {
public:
    DamageScaling(CEntity* owner, float capacity);

    // 1 when the hit destroys the entity, else 0; the new damage goes into the record.
    int computeDamage(DamageRecord& hit);

    CEntity* owner() const { return _owner; }
    float capacity() const { return _capacity; }
    void setCapacity(float c) { _capacity = c; }
    bool shield() const { return _shield != 0; }
    void setShield(int on) { _shield = on; }
    float hitThreshold() const { return _hitThreshold; }
    void setHitThreshold(float t) { _hitThreshold = t; }

    static float rookieDamagePercent() { return s_rookie; }
    static float regularDamagePercent() { return s_regular; }

private:
    CEntity* _owner;
    float _capacity;
    int _shield = 0;
    // Entities the mission loader does not set up let every hit through.
    float _hitThreshold = 0.0f;

    static float s_rookie;
    static float s_regular;
};
