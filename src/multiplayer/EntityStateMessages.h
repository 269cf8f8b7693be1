#pragma once
// The stream that moves another machine's entities here: the pose at a simulation time (23)
// and a flight-model aircraft's engine setting when it changes (52).
#include <cstdint>

#include "multiplayer/NetEntityEventMessage.h"

class EntityStateMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 23;
    EntityStateMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    // One sample for the copy's extrapolator, and the stick and pedals that match its rates.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 3 * 22 + 3 * 10 + 25; }

    // Sets the coded fields from a pose (metres, radians) and a time.
    void setState(float x, float y, float z, float heading, float pitch, float roll, double time);
    float x() const;
    float y() const;
    float z() const;
    float heading() const;
    float pitch() const;
    float roll() const;
    double time() const;

private:
    uint32_t _x = 0, _y = 0, _z = 0;
    uint32_t _heading = 0, _pitch = 0, _roll = 0;
    uint32_t _time = 0;
};

class EngineSettingMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 52;
    EngineSettingMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    // Motion parameter 17 of a copy that follows the network.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 16; }
    int value() const { return int(_setting); }

private:
    uint32_t _setting = 0;
};
