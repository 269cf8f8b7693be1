// The rule scan: 300 brains of 4 rules of 2 conditions all due in one frame, the cycle of one
// rule of 3 conditions, and the allocations of cycles that fire nothing (none are expected).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditions.h"
#include "MBrain/RuleOperator.h"
#include "MBrain/RuleValue.h"
#include "MStatus/MStatus.h"
#include "bench/support/AllocationCount.h"
#include "kernel/EntityDescriptor.h"
#include "tests/support/RunningMission.h"

namespace {

constexpr int kAltitude = 4;
constexpr int kTargetRange = 13;
constexpr int kGreater = 1;
constexpr int kLess = 2;

// ALTITUDE > 1e6 and TARGET_RANGE < 5000 (never both), and a third ALTITUDE test when asked.
RuleOperator* condition(int terms) {
    RuleOperator* tree = makeRuleComparison(kGreater, makeRuleCondition(kAltitude), new RuleValueFloat(1e6f));
    tree = new RuleAndOperator(tree, makeRuleComparison(kLess, makeRuleCondition(kTargetRange), new RuleValueFloat(5000.0f)));
    if (terms > 2)
        tree = new RuleAndOperator(tree, makeRuleComparison(kGreater, makeRuleCondition(kAltitude), new RuleValueFloat(-1.0f)));
    return tree;
}

BrainRuleList* rules(int count, int terms) {
    auto* list = new BrainRuleList;
    for (int i = 0; i < count; ++i) {
        auto* r = new BrainRule;
        r->condition = condition(terms);
        r->continueFlag = 1;
        r->actions = new BrainActionList;
        list->insert(r, i + 1);
    }
    return list;
}

struct Fleet {
    explicit Fleet(int count) {
        runningMission();
        list.reset(rules(4, 2));
        for (int i = 0; i < count; ++i) {
            aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 200 + i)));
            aircraft.back()->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
            aircraft.back()->brain()->setRules(list.get(), false);
        }
    }
    std::unique_ptr<BrainRuleList> list;
    std::vector<std::unique_ptr<ControlledAircraft>> aircraft;
};

// One frame in which every brain's scan is due: each runs one cycle.
void BM_FrameOf300Brains(benchmark::State& state) {
    Fleet fleet(300);
    const long before = allocationCount();
    for (auto _ : state)
        for (auto& a : fleet.aircraft) a->brain()->update();
    state.counters["allocs/iter"] = benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameOf300Brains)->Unit(benchmark::kMillisecond);

void BM_OneRuleThreeConditions(benchmark::State& state) {
    runningMission();
    std::unique_ptr<BrainRuleList> list(rules(1, 3));
    ControlledAircraft a(EntityId(28, 900));
    a.brain()->setRules(list.get(), false);
    const long before = allocationCount();
    for (auto _ : state) a.brain()->update();
    state.counters["allocs/iter"] = benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneRuleThreeConditions)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
