/*
 * Counts each wait from the check that fired, so a late check shifts later firings and missed
 * intervals are not made up.
 */
#include "kernel/IntervalTimer.h"

#include "kernel/SimHelpers.h"

IntervalTimer::IntervalTimer(float minimum, float interval, int random)
    : minimum_(minimum), interval_(interval), random_(random) {}

bool IntervalTimer::isDue(double t) {
    if (last_ <= t && t <= next_) return false;
    last_ = t;
    float step = interval_;
    if (random_ != 0) {
        step = minimum_ + (static_cast<float>(simRandom()) / 32767.0f) * (interval_ - minimum_);
        // A negative minimum can draw a negative step, which would put next_ before last_.
        if (step < 0.0f) step = 0.0f;
    }
    next_ = last_ + step;
    return true;
}
