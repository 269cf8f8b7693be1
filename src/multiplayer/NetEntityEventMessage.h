#pragma once
// An event of one entity sent to the machine that controls it: a hit (32), a collision (34), or
// the mission message its flight leader speaks (36).
#include <cstdint>

#include "multiplayer/NetMessage.h"

class NetEntityEventMessage : public NetMessage {
public:
    static constexpr int kHit = 32;
    static constexpr int kCollision = 34;
    // Plays the mission message of the value on the addressee's machine.
    static constexpr int kPlayMessage = 36;

    // kind: the message id; value: the event's main value (a hit's weapon, a collision's other
    // entity, as packed ids); entity: the packed id of the entity the event happened to.
    NetEntityEventMessage(int kind, uint32_t value, uint32_t entity);
    NetEntityEventMessage(int kind, uint32_t value, uint32_t entity, int destination);
    int apply() override { return 0; }
    // The body by kind: 32 entity, attacker, destroyed flag, damage (10-bit fixed point);
    // 34 entity, other entity; 36 entity, 0, message id (16).
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override;

    uint32_t value() const { return _value; }
    uint32_t entity() const { return _entity; }
    // A hit's destroyed flag and its damage times 51.1.
    void setHit(bool destroyed, int amount) {
        _destroyed = destroyed ? 1 : 0;
        _amount = amount;
    }
    bool destroyed() const { return _destroyed != 0; }
    int amount() const { return _amount; }

private:
    uint32_t _value;
    uint32_t _entity;
    uint8_t _destroyed = 0;
    int _amount = 0;
};
