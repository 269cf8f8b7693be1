#pragma once
// The switch of the player to another aircraft (39), for the recording: applying it moves the
// recorder's camera to the new aircraft, so it stands with the recorder.
#include "multiplayer/NetEntityEventMessage.h"

class ControlSwitchMessage : public NetEntityEventMessage {
public:
    static constexpr int kKind = 39;
    ControlSwitchMessage() { setMessageId(kKind); }
    void fillFromEvent(const GameEventRecord& event) override;
    // Makes the entity the player's aircraft, as it was at this point of the recording.
    int apply() override;
    void write(BitPackBuffer& buffer) const override { writeEntity(buffer); }
    bool read(BitPackBuffer& buffer) override { return readEntity(buffer); }
    int sizeInBits() const override { return kHeaderBits + 32; }
};
