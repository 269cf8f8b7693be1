#pragma once
// A reaction event raised on one machine of a session, sent to every other player so that
// they run the same event.
#include <cstdint>

#include "multiplayer/NetMessage.h"

class ScenarioEventMessage : public NetMessage {
public:
    // The kind every peer reads it by (SimGameEventHandler::handleSimMessage).
    static constexpr int kTypeId = 33;

    explicit ScenarioEventMessage(int32_t eventId = -1);
    // Runs the event locally as one that came from the network; only the host raises them.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 16; }
    int32_t eventId() const { return _eventId; }

private:
    int32_t _eventId;
};
