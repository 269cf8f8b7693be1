#pragma once
// Simulation time in seconds, derived from the real-time source. One clock exists at a time,
// created by the game-event handler and reached through theSimulationClock.
#include <cstdint>

class DataStream;
class RealTimeClock;

class SimulationClock {
public:
    enum State { Stopped = 0, Running = 1, Paused = 2 };

    explicit SimulationClock(RealTimeClock* source, int isMaster = 0);
    virtual ~SimulationClock();
    SimulationClock(const SimulationClock&) = delete;
    SimulationClock& operator=(const SimulationClock&) = delete;

    // The value of the last tick; reads no real time.
    virtual double getTime() const;
    // Reverse play, stepping and time mapping serve the playback clock; inert here.
    virtual bool isReversed() const;
    virtual void beginReverse();
    virtual void endReverse();
    virtual void setPlaybackFlag(int flag);
    virtual bool getPlaybackFlag() const;
    virtual void advance(double time);
    virtual double mapTime(double time) const;
    virtual void increaseScale(double delta) = 0;
    virtual void resetScale() = 0;
    virtual void start();
    virtual void stop();
    virtual void setElapsed(double seconds);
    // A time message of the host; sender is the player number the connection gives.
    virtual void receiveTimeUpdate(DataStream& message, int sender);
    virtual double getCurrentTime() const;
    virtual bool isScaled() const;
    virtual double getScale() const;
    virtual int getScaleInt() const;

    void tick();
    void pause();
    void resume();
    // A running clock stands still until unfrozen, as if no real time passed in between; the
    // run state is not touched, so a pause or resume meanwhile still takes effect.
    void freeze();
    void unfreeze();
    bool isFrozen() const { return _frozen; }
    bool isRunning() const { return _state == Running; }
    int state() const { return _state; }
    bool isMaster() const { return _isMaster != 0; }
    double getElapsed() const { return _elapsedReal; }
    uint32_t frameCount() const { return _frameCount; }
    double getTimeOffset() const { return _timeOffset; }
    void setTimeOffset(double seconds) { _timeOffset = seconds; }

protected:
    virtual double computeTime() = 0;
    // The real time of the source less every frozen interval; it stands while frozen.
    double realNow() const;
    // The clock time while not running: the real time that had passed at the pause.
    double frozenTime() const { return _pauseReal - _startReal; }

    double _startReal = 0.0;
    double _pauseReal = 0.0;
    double _timeOffset = 0.0;
    double _elapsedReal = 0.0;
    uint32_t _frameCount = 0;
    RealTimeClock* _source;
    int _state = Stopped;
    double _currentTime = 0.0;
    int _isMaster;
    bool _frozen = false;
    double _frozenAt = 0.0;
    double _frozenFor = 0.0;
    // Set by clocks whose time fields another thread writes: their tick holds the clock lock.
    bool _guarded = false;
};

// The process-wide recursive lock of the clock that the network session thread sets.
void lockSimClock();
void unlockSimClock();

struct SimClockLockGuard {
    SimClockLockGuard() { lockSimClock(); }
    ~SimClockLockGuard() { unlockSimClock(); }
    SimClockLockGuard(const SimClockLockGuard&) = delete;
    SimClockLockGuard& operator=(const SimClockLockGuard&) = delete;
};

extern SimulationClock* theSimulationClock;
