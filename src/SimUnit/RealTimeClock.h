#pragma once
// The real-time source of the simulation clocks: seconds from the system's millisecond tick,
// counted from the clock's own creation so that the 32-bit tick may wrap underneath.
#include <cstdint>

class RealTimeClock {
public:
    RealTimeClock();
    virtual ~RealTimeClock();

    virtual void reset(double value);
    virtual void start();
    virtual void stop();
    virtual void set(double value);
    virtual double get() const;
    virtual bool isRunning() const;

private:
    double now() const;

    uint32_t _originTick;
    bool _running = false;
    double _base = 0.0;
    double _value = 0.0;
};

extern RealTimeClock* theRealTimeClock;
