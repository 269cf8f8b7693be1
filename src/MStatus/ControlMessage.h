#pragma once
// The entity model's network message of the multiplayer game: a command and three 16-bit
// parameters after the common header. The status component sends command 22, a score update.
#include "SimUnit/NetMessage.h"

class ControlMessage : public NetMessage {
public:
    static constexpr int kTypeId = 0;
    static constexpr int kScoreUpdate = 22;
    // The host's pass (parameter 1) or fail of the mission.
    static constexpr int kMissionResult = 53;

    ControlMessage(int command, int param1, int param2, int param3, int destination);
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 64; }

    // A message received from player `sender`, dispatched by the game manager, which checks
    // who may send it. False when it is dropped.
    bool receive(int sender);

    int command() const { return _command; }
    int param1() const { return _param[0]; }
    int param2() const { return _param[1]; }
    int param3() const { return _param[2]; }

private:
    int _command;
    int _param[3];
};
