// The rule scan: 300 brains of 4 rules of 2 conditions all due in one frame, the cycle of one
// rule of 3 conditions (also as loaded from its texts, firing or not), and the allocations of
// cycles that fire nothing (none are expected).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <memory>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditionBuilder.h"
#include "MBrain/RuleConditions.h"
#include "MBrain/RuleOperator.h"
#include "MBrain/RuleValue.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "bench/support/AllocationCount.h"
#include "gamedb/EnumRegistry.h"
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
    // 300 brains a frame: a three-hundredth of a 16.7 ms frame, nothing allocated.
    BenchGoals(state).timeAtMost(52, "us").counterAtMost("allocs/iter", 0, "allocations");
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
    BenchGoals(state).timeAtMost(53, "ns").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_OneRuleThreeConditions)->Unit(benchmark::kMicrosecond);

CEntity* place(int sequence, int side, const Vec3& at) {
    auto* e = new ControlledAircraft(EntityId(28, sequence));
    e->descriptor()->side = side;
    e->motion()->setCategoryFromObjectType();
    e->motion()->setPose(Pose(at, EulerAngles()));
    return e;
}

// The rule built from condition texts as the mission loader builds it, against a live target,
// with a WAYPOINT action; holds: whether the three conditions hold and the action runs.
void ruleCycle(benchmark::State& state, bool holds) {
    runningMission();
    std::unique_ptr<EnumRegistry> keywords(buildEnumRegistry());
    std::unique_ptr<CEntity> me(place(1, 1, Vec3(150000, 150000, 3000)));
    std::unique_ptr<CEntity> bandit(place(2, 2, Vec3(150000, 154000, 3000)));
    BrainRuleList rules;
    auto* rule = new BrainRule;
    RuleConditionBuilder b(keywords.get());
    b.addRecord("ALTITUDE", ">", "And", holds ? "1000" : "5000");
    b.addRecord("TARGET_RANGE", "<", "And", "5000");
    b.addRecord("TARGET_IS_AN_AIR_TARGET", "==", "And", "True");
    rule->condition = b.take();
    rule->actions = new BrainActionList;
    auto* link = new BrainActionLink;
    link->action = makeBrainAction(BActionWaypoint::kCode, "", 0, 0, 0, 0);
    rule->actions->append(link);
    rules.insert(rule, 1);
    MBrain& brain = *me->brain();
    brain.setRules(&rules, false);
    brain.setTarget(bandit.get());
    const long before = allocationCount();
    for (auto _ : state) brain.update();
    state.counters["allocs/iter"] =
        benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
    brain.setRules(nullptr, false);
}

void BM_LoadedRuleFiring(benchmark::State& state) { ruleCycle(state, true);     BenchGoals(state).timeAtMost(150, "ns").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_LoadedRuleFiring)->Unit(benchmark::kMicrosecond);
void BM_LoadedRuleQuiet(benchmark::State& state) { ruleCycle(state, false);     BenchGoals(state).timeAtMost(42, "ns").counterAtMost("allocs/iter", 0, "allocations");
}
BENCHMARK(BM_LoadedRuleQuiet)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
