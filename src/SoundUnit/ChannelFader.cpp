/*
 * Runs a channel's fade-out on its own thread: each step lowers the volume through the channel,
 * then sleeps. A fade that is not cancelled ends by setting the channel's done flag, and
 * destruction cancels and joins.
 */
#include "SoundUnit/ChannelFader.h"

#include "SoundUnit/Channel.h"
#include "platform/time.h"

#include <algorithm>

ChannelFader::ChannelFader(Channel* channel, int startVolume, int fadeMs)
    : _channel(channel), _start(startVolume), _current(startVolume), _fadeMs(fadeMs > 0 ? fadeMs : 1) {
    _perMs = float(_target - _start) / float(_fadeMs);
}

ChannelFader::~ChannelFader() { cancel(); }

void ChannelFader::start() {
    // Set before the thread exists, so a very short fade cannot have its finished state
    // overwritten.
    _state = kRunning;
    _thread = std::thread([this] { run(); });
}

void ChannelFader::cancel() {
    _cancel = true;
    if (_thread.joinable()) _thread.join();
}

void ChannelFader::run() {
    const int steps = _fadeMs / kStepMs;
    // From volume 0 over 1000 ms this is -10 per ms, so 50 steps of -200; under 20 ms no step
    // runs.
    const int change = int(_perMs * float(kStepMs));
    for (int i = 0; i < steps && !_cancel; ++i) {
        const int v = std::max(-10000, _current.load() + change);
        _current = v;
        _channel->setAttenuation(v);
        ++_steps;
        plat::time::sleepMs(kStepMs);
    }
    _state = kFinished;
    if (!_cancel) _channel->markFadeDone();
}
