#pragma once
// Brings the game-wide managers into existence in a fixed order, each in its process-wide
// pointer, and takes them down in the reverse order.
class SimSession {
public:
    SimSession();
    virtual ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // False when already started.
    bool start();
    // Ends the running mission and deletes the managers; false when not started.
    bool stop();
    bool isStarted() const { return _state == 1; }

private:
    int _state = 0;
};
