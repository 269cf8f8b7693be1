// Fuzz target: bytes as a brain's rules, one record a line, fields split by '|':
//   R|<continue flag>                                          a new rule
//   C|<condition>|<operator>|<logical operator>|<Param1>       a BrainCondition record
//   A|<type code>|<category>|<ripple size>|<ripple space>|<fire interval>|<brain>   an action
// The rules are built as the mission loader builds them and run 10 brain cycles, a second
// apart, on an aircraft with a target, a wingman and the tracks of its fire control.
#include "kernel/SimObjectIndex.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditionBuilder.h"
#include "MCockpit/BrainFireControl.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"
#include "platform/time.h"
#include "tests/support/RunningMission.h"

namespace {

constexpr size_t kMaxRules = 64;
// C and A records draw on the same count, and a line of an unknown kind uses it up too, because
// the count goes up before the kind is looked at. What comes after the sixteenth record is passed
// over until the next R line.
constexpr size_t kMaxRecordsPerRule = 16;

// Empty fields are kept, so a field's place in the line is its index: "C||0" gives "C", "" and
// "0". An empty line gives one empty field, so the result has at least one entry.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

std::string field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }
int32_t number(const std::vector<std::string>& f, size_t i) { return plat::crt::atoi(field(f, i).c_str()); }

// Built on first use and kept for the life of the process, so the inputs of a run share one
// registry and the builders can hold a plain pointer to it.
EnumRegistry& keywords() {
    static EnumRegistry* k = buildEnumRegistry();
    return *k;
}

// The rule being read: its condition records are built when the next rule starts.
struct PendingRule {
    BrainRule* rule = nullptr;
    std::unique_ptr<RuleConditionBuilder> conditions;
    size_t records = 0;
};

// Closes the pending rule, if there is one, and files it under number n. The first R line finds
// nothing pending, yet its number 0 is spent, so the rules are numbered 1, 2, 3 in input order.
void finish(PendingRule& p, BrainRuleList& list, int32_t n) {
    if (!p.rule) return;
    p.rule->condition = p.conditions->take();
    list.insert(p.rule, n);
    // Resets the record count and frees the builder. The rule itself lives on in the list.
    p = PendingRule();
}

// The vector owns the entity. The returned pointer stays good when the vector grows, since only
// the unique_ptr moves.
CEntity* place(std::vector<std::unique_ptr<CEntity>>& all, int sequence, int side, const Vec3& at) {
    all.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
    CEntity* e = all.back().get();
    e->descriptor()->side = side;
    e->motion()->setCategoryFromObjectType();
    e->motion()->setPose(Pose(at, EulerAngles()));
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SimGameEventHandler& h = runningMission();
    const std::string text(reinterpret_cast<const char*>(data), size);

    BrainRuleList rules;
    PendingRule pending;
    int32_t ruleNumber = 0;
    size_t ruleCount = 0;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> f = split(text.substr(lineStart, end - lineStart));
        // For a last line without a newline this becomes size + 1, which ends the loop.
        lineStart = end + 1;
        const std::string kind = field(f, 0);
        if (kind == "R") {
            // Ends the reading altogether. The 64th rule is still pending here and is filed by the
            // call after the loop.
            if (ruleCount == kMaxRules) break;
            finish(pending, rules, ruleNumber++);
            ++ruleCount;
            pending.rule = new BrainRule;
            pending.rule->continueFlag = number(f, 1) != 0 ? 1 : 0;
            pending.rule->actions = new BrainActionList;
            pending.conditions = std::make_unique<RuleConditionBuilder>(&keywords());
        } else if (pending.rule && pending.records < kMaxRecordsPerRule) {
            ++pending.records;
            if (kind == "C") {
                pending.conditions->addRecord(field(f, 1), field(f, 2), field(f, 3), field(f, 4));
            } else if (kind == "A") {
                auto* link = new BrainActionLink;
                // A type code that names no action gives a null pointer. The link is appended all
                // the same, so the cycles also run links without an action.
                link->action = makeBrainAction(number(f, 1), field(f, 6), number(f, 2), number(f, 3), number(f, 4),
                                               number(f, 5));
                pending.rule->actions->append(link);
            }
        }
    }
    finish(pending, rules, ruleNumber);

    {
        // This block ends before the rules do, so the brains that point at the list are destroyed
        // first.
        std::vector<std::unique_ptr<CEntity>> entities;
        CEntity* me = place(entities, 1, 1, Vec3(150000, 150000, 3000));
        CEntity* wingman = place(entities, 2, 1, Vec3(150100, 150000, 3000));
        CEntity* bandit = place(entities, 3, 2, Vec3(150000, 154000, 3000));
        CEntity* truck = place(entities, 4, 2, Vec3(149000, 151000, 0));
        // The truck is built from the same class as the aircraft; this flag and its height of 0
        // set it apart.
        truck->descriptor()->groundObject = 1;
        Formation flight(1, 1, "Austin");
        flight.setMember(0, me->descriptor()->id);
        flight.setMember(1, wingman->descriptor()->id);
        me->descriptor()->formation->formation = wingman->descriptor()->formation->formation = &flight;
        wingman->descriptor()->formation->position = 1;
        flight.addWaypoint(150000, 160000, 3000, 0.0, 1, "WP1", -1);

        MBrain& brain = *me->brain();
        brain.setRules(&rules, false);
        brain.initBrain(false);
        // The search radar finds the bandit and the truck in the object index.
        for (CEntity* e : {bandit, truck}) {
            SphereRecord r;
            r.radius = 10.0f;
            r.worldCentre = e->motion()->getPosition(SimTime(h.getSimTime()));
            if (theSimObjectIndex) theSimObjectIndex->update(e, r);
        }
        brain.setTarget(bandit);
        wingman->brain()->setTarget(bandit);
        for (int cycle = 0; cycle < 10; ++cycle) {
            // The scan is called directly, then the clock moves on and a frame is stepped so that
            // events scheduled by the actions can fall due within the ten seconds.
            brain.update();
            plat::time::advanceVirtualMs(1000);
            h.stepFrame();
        }
        brain.setRules(nullptr, false);
        // The formation is a local declared after the entities, so it is destroyed before them.
        // Clearing the pointers keeps the entities' destructors from reaching a dead formation.
        for (auto& e : entities) e->descriptor()->formation->formation = nullptr;
        if (theSimObjectIndex)
            for (auto& e : entities) theSimObjectIndex->remove(e.get());
    }
    return 0;
}
