#pragma once
// Lowers a channel's volume to silence in 20 ms steps on a short-lived thread of its own;
// when the fade ran to its end the channel stops at its next poll.
#include <atomic>
#include <thread>

class Channel;

class ChannelFader {
public:
    enum State { kCreated = 0, kRunning = 1, kFinished = 3 };
    static constexpr int kStepMs = 20;

    ChannelFader(Channel* channel, int startVolume, int fadeMs);
    ~ChannelFader();
    ChannelFader(const ChannelFader&) = delete;
    ChannelFader& operator=(const ChannelFader&) = delete;

    void start();
    // Stops the fade and waits for its thread.
    void cancel();
    int state() const { return _state.load(); }
    int stepsRun() const { return _steps.load(); }
    int currentVolume() const { return _current.load(); }

private:
    void run();
    Channel* _channel;
    int _start;
    std::atomic<int> _current;
    int _target = -10000;
    float _perMs;
    int _fadeMs;
    std::atomic<int> _state{kCreated};
    std::atomic<int> _steps{0};
    std::atomic<bool> _cancel{false};
    std::thread _thread;
};
