#pragma once
// One pass of the main loop as an ordered list of named steps, each timed. A step returns
// nothing (the pass goes on) or a FramePass::Outcome; a step added without a function is a
// placeholder that costs one test per pass and is neither run nor timed.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class FramePass {
public:
    enum Outcome {
        Next,     // go on with the next step
        EndPass,  // end the pass; the loop is called again at once
        Sleep,    // end the pass; the loop waits for the next message
    };

    struct StepTimes {
        std::string name;
        uint64_t runs = 0;
        int64_t totalNs = 0;
        int64_t maxNs = 0;
        double meanMs() const { return runs ? double(totalNs) / double(runs) * 1e-6 : 0.0; }
        double maxMs() const { return double(maxNs) * 1e-6; }
    };

    // Appends a step.
    template <class F>
    void add(std::string name, F&& fn) {
        if constexpr (std::is_null_pointer_v<std::decay_t<F>>) {
            addStep(std::move(name), {});
        } else if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            addStep(std::move(name), [f = std::forward<F>(fn)]() mutable {
                f();
                return Next;
            });
        } else {
            addStep(std::move(name), std::function<Outcome()>(std::forward<F>(fn)));
        }
    }
    void add(std::string name) { addStep(std::move(name), {}); }

    // Runs the steps in order; true unless a step answered Sleep.
    bool run();

    const std::vector<StepTimes>& times() const { return _times; }
    std::vector<std::string> names() const;
    uint64_t passes() const { return _passes; }
    void resetTimes();
    // One line per step that ran: mean and longest time since the last reset.
    std::string report() const;

private:
    void addStep(std::string name, std::function<Outcome()> fn);

    std::vector<std::function<Outcome()>> _steps;
    std::vector<StepTimes> _times;
    uint64_t _passes = 0;
};
