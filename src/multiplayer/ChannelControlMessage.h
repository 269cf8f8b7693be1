#pragma once
// The player channels' own message (4, system flag set): link probes and clock settings with
// their answers. A kind of 1 to 4 carries four 31-bit values; the fourth is the arrival time,
// which the receiving channel writes in. Never handed to the game.
#include <cstdint>

#include "SimUnit/NetMessage.h"

class ChannelControlMessage : public NetMessage {
public:
    static constexpr int kTypeId = 4;
    enum Kind { kProbe = 1, kProbeAnswer = 2, kClockSet = 3, kClockAnswer = 4 };

    ChannelControlMessage() : NetMessage(kTypeId, 0) { markSystem(); }
    ChannelControlMessage(int kind, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, int destination);
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 16 + (hasValues() ? 4 * 31 : 0); }
    bool hasValues() const { return _kind >= 1 && _kind <= 4; }
    int controlKind() const { return int(_kind); }
    uint32_t value(int i) const { return i >= 1 && i <= 4 ? _value[i - 1] : 0; }

private:
    uint32_t _kind = 0;
    uint32_t _value[4] = {0, 0, 0, 0};
};
