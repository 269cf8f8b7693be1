#pragma once
// What happens to an entity's status and an aircraft's systems: damage (28), the end of the
// uncontrolled phase (29), the hit report to the entity's owner (32), the ejection (51), and
// for the recording the executed cockpit command (38). Each is applied by the entity's own
// components, so the messages stand with them, below the session; the switch of the player to
// another aircraft (39) visits the recorder and stands above, in ControlSwitchMessage.h.
#include <cstdint>

#include "multiplayer/NetEntityEventMessage.h"

class DamageMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 28;
    static constexpr int kEveryMachine = kEveryPlayer;

    DamageMessage() { setMessageId(kKind); }
    DamageMessage(uint32_t entity, float damage, int level, uint32_t attacker);
    void fillFromEvent(const GameEventRecord& event) override;
    // Only from the machine that drives the entity (or a recording).
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 10 + 16 + 32; }

    // The damage as the receiver sees it (after the fixed point).
    float damage() const;
    int level() const { return _lifeStatus; }
    uint32_t attacker() const { return _attackerId; }

private:
    uint32_t _damage = 0;
    int _lifeStatus = 0;
    uint32_t _attackerId = 0;
};

class UncontrolledEndMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 29;
    UncontrolledEndMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override { writeEntity(buffer); }
    bool read(BitPackBuffer& buffer) override { return readEntity(buffer); }
    int sizeInBits() const override { return kHeaderBits + 32; }
};

class HitMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 32;
    HitMessage() { setMessageId(kKind); }
    // damageCode: the fraction code of the hit's damage.
    HitMessage(uint32_t entity, uint32_t attacker, bool kill, uint32_t damageCode, int destination);
    void fillFromEvent(const GameEventRecord& event) override;
    // The owner records the hit; the entity's status decides whether the sender may report it.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 1 + 10; }

    uint32_t attacker() const { return _attackerId; }
    bool destroyed() const { return _kill != 0; }
    uint32_t damageCode() const { return _damage; }
    float damage() const;

private:
    uint32_t _attackerId = 0;
    uint32_t _kill = 0;
    uint32_t _damage = 0;
};

class EjectionMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 51;
    EjectionMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override { writeEntity(buffer); }
    bool read(BitPackBuffer& buffer) override { return readEntity(buffer); }
    int sizeInBits() const override { return kHeaderBits + 32; }
};

class CockpitCommandMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 38;
    CockpitCommandMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 16 + 32 + 32; }

    int command() const { return int(_command); }
    uint32_t param1() const { return _param1; }
    uint32_t param2() const { return _param2; }

private:
    uint32_t _command = 0;
    uint32_t _param1 = 0;
    uint32_t _param2 = 0;
};

// Whether a received message may act on the entity: the machine that drives it sent it, or
// it comes from this machine's own recording (sender 0).
bool sentByDriverOf(const CEntity* entity, int sender);
// The player number that drives the entity, 0 when this machine does.
int driverOf(const CEntity* entity);
