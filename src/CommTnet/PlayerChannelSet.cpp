#include "CommTnet/PlayerChannelSet.h"

PlayerChannelSet::PlayerChannelSet() = default;
PlayerChannelSet::~PlayerChannelSet() = default;

void PlayerChannelSet::setClockCallbacks(ClockSetFn set, ClockGetFn get) {
    _clockSet = set;
    _clockGet = get;
}

// The clock-set messages go out through the player channels once the transports exist.
void PlayerChannelSet::requestClockSync(int32_t, int) {}
