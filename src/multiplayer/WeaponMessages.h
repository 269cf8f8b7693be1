#pragma once
// Weapon events: a weapon fires (8), a weapon bursts (9, raised by its explosion), the stores
// release a weapon or stop the gun (45), and the player's cockpit gains or loses a threat
// (55, for the recording).
#include <cstdint>

#include "multiplayer/NetEntityEventMessage.h"

class WeaponFireMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 8;
    WeaponFireMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 3 * 22; }
    uint32_t weaponId() const { return _entityId; }
    uint32_t targetId() const { return _targetId; }
    float x() const;
    float y() const;
    float z() const;

private:
    uint32_t _targetId = 0;
    uint32_t _x = 0, _y = 0, _z = 0;
};

class WeaponLaunchMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 9;
    WeaponLaunchMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override { writeEntity(buffer); }
    bool read(BitPackBuffer& buffer) override { return readEntity(buffer); }
    int sizeInBits() const override { return kHeaderBits + 32; }
};

class WeaponReleaseMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 45;
    WeaponReleaseMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 1; }
    bool release() const { return _release != 0; }

private:
    uint32_t _release = 0;
};

// What a threat event carries beyond its aircraft (the cockpit raises it).
class ThreatEventRecord;

class ThreatMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 55;
    ThreatMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    // Replayed into the cockpit as coming from the network, so no notice is sent again.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 1 + 1 + 32; }
    void set(uint32_t threat, bool added, bool missile, uint32_t missileId);
    uint32_t threatId() const { return _threatId; }
    bool added() const { return _added != 0; }
    bool missile() const { return _missile != 0; }
    uint32_t missileId() const { return _missileId; }

private:
    uint32_t _threatId = 0;
    uint32_t _added = 0;
    uint32_t _missile = 0;
    uint32_t _missileId = 0;
};
