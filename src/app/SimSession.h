#pragma once
// Brings the game-wide managers into existence in a fixed order, each in its process-wide
// pointer, and takes them down; the front end posts game events through it.
#include <cstdint>
#include <vector>

class SimSession {
public:
    // How long stop waits for the worker threads before it goes on.
    static constexpr int kWorkerWaitMs = 10000;

    SimSession();
    virtual ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    virtual bool first() { return true; }
    virtual bool second() { return true; }

    // False when already started.
    bool start();
    // Ends the running mission and deletes the managers; false when not started.
    bool stop();
    bool isStarted() const { return _state == 1; }

    // Posts the game event (id not 0) with the pair of words as payload; 0.
    int postGameEventCallback(int id, int32_t word0, int32_t word1);
    // The ids posted through postGameEventCallback, oldest first.
    const std::vector<int>& postedEvents() const { return _posted; }

    // The order of the last stop's deletions, by name.
    static const std::vector<const char*>& lastStopOrder();

private:
    int _state = 0;
    std::vector<int> _posted;
};

extern SimSession* theSimSession;
