// A mission library of our own: a global character and the characters of Truck1 and Austin2
// that fly the sample mission through the exported script functions. Every call it makes and
// receives goes to a trace the tests read (testMissionTrace).
#include <cstdio>
#include <cstring>
#include <string>

#include "SimApi/SimApi.h"
#include "gamedb/MissionDllCharacter.h"

// Every exported function, bound when the library loads: a missing one fails the load.
#define SIMAPI(ret, name, args) reinterpret_cast<const void*>(&name),
extern "C" {
extern __attribute__((visibility("default"))) const void* const testMissionImports[];
}
const void* const testMissionImports[] = {
#include "SimApi/SimApiExports.def"
};
#undef SIMAPI

namespace {

std::string gTrace;

void trace(const std::string& line) { gTrace += line + "\n"; }

class Character : public MissionDllCharacter {
public:
    explicit Character(const char* name) : _name(name) {}
    void attach(uint32_t handle) override {
        _handle = int32_t(handle);
        trace(_name + " attach " + std::to_string(_handle));
    }
    void start() override {
        trace(_name + " start");
        onStart();
    }
    int32_t notify(int32_t id) override {
        trace(_name + " notify " + std::to_string(id) + " at " + std::to_string(int(Sim_Behavior_GetTime())));
        onNotify(id);
        return 0;
    }
    void stop() override { trace(_name + " stop"); }
    void restart() override { trace(_name + " restart"); }
    void end() override { trace(_name + " end"); }

protected:
    virtual void onStart() {}
    virtual void onNotify(int32_t) {}
    std::string _name;
    int32_t _handle = -1;
};

// "Welcome" five seconds into the mission, reported to the debrief.
class Global : public Character {
public:
    Global() : Character("GlobalCharacter") {}

protected:
    void onStart() override { trace("schedule " + std::to_string(Sim_Behavior_Schedule(0, 5.0, 1))); }
    void onNotify(int32_t id) override {
        if (id != 1) return;
        Sim_Script_TdisplayText(0, "Welcome");
        Sim_Actions_SubmitDebriefEvent("Welcome");
    }
};

// Follows the supply road and logs every ten seconds.
class Truck : public Character {
public:
    Truck() : Character("Truck1Character") {}

protected:
    void onStart() override {
        Sim_Script_MtrackPath(_handle, "RoadPath", 1, 0.0f, 0.0f, 0.0f, -1.0);
        trace("path error " + std::to_string(Sim_Conditions_GetLastBehaviorApiError()));
        Sim_Behavior_ScheduleInterval(_handle, 1.0, 10.0, 2);
    }
    void onNotify(int32_t id) override {
        if (id != 2) return;
        char line[64];
        std::snprintf(line, sizeof line, "Truck1 on the road at %d s", int(Sim_Behavior_GetTime()));
        Sim_Actions_LogMessage(_handle, line);
    }
};

// Navigates along its flight plan, one manoeuvre a cycle.
class Austin : public Character {
public:
    Austin() : Character("Austin2Character") {}

protected:
    void onStart() override {
        Sim_BActions_Navigate(_handle);
        Sim_Behavior_ScheduleInterval(_handle, 2.0, 5.0, 3);
    }
    void onNotify(int32_t id) override {
        if (id != 3) return;
        Sim_Behavior_SetEndCycle(_handle);
        Sim_BActions_Navigate(_handle);
    }
};

Global gGlobal;
Truck gTruck;
Austin gAustin;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool init() {
    trace("init");
    return true;
}

extern "C" __attribute__((visibility("default"))) MissionDllCharacter* getCharacterInterface(const MissionName* name) {
    if (!name || !name->text) return nullptr;
    const std::string n(name->text, size_t(name->length > 0 ? name->length : 0));
    if (n == "GlobalCharacter") return &gGlobal;
    if (n == "Truck1Character") return &gTruck;
    if (n == "Austin2Character") return &gAustin;
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) int32_t vexaMissionAbiVersion() { return kMissionAbiVersion; }

extern "C" __attribute__((visibility("default"))) const char* testMissionTrace() { return gTrace.c_str(); }
extern "C" __attribute__((visibility("default"))) void testMissionClearTrace() { gTrace.clear(); }

// The benchmark's loop of condition calls, made from library code as a mission's would be.
extern "C" __attribute__((visibility("default"))) double testMissionTargetRangeLoop(int32_t handle, int32_t calls) {
    double sum = 0.0;
    for (int32_t i = 0; i < calls; ++i) sum += Sim_BConditions_TargetRange(handle);
    return sum;
}
