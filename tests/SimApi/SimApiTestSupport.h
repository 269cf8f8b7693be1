#pragma once
// A mission run tree whose mission M1 has our own mission library and the entities Truck1
// and Austin2 that its characters drive.
#include <filesystem>
#include <string>

#include "MBrain/CharacterTimer.h"
#include "gamedb/MissionDllLoader.h"
#include "SimApi/ScriptFrame.h"
#include "SimApi/SimApi.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimListenerRegistry.h"
#include "mission/MissionTestFixture.h"
#include "platform/dl.h"

class LibraryMissionTest : public MissionTest {
protected:
    void SetUp() override {
        {
            const std::string off = "IsValidWithoutDll=0";
            tree.settings.replace(tree.settings.find(off), off.size(), "IsValidWithoutDll=1\r\nLogEntity1=Truck1");
        }
        tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|X|Y|Z|BrainControlled",
                                                  "E1|Thing|0|0|0|0", "Truck1|Thing|1000|0|0|0", "Austin2|Thing|1100|0|0|1"});
        tree.tables["missions/M1/ReactionEvent"] = rows({"Name|DebriefEventPtr|MaxExecutions|MsgPtr",
                                                         "Alpha|0|2|[None]", "Bravo|BravoDown|1|[None]", "[None]|none|1|none"});
        tree.tables["missions/M1/EventAction"] =
            rows({"EventNamePtr|NamePtr|Param1|Param2", "Bravo|SENDCOMMAND|Truck1|5", "Bravo|Set Mission Var|Score|3"});
        tree.tables["missions/M1/EventCondition"] =
            rows({"EventNamePtr|ConditionType|OperatorType|Param1|Param2", "Alpha|random|<|50|x"});
        tree.tables["missions/M1/Path"] = rows({"Name|Description|IsFlightPlan", "RoadPath|Supply road|0"});
        tree.tables["missions/M1/Waypoint"] = rows({"PathPtr|Index|Name|X|Y|Z|Stage|Speed", "RoadPath|0|A|1000|0|0|General|10",
                                                    "RoadPath|1|B|1000|500|0|General|10"});
        simapi::resetBehaviorsLog();
        start();
        if (HasFatalFailure()) return;
        // The library as the mission names it, in other letters.
        std::filesystem::create_directories(tree.run + "/Resource/Missions/Dlls");
        const std::string installed = tree.run + "/Resource/Missions/Dlls/m1.SO";
        std::filesystem::copy_file(VEXA_TEST_MISSION, installed);
        // Our own reference to the installed file keeps the library the mission opens, and
        // its trace, across the missions' unloads.
        library = plat::dl::load(installed);
        ASSERT_NE(library, nullptr);
        traceFn = reinterpret_cast<const char* (*)()>(plat::dl::symbol(library, "testMissionTrace"));
        clearFn = reinterpret_cast<void (*)()>(plat::dl::symbol(library, "testMissionClearTrace"));
        ASSERT_TRUE(traceFn && clearFn);
    }
    void TearDown() override {
        stop();
        simapi::resetBehaviorsLog();
        simapi::setLastError(0);
        plat::dl::unload(library);
    }
    // Loads mission 1 and starts it: the entities come alive and their characters start.
    void loadMission() {
        loadAll(1);
        ASSERT_TRUE(loader->missionLibrary() && loader->missionLibrary()->isLoaded()) << log;
        GameEventPayload run;
        run.word1 = 0;
        theSimGameEventHandler->postGameEvent(GameEvent::MissionStart, &run);
    }
    std::string trace() const { return traceFn(); }
    int traceCount(const std::string& line) const {
        const std::string t = trace();
        int n = 0;
        for (size_t p = t.find(line); p != std::string::npos; p = t.find(line, p + 1)) ++n;
        return n;
    }
    // Runs the frame loop for seconds of simulation time in 50 ms frames.
    void run(double seconds) {
        SimGameEventHandler* h = theSimGameEventHandler;
        const double end = h->getSimTime() + seconds;
        for (int i = 0; i < 100000 && h->getSimTime() < end; ++i) {
            plat::time::advanceVirtualMs(50);
            h->simulationPass();
        }
    }
    int32_t handle(const char* name) { return Sim_Behavior_GetEntityId(name); }

    plat::dl::Library library = nullptr;
    const char* (*traceFn)() = nullptr;
    void (*clearFn)() = nullptr;
};
