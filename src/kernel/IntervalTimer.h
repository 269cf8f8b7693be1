#pragma once
// Tells whether its time has come again, with a fixed interval or one drawn between a
// minimum and a maximum. A new timer fires at its first check with any time below 1e7, and a
// time that jumps backwards makes it fire again.

class IntervalTimer {
public:
    // random != 0: each interval is drawn between minimum and interval.
    IntervalTimer(float minimum, float interval, int random);
    explicit IntervalTimer(float interval) : IntervalTimer(0.0f, interval, 0) {}

    // True when the timer fired (and re-armed): t outside [last, next].
    bool isDue(double t);
    // The same check with the opposite answer (true while waiting).
    bool isWaiting(double t) { return !isDue(t); }
    void setInterval(float interval) { interval_ = interval; }

    double lastTime() const { return last_; }
    double nextTime() const { return next_; }
    float minimum() const { return minimum_; }
    float interval() const { return interval_; }
    bool isRandom() const { return random_ != 0; }

private:
    double last_ = 1e7;
    double next_ = 1e7;
    float minimum_;
    float interval_;
    int random_;
};
