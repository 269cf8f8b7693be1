#pragma once
// The cockpit's network messages: executed commands (20), damage (21), radar locks (11), the
// laser spot (12) and the weapon handler's arm state (10). Each names its aircraft by packed
// id and is applied only to a remote copy that the connection's sender controls.
#include <cstdint>

#include "SimUnit/NetMessage.h"

class BitPackBuffer;
class CEntity;

class RemoteCockpitCommandMessage : public NetMessage {
public:
    static constexpr int kType = 20;
    RemoteCockpitCommandMessage() : NetMessage(kType, 17) {}
    RemoteCockpitCommandMessage(uint32_t sender, int command, int value, int second, int relayed);
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 16 + 16 + 16 + 1; }
    uint32_t entity() const { return _entity; }
    int command() const { return _command; }
    int value() const { return _value; }
    int second() const { return _second; }
    int relayed() const { return _relayed; }

private:
    uint32_t _entity = 0;
    int _command = 0, _value = 0, _second = 0, _relayed = 0;
};

class CockpitDamageMessage : public NetMessage {
public:
    static constexpr int kType = 21;
    CockpitDamageMessage() : NetMessage(kType, 17) {}
    CockpitDamageMessage(uint32_t sender, int type) : NetMessage(kType, 17), _entity(sender), _damage(type) {}
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 16; }
    uint32_t entity() const { return _entity; }
    int damage() const { return _damage; }

private:
    uint32_t _entity = 0;
    int _damage = 0;
};

class RadarLockMessage : public NetMessage {
public:
    static constexpr int kType = 11;
    RadarLockMessage() : NetMessage(kType, 17) {}
    RadarLockMessage(uint32_t sender, int lock, uint32_t locker)
        : NetMessage(kType, 17), _entity(sender), _lock(lock), _locker(locker) {}
    int apply() override;
    // On the wire the locker comes before the flag.
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 1; }
    uint32_t entity() const { return _entity; }
    int lock() const { return _lock; }
    uint32_t locker() const { return _locker; }

private:
    uint32_t _entity = 0;
    int _lock = 0;
    uint32_t _locker = 0;
};

class LaserSpotMessage : public NetMessage {
public:
    static constexpr int kType = 12;
    LaserSpotMessage() : NetMessage(kType, 17) {}
    LaserSpotMessage(uint32_t sender, int active, float x, float y, float z);
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 1 + 3 * 22; }
    uint32_t entity() const { return _entity; }
    int active() const { return _active; }
    // The coordinates as carried: 22 bits each, wrapping beyond about +-2,000,000.
    int32_t raw(int i) const { return _raw[i]; }
    float coordinate(int i) const;

private:
    uint32_t _entity = 0;
    int _active = 0;
    int32_t _raw[3] = {0, 0, 0};
};

class ArmStateMessage : public NetMessage {
public:
    static constexpr int kType = 10;
    ArmStateMessage() : NetMessage(kType, 17) {}
    ArmStateMessage(uint32_t sender, int armed, int value)
        : NetMessage(kType, 17), _entity(sender), _armed(armed != 0 ? 1 : 0), _value(value) {}
    int apply() override { return 0; }
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 1 + 16; }
    uint32_t entity() const { return _entity; }
    int armed() const { return _armed; }
    int value() const { return _value; }

private:
    uint32_t _entity = 0;
    int _armed = 0;
    int _value = 0;
};

// The arm-state notice under the name of the weapon messages.
using WeaponArmMessage = ArmStateMessage;

// The remote copy a cockpit message from the player may act on: an aircraft with a cockpit,
// controlled by that player and not by this machine; null otherwise.
CEntity* remoteCopyOf(uint32_t packed, int sender);
// Reads one cockpit message of any of the five types from the start of the buffer and applies
// it as sent by the player; 0 when the buffer holds none or it was dropped.
int receiveCockpitMessage(BitPackBuffer& buffer, int sender);
