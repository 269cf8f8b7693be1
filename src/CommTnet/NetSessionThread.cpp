#include "CommTnet/NetSessionThread.h"

NetSessionThread* theNetSessionThread = nullptr;

NetSessionThread::NetSessionThread() : _channels(std::make_unique<PlayerChannelSet>()) {}
NetSessionThread::NetSessionThread(std::unique_ptr<PlayerChannelSet> channels)
    : _channels(channels ? std::move(channels) : std::make_unique<PlayerChannelSet>()) {}
NetSessionThread::~NetSessionThread() { stop(); }

void NetSessionThread::setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get) {
    _channels->setClockCallbacks(set, get);
}

void NetSessionThread::stop() {}
