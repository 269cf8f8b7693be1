#pragma once
// Simulation time: a double of seconds. 1e8 s stands for "never", 1e7 s for a time stamp
// that has not been set yet.

class SimTime {
public:
    constexpr SimTime() = default;
    constexpr SimTime(double seconds) : s_(seconds) {}
    constexpr operator double() const { return s_; }

    constexpr double seconds() const { return s_; }
    constexpr bool isLater(SimTime o) const { return s_ > o.s_; }
    constexpr bool isEarlier(SimTime o) const { return s_ < o.s_; }

    friend constexpr SimTime operator+(SimTime t, double delta) { return SimTime(t.s_ + delta); }
    SimTime& operator+=(double delta) { s_ += delta; return *this; }
    SimTime& operator-=(double delta) { s_ -= delta; return *this; }

private:
    double s_ = 0.0;
};

inline constexpr double kSimTimeNever = 1e8;
inline constexpr double kSimTimeUnset = 1e7;

// a - b.
constexpr double timeDifference(SimTime a, SimTime b) { return a.seconds() - b.seconds(); }
constexpr bool isLater(SimTime a, SimTime b) { return a.seconds() > b.seconds(); }
// a - b when a is later than b, else 0.
constexpr double timeSince(SimTime a, SimTime b) { return a.seconds() > b.seconds() ? a.seconds() - b.seconds() : 0.0; }
// b - a when a is not later than b, else 0.
constexpr double timeUntil(SimTime a, SimTime b) { return a.seconds() <= b.seconds() ? b.seconds() - a.seconds() : 0.0; }
