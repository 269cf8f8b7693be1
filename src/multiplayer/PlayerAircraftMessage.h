#pragma once
// A player's aircraft as the multiplayer manager reports it (6): owner, name, identity, pose
// and three motion values, so every machine has the same aircraft.
#include <cstdint>

class CEntity;

#include "kernel/Pose.h"
#include "multiplayer/NetFieldCodes.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/TextMessages.h"

class PlayerAircraftMessage : public NetMessage {
public:
    static constexpr int kKind = 6;
    static constexpr int kAircraftKind = 23;
    // 251 fixed bits and 8 n must fit 1024: n at most 96.
    static constexpr int kMaxChars = 95;
    PlayerAircraftMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    // The aircraft's report for `owner` (the host's game state for a late joiner).
    void fillFromAircraft(CEntity* aircraft, int owner);
    // An aircraft that exists shows its effect again; a missing one is created by the manager.
    // Only the host reports other players' aircraft, and a player only his own seat's type.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return 251 + 8 * _name.count(); }
    void set(int owner, std::string_view name, uint32_t entity);
    uint32_t entityId() const { return _entityId; }
    int owner() const { return int(_owner); }
    const char* name() const { return _name.c_str(); }
    // The decoded position and attitude.
    Pose pose() const;
    int motionValue(int i) const { return i >= 0 && i < 3 ? NetFieldCodes::signExtend(_values[i], 16) : 0; }

private:
    uint32_t _kind = kAircraftKind;
    uint32_t _owner = 0;
    NetText _name;
    uint32_t _entityId = 0;
    uint32_t _position[3] = {0, 0, 0};
    uint32_t _angles[3] = {0, 0, 0};
    uint32_t _values[3] = {0, 0, 0};
};
