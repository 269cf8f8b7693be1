#pragma once
// The host's change of a formation waypoint, sent to the other players (7).
#include <cstdint>
#include <string_view>

#include "SimUnit/NetMessage.h"
#include "multiplayer/TextMessages.h"

class WaypointEditMessage : public NetMessage {
public:
    static constexpr int kTypeId = 7;
    static constexpr int kEditKind = 64;
    // 142 fixed bits (the name's count included) and 8 n must fit 1024: n at most 110.
    static constexpr int kMaxChars = 109;

    WaypointEditMessage() : NetMessage(kTypeId, 0) {}
    WaypointEditMessage(int kind, int destination, int formation, int waypoint, float x, float y, float z,
                        std::string_view name);
    // A kind-64 edit from the host goes to the formation's path (only while no mission runs);
    // 1 when it was taken.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return 142 + 8 * _name.count(); }

    int editKind() const { return int(_editKind); }
    int formation() const { return int(_formation); }
    int waypoint() const { return int(_waypoint); }
    float x() const;
    float y() const;
    float z() const;
    const char* name() const { return _name.c_str(); }

private:
    uint32_t _editKind = 0;
    uint32_t _formation = 0;
    uint32_t _waypoint = 0;
    NetText _name;
    uint32_t _position[3] = {0, 0, 0};  // as they travel, so a read message writes back the same bits
};
