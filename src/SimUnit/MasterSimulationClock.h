#pragma once
// The clock of a multiplayer host: unscaled, and it tells the other players its time.
#include <cstdint>

#include "SimUnit/SimulationClock.h"

class MasterSimulationClock : public SimulationClock {
public:
    explicit MasterSimulationClock(RealTimeClock* source);

    void increaseScale(double delta) override;
    void resetScale() override;
    void start() override;
    void stop() override;
    void receiveTimeUpdate(DataStream& message, int sender) override;
    // The current time in whole milliseconds to one player, or 17 for every player.
    virtual void sendTime(int destination);

    static int32_t toNetworkMs(double seconds);
    // The session's way to the other players, which the network session's library registers when
    // it is linked in; without it sendTime sends nothing.
    using TimeSender = void (*)(int32_t milliseconds, int destination);
    static void setTimeSender(TimeSender send);

protected:
    double computeTime() override;
};
