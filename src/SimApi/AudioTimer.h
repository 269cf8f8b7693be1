#pragma once
// A mission message played some time after a mission library asked for it.
#include <cstdint>

#include "SimUnit/SimEvent.h"

class AudioTimer : public SimEvent {
public:
    AudioTimer(int32_t messageId, int32_t channel) : _messageId(messageId), _channel(channel) {}
    int execute() override;
    SimEvent* clone() const override { return new AudioTimer(_messageId, _channel); }
    std::string describe() const override { return "File: SimApi/AudioTimer Class: AudioTimer"; }
    bool rescheduleFromNow() const override { return false; }
    int32_t messageId() const { return _messageId; }
    int32_t channel() const { return _channel; }

private:
    int32_t _messageId;
    int32_t _channel;
};
