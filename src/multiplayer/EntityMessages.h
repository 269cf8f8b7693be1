#pragma once
// The bodies of the direct entity messages that keep one entity's copies in step: the
// scenario script step (30 motion, 31 trigger), the wingman command (35), the motion value (26). The hit report (32),
// the collision (34) and the mission message (36) are NetEntityEventMessage. Every reader is
// bounded by the buffer: a short body marks it bad and read answers false.
#include <cstdint>

#include "SimUnit/NetMessage.h"
#include "multiplayer/StatusMessages.h"

namespace entity_message {
// A fraction in n bits of fixed point: value x 51.1, truncated toward zero, two's complement;
// read back as the signed value x 0.019569471.
uint32_t packFraction(float value, int bits);
float unpackFraction(uint32_t field, int bits);
// A coordinate in 22 bits: value x 1.0485755, truncated, two's complement.
uint32_t packCoordinate(float value);
float unpackCoordinate(uint32_t field);
int32_t signExtend(uint32_t field, int bits);
}  // namespace entity_message

// Damage travels as the registered class.
using NetDamageMessage = DamageMessage;

// A motion value for a copy's motion (26), as a position code. Nothing sends it.
class MotionValueMessage : public NetMessage {
public:
    static constexpr int kKind = 26;
    MotionValueMessage() : NetMessage(kKind, kEveryMachine) {}
    MotionValueMessage(uint32_t entity, float value);
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 22; }
    uint32_t entity() const { return _entity; }
    float value() const { return entity_message::unpackCoordinate(_value); }

private:
    static constexpr int kEveryMachine = 17;
    uint32_t _entity = 0;
    uint32_t _value = 0;
};

class ScenarioScriptMessage : public NetMessage {
public:
    static constexpr int kMotionKind = 30;
    static constexpr int kTriggerKind = 31;
    static constexpr int kEveryMachine = 17;
    enum Step { kStart = 0, kAdvance = 1 };

    explicit ScenarioScriptMessage(int kind) : NetMessage(kind, kEveryMachine) {}
    ScenarioScriptMessage(int kind, uint32_t entity, int step, int entry, float x, float y, float z);
    // The entity's network control applies it (the sender must be checked first).
    int apply() override { return 0; }
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 1 + 16 + 3 * 22; }

    uint32_t entity() const { return _entity; }
    int step() const { return _step; }
    int entry() const { return _entry; }
    float x() const { return entity_message::unpackCoordinate(_x); }
    float y() const { return entity_message::unpackCoordinate(_y); }
    float z() const { return entity_message::unpackCoordinate(_z); }

private:
    uint32_t _entity = 0;
    int _step = 0;
    int _entry = 0;
    uint32_t _x = 0, _y = 0, _z = 0;
};

class WingmanCommandMessage : public NetMessage {
public:
    static constexpr int kKind = 35;

    explicit WingmanCommandMessage(int destination = 0) : NetMessage(kKind, destination) {}
    WingmanCommandMessage(uint32_t addressee, uint32_t target, int command, int destination);
    int apply() override { return 0; }
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 16; }

    uint32_t addressee() const { return _addressee; }
    uint32_t target() const { return _target; }
    int command() const { return _command; }

private:
    uint32_t _addressee = 0;
    uint32_t _target = 0;
    int _command = 0;
};
