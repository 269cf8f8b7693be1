#include "CEntity/FilteredChannel.h"

#include <algorithm>
#include <cmath>

#include "SimUnit/SimGameEventHandler.h"

FilteredChannel::FilteredChannel(int historyLength)
    : _length(historyLength < 1 ? 1 : (historyLength > kMaxHistory ? kMaxHistory : historyLength)) {
    frozen = 1;
}

void FilteredChannel::restart(float v, double time, float r) {
    KinematicChannel::restart(v, time, r);
    _count = 0;
    push(v, time);
}

void FilteredChannel::push(float v, double time) {
    if (_count == _length) {
        for (int i = 1; i < _count; ++i) _history[i - 1] = _history[i];
        --_count;
    }
    _history[_count].value = v;
    _history[_count].time = time;
    ++_count;
}

void FilteredChannel::addSample(float v, double time) {
    addSample(v, time, theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
}

void FilteredChannel::addSample(float v, double time, double now) {
    if (frozen) {
        value = v;
        return;
    }
    push(v, time);
    if (rangeFlag) unwrapHistory();
    reaim(now);
}

// After a crossing of the wrap seam the older samples (and the channel's own value) are moved
// by the range to the newest side, so that slopes across the seam stay continuous.
void FilteredChannel::unwrapHistory() {
    if (_count < 2) return;
    const float range = maximum - minimum;
    const float half = range * 0.5f;
    const float newest = _history[_count - 1].value;
    if (!(std::fabs(newest - _history[_count - 2].value) > half)) return;
    for (int i = 0; i < _count - 1; ++i) {
        float& old = _history[i].value;
        if (std::fabs(old - newest) > half) old += old < newest ? range : -range;
    }
    if (std::fabs(value - newest) > half) value += value < newest ? range : -range;
}

void FilteredChannel::reaim(double now) {
    double slope = 0.0;
    int pairs = 0;
    for (int i = 1; i < _count; ++i) {
        double dt = _history[i].time - _history[i - 1].time;
        double dv = static_cast<double>(_history[i].value) - _history[i - 1].value;
        if (dt != 0.0 && dv != 0.0) {
            slope += dv / std::fabs(dt);
            ++pairs;
        }
    }
    if (pairs) slope /= pairs;
    slope = std::isnan(slope) ? 0.0 : std::clamp(slope, -kMaxRate, kMaxRate);

    const Sample& last = _history[_count - 1];
    const double blend = _timeConstant;
    if (!(blend > 0.0)) {
        // No blend time: follow the samples' line from the newest sample on.
        KinematicChannel::restart(wrapFlag ? wrap(last.value) : last.value, last.time, static_cast<float>(slope));
        return;
    }
    const double d = elapsed(now);
    double current = value + d * (rate + d * acceleration * 0.5);
    // The extrapolation may have crossed the wrap seam (and been folded) before the samples do:
    // it is taken on the samples' side, or the blend would turn the long way round.
    if (rangeFlag && wrapFlag) {
        const double range = double(maximum) - minimum;
        while (current - last.value > range * 0.5) current -= range;
        while (last.value - current > range * 0.5) current += range;
    }
    const double lead = last.time - now;
    double r;
    if (lead > 0.0 && lead <= blend) {
        r = (last.value + slope * std::fabs(now + blend - last.time) - current) / blend;
    } else if (lead > blend) {
        r = (last.value - current) / lead;
    } else {
        double gap = _count >= 2 ? std::fabs(last.time - _history[_count - 2].time) : 0.0;
        r = (last.value + slope * (now + blend + gap - last.time) - current) / (gap + blend);
    }
    if (!std::isfinite(r)) r = 0.0;
    r = std::clamp(r, -kMaxRate, kMaxRate);
    float v = static_cast<float>(current);
    KinematicChannel::restart(wrapFlag ? wrap(v) : v, now, static_cast<float>(r));
}
