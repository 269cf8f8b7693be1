/*
 * Gives each kind of event a message that keeps its fields in the coded form they are sent in;
 * accessors and apply decode them where a real value is needed. An object is filled by
 * fillFromEvent or by read, then goes to write or apply. The two camera messages build on
 * NetMessage alone, while the others begin their body with the entity id of NetEntityEventMessage.
 * sizeInBits is worked out by hand, so a new field has to be added there as well as in write and
 * read.
 */
#pragma once
// What the viewer sees, for the recording: the look direction (40), the camera switch (41),
// entity lights (47, 48) and visual effects (54); and what two aircraft do during air
// refuelling, sent to the player who owns the acting aircraft (49, 50).
#include <cstdint>

#include "multiplayer/NetEntityEventMessage.h"

class LookDirectionMessage : public NetMessage {
public:
    static constexpr int kKind = 40;
    LookDirectionMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 5; }
    int direction() const { return int(_direction); }

private:
    uint32_t _direction = 0;
};

class CameraSwitchMessage : public NetMessage {
public:
    static constexpr int kKind = 41;
    CameraSwitchMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    // 107 bits after the header: 96 for the three ids, 10 for type and parameter, 1 for the
    // cockpit flag.
    int sizeInBits() const override { return kHeaderBits + 3 * 32 + 5 + 5 + 1; }
    int cameraType() const { return int(_cameraType); }

private:
    uint32_t _target1 = 0, _target2 = 0, _target3 = 0;
    uint32_t _cameraType = 0;
    uint32_t _cameraParam = 0;
    uint32_t _cockpitView = 0;
};

class LightMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 47;
    LightMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 1 + 1; }

private:
    uint32_t _lightId = 0;
    uint32_t _on = 0;
    // 1 sends the light to setLightState in apply, 0 to setLight.
    uint32_t _stateRecord = 0;
};

class LightBlinkMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 48;
    LightBlinkMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 32 + 10 + 10; }
    // The decoded time can be negative, and apply refuses the message if either one is.
    float time1() const;
    float time2() const;

private:
    uint32_t _lightId = 0;
    // The on time, with the off time in _time2, both as encodeFraction codes.
    uint32_t _time1 = 0;
    uint32_t _time2 = 0;
};

class VisualEffectMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 54;
    VisualEffectMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32 + 1; }

private:
    // Any nonzero event value counts as started: 5 goes out as 1.
    uint32_t _started = 0;
};

// 49 carries the other aircraft as well; 50 ends after the acting aircraft.
class RefuelEventMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 49;
    RefuelEventMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override;
    int refuelKind() const { return int(_kind); }
    uint32_t aircraftId() const { return _aircraftId; }
    uint32_t otherId() const { return _otherId; }

protected:
    explicit RefuelEventMessage(int id) { setMessageId(id); }
    // kKind is this class's 49 even when the object is a RefuelStageMessage, whose own kKind only
    // hides the name. The message id thus decides whether _otherId is filled, written, read and
    // counted in the size.
    bool carriesOther() const { return messageId() == kKind; }

    uint32_t _kind = 0;
    uint32_t _x = 0, _y = 0, _z = 0;
    // The aircraft whose cockpit must have a refuelling component for apply to act.
    uint32_t _aircraftId = 0;
    uint32_t _otherId = 0;
};

// Filling, layout and reading are inherited; only the id and apply differ. Passing 50 to the
// protected constructor makes carriesOther false, which shortens the body by 32 bits.
class RefuelStageMessage : public RefuelEventMessage {
public:
    static constexpr int kKind = 50;
    RefuelStageMessage() : RefuelEventMessage(kKind) {}
    int apply() override;
};
