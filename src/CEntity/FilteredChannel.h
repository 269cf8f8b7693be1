#pragma once
// A kinematic channel fed with received samples: it keeps the last few (value, time) samples
// and re-aims its rate so that the extrapolation blends from where it is now into the line
// the samples describe within the smoothing time constant.
#include "CEntity/KinematicChannel.h"

class FilteredChannel : public KinematicChannel {
public:
    static constexpr int kMaxHistory = 6;
    // Samples a hair apart in time, or a tiny time constant, would aim at rates no float
    // holds; nothing real moves faster than this.
    static constexpr double kMaxRate = 1.0e9;

    struct Sample {
        float value = 0.0f;
        double time = 0.0;
    };

    // A new channel is frozen, does not wrap and has a time constant of 1 s.
    explicit FilteredChannel(int historyLength = 4);

    // Starts the channel again at a value, time and rate (no acceleration); the history then
    // holds this one sample.
    void restart(float v, double time, float r);
    // A frozen channel takes the value as it is; otherwise the sample joins the history
    // (unwrapped against it on a wrapping channel) and the channel is re-aimed at now.
    void addSample(float v, double time, double now);
    // The same at the simulation clock's time.
    void addSample(float v, double time);

    void setTimeConstant(double c) { _timeConstant = c; }
    double timeConstant() const { return _timeConstant; }
    int historyLength() const { return _length; }
    int sampleCount() const { return _count; }
    // Oldest first.
    const Sample& sample(int i) const { return _history[i]; }

private:
    void push(float v, double time);
    void unwrapHistory();
    void reaim(double now);

    Sample _history[kMaxHistory];
    int _length;
    int _count = 0;
    double _timeConstant = 1.0;
};
