#pragma once
// A benchmark's goal, stated beside its figure: the figure becomes a counter and the goal goes
// into the run's label as "goal <counter> <op> <value> <unit>", several joined by "; ".
// scripts/bench.sh reads both and prints whether each goal is met.
//
//   BenchGoals(state).atMost("ms_per_frame", ms, 5.0, "ms").atLeast("MB_per_s", rate, 200.0, "MB/s");
//
// Where one iteration is the unit of work (a frame, a message, a query), its time is the figure:
// timeAtMost states a goal on the library's own processor time an iteration (wallTimeAtMost on
// its wall time, for work on other threads), in "ns", "us", "ms" or "s".
//
//   BenchGoals(state).timeAtMost(48, "us");
//
// A counter the library finishes (averaged over the iterations, or a rate) takes its goal as it
// stands; a "time_per_..." counter (a rate inverted: seconds a unit of work) in any of those
// units: counterAtMost("time_per_frame", 20, "us"), counterAtMost("allocs/iter", 0, "allocations").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

class BenchGoals {
public:
    explicit BenchGoals(benchmark::State& state) : state_(state) {}
    // The counters and the label are written here, at the end of the statement: a goal's
    // figure is often an allocation count read as the chain's later argument, and writing a
    // counter allocates, which counted the first goal's own counter in the second's figure.
    ~BenchGoals() {
        std::string label;
        for (int i = 0; i < count_; ++i) {
            const Goal& g = goals_[i];
            if (g.counted) state_.counters[g.counter] = g.figure;
            char text[160];
            std::snprintf(text, sizeof text, "%sgoal %s %s %g %s", label.empty() ? "" : "; ", g.counter, g.op, g.goal, g.unit);
            label += text;
        }
        state_.SetLabel(label);
    }
    BenchGoals(const BenchGoals&) = delete;
    BenchGoals& operator=(const BenchGoals&) = delete;

    BenchGoals& atMost(const char* counter, double figure, double goal, const char* unit) {
        return add(counter, true, figure, "<=", goal, unit);
    }
    BenchGoals& atLeast(const char* counter, double figure, double goal, const char* unit) {
        return add(counter, true, figure, ">=", goal, unit);
    }

    BenchGoals& timeAtMost(double goal, const char* unit) { return add("cpu_time", false, 0, "<=", goal, unit); }
    BenchGoals& wallTimeAtMost(double goal, const char* unit) { return add("real_time", false, 0, "<=", goal, unit); }
    BenchGoals& counterAtMost(const char* counter, double goal, const char* unit) {
        return add(counter, false, 0, "<=", goal, unit);
    }

private:
    struct Goal {
        const char* counter;
        bool counted;
        double figure;
        const char* op;
        double goal;
        const char* unit;
    };
    static constexpr int kGoals = 16;
    BenchGoals& add(const char* counter, bool counted, double figure, const char* op, double goal, const char* unit) {
        if (count_ < kGoals) goals_[count_++] = Goal{counter, counted, figure, op, goal, unit};
        return *this;
    }
    benchmark::State& state_;
    Goal goals_[kGoals];
    int count_ = 0;
};
