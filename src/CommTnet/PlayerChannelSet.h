#pragma once
// The comm layer's end towards the game: one channel per player, the receive queue, link probes
// and the clock synchronisation that sets the other players' clocks to the host's time.
#include <cstdint>

class PlayerChannelSet {
public:
    // Clock-set takes the network time in milliseconds and the player number of the channel
    // it arrived on; clock-get answers this machine's network time in milliseconds.
    using ClockSetFn = void (*)(uint32_t milliseconds, int sender);
    using ClockGetFn = int64_t (*)();

    PlayerChannelSet();
    virtual ~PlayerChannelSet();
    PlayerChannelSet(const PlayerChannelSet&) = delete;
    PlayerChannelSet& operator=(const PlayerChannelSet&) = delete;

    void setClockCallbacks(ClockSetFn set, ClockGetFn get);
    ClockSetFn clockSet() const { return _clockSet; }
    ClockGetFn clockGet() const { return _clockGet; }

    // Sends clock-set messages with the network time to one player, or 17 for every other one.
    virtual void requestClockSync(int32_t networkTimeMs, int player);

    void setHost(bool on) { _host = on; }
    void setInSession(bool on) { _inSession = on; }
    bool isHost() const { return _host; }
    bool inSession() const { return _inSession; }

private:
    ClockSetFn _clockSet = nullptr;
    ClockGetFn _clockGet = nullptr;
    bool _host = false;
    bool _inSession = false;
};
