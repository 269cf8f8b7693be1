#pragma once
// A posted game event waiting for the frame step: it hands its id and payload to the handler.
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimEvent.h"

class SimGameEventNode : public SimEvent {
public:
    SimGameEventNode(int id, intptr_t word0, intptr_t word1);

    int execute() override;
    SimEvent* clone() const override;
    std::string describe() const override;

    int id() const { return _id; }
    const GameEventPayload& payload() const { return _payload; }

private:
    int _id;
    GameEventPayload _payload;
};
