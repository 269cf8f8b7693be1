// Our own mission library loaded for a mission: its characters, timers and observations,
// the reaction-event lists it reads, and what its unload leaves behind.
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "CEntity/CEntity.h"
#include "SimApi/ScriptObserver.h"
#include "SimApiTestSupport.h"
#include "SimUnit/GameEventRecord.h"
#include "MStatus/StatusEvents.h"
#include "debrief/MissionMessage.h"
#include "debrief/MissionMessageLog.h"
#include "gamedb/MissionDllLoader.h"

namespace {

// Unpacks strings that lie back to back, each ended by a NUL, as the event list functions write
// them. The step is the length plus one for the terminator, so Alpha and Bravo take 6 bytes each.
// An empty string is kept as an element of its own, and the last string must end inside size,
// since each one is read up to its NUL.
std::vector<std::string> split(const char* buffer, int32_t size) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < size;) {
        out.emplace_back(buffer + i);
        i += int32_t(out.back().size()) + 1;
    }
    return out;
}

}  // namespace

TEST_F(LibraryMissionTest, ExportsBindWhenTheLibraryOpens) {
    // The library refers to every export; it opened with every symbol bound at once.
    auto imports = reinterpret_cast<const void* const*>(plat::dl::symbol(library, "testMissionImports"));
    ASSERT_NE(imports, nullptr);
    // The table is a bare pointer array with one entry for each SIMAPI line of SimApiExports.def
    // and carries no length. The bound is kept by hand and must not exceed that number of lines,
    // or the loop reads past the array.
    for (int i = 0; i < 235; ++i) EXPECT_NE(imports[i], nullptr) << i;
}

TEST_F(LibraryMissionTest, CharactersStartWithTheMission) {
    // The fixture's own handle loaded the library earlier, so the trace is emptied first and what
    // follows comes from the mission load.
    clearFn();
    loadMission();
    const std::string t = trace();
    EXPECT_NE(t.find("init"), std::string::npos);
    // The global character goes by handle 0, which the other tests pass as a literal.
    EXPECT_NE(t.find("GlobalCharacter attach 0"), std::string::npos) << t;
    EXPECT_NE(t.find("Truck1Character attach " + std::to_string(handle("Truck1"))), std::string::npos) << t;
    EXPECT_NE(t.find("Austin2Character start"), std::string::npos) << t;
    // The truck found its road; E1 has no character of its own.
    EXPECT_NE(t.find("path error 0"), std::string::npos) << t;
    // Global, Truck1 and Austin2 attach. For E1 the library's getCharacterInterface returns null,
    // so a fourth line would mean a character went to the wrong entity.
    EXPECT_EQ(traceCount("attach"), 3) << t;
}

// An aborted or replaced mission ends its characters as an ordinary unload does; only its
// results go unrecorded.
TEST_F(LibraryMissionTest, AnAbortedMissionEndsItsCharacters) {
    loadMission();
    // Cleared after the load, so that the counts below belong to the unload. The trace can still
    // be read afterwards because the fixture holds its own reference to the library.
    clearFn();
    loader->unloadAborted();
    EXPECT_EQ(traceCount("GlobalCharacter end"), 1);
    EXPECT_EQ(traceCount("Truck1Character end"), 1);
}

TEST_F(LibraryMissionTest, ScheduledCallbacks) {
    loadMission();
    clearFn();
    // No delay and no interval: called back in the call.
    EXPECT_EQ(Sim_Behavior_Schedule(0, 0.0, 7), 0);
    // Global acts on id 1 alone, so ids 7 and 3 in this test leave a trace line and have no
    // further effect.
    EXPECT_EQ(traceCount("GlobalCharacter notify 7"), 1);
    // Now, then every 5 s from the due time.
    const int t0 = int(Sim_Behavior_GetTime());
    EXPECT_GT(Sim_Behavior_ScheduleInterval(0, 0.0, 5.0, 3), 0);
    // Eleven seconds cover the calls at t0, t0 + 5 and t0 + 10 and end before the one at t0 + 15.
    run(11.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(traceCount("GlobalCharacter notify 3 at " + std::to_string(t0 + 5 * k)), 1) << trace();
    // An entity without a character.
    EXPECT_EQ(Sim_Behavior_Schedule(handle("E1"), 10.0, 1), -1);
    // Error 1 stands for a known entity that has no character, error 3 below for a handle that
    // belongs to no entity.
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 1);
    EXPECT_EQ(Sim_Behavior_Schedule(12345, 10.0, 1), -1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 3);
}

TEST_F(LibraryMissionTest, TimesATimerCannotTakeAreRefused) {
    loadMission();
    // Taken after the load, because the characters' own start timers are already waiting by then.
    // The same number at the end shows that no refused call queued anything.
    const size_t pending = theSimGameEventHandler->pendingCount();
    struct Case {
        double delay, interval;
        int32_t result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An interval of 0.0 means no repeat and is accepted elsewhere, but 0.005 is refused as too
    // short. A result of 0 is also what an immediate callback returns, so the loop needs the error
    // code to tell a refusal from a success.
    const Case cases[] = {{-1.0, 0.0, 0}, {nan, 0.0, 0}, {1.0, nan, 0}, {1.0, 0.005, 0}, {1.0, -2.0, 0},
                          {std::numeric_limits<double>::infinity(), 0.0, 0}};
    for (const Case& c : cases) {
        // Reset in each round, so that the 4 comes from this case and not from the one before.
        simapi::setLastError(0);
        EXPECT_EQ(Sim_Behavior_ScheduleInterval(0, c.delay, c.interval, 4), c.result) << c.delay << " " << c.interval;
        EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4) << c.delay << " " << c.interval;
    }
    Sim_Actions_PlaySound(0, 1, -3.0, 1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4);
    EXPECT_EQ(theSimGameEventHandler->pendingCount(), pending);
    EXPECT_EQ(traceCount("notify 4"), 0);
}

TEST_F(LibraryMissionTest, ObservedDestructionCallsBackOnce) {
    loadMission();
    clearFn();
    const int32_t e1 = handle("E1");
    // The arguments are the observer (0, the global character), the subject and the id handed to
    // notify.
    const int32_t id = Sim_Actions_ObserveEventDestroyed(0, e1, 9);
    ASSERT_GT(id, 0);
    CEntity* subject = simapi::getEntityByHandle(e1);
    CEntity* other = simapi::getEntityByHandle(handle("Truck1"));
    // Both records have kind 0, a destruction. The first is about Truck1 and must not match the
    // observed subject, so the two together give one callback.
    theSimGameEventHandler->notifyListeners(GameEventRecord(0, other));
    theSimGameEventHandler->notifyListeners(GameEventRecord(0, subject));
    EXPECT_EQ(traceCount("GlobalCharacter notify 9"), 1);
    // A hit is another kind of event.
    theSimGameEventHandler->notifyListeners(HitEventRecord(subject, 50, false, nullptr));
    EXPECT_EQ(traceCount("GlobalCharacter notify 9"), 1);
    Sim_Actions_Unobserve(id);
    theSimGameEventHandler->notifyListeners(GameEventRecord(0, subject));
    EXPECT_EQ(traceCount("GlobalCharacter notify 9"), 1);
    // An observer without a character, or a subject nobody has.
    EXPECT_EQ(Sim_Actions_ObserveEventDestroyed(e1, e1, 1), 0);
    // The observer is valid here and the subject is not, which gives error 3 as an unknown handle
    // does for Schedule.
    EXPECT_EQ(Sim_Actions_ObserveEventDestroyed(0, 4242, 1), 0);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 3);
}

TEST_F(LibraryMissionTest, HitObservationAboveItsThreshold) {
    loadMission();
    clearFn();
    const int32_t e1 = handle("E1");
    // The threshold is 2 and the notify id 11. The comparison is strict: a hit of 2 stays silent
    // and a hit of 3 calls back.
    ASSERT_GT(Sim_Actions_ObserveEventHit(0, e1, 2, 11), 0);
    CEntity* subject = simapi::getEntityByHandle(e1);
    theSimGameEventHandler->notifyListeners(HitEventRecord(subject, 2, false, nullptr));
    EXPECT_EQ(traceCount("notify 11"), 0);
    theSimGameEventHandler->notifyListeners(HitEventRecord(subject, 3, false, nullptr));
    EXPECT_EQ(traceCount("notify 11"), 1);
}

TEST_F(LibraryMissionTest, MissionsInARowLeaveNoTimersListenersOrObservers) {
    // Listeners and queued events need not drop to zero after an unload, so the first round
    // records what remains and the later rounds must match it. Growth from round to round would be
    // a leak.
    size_t listeners = 0, observers = 0, timers = 0;
    for (int round = 0; round < 3; ++round) {
        loadMission();
        // A failed ASSERT inside loadMission returns from that helper alone, so the test has to
        // stop itself here.
        if (HasFatalFailure()) return;
        // The observation and the repeating timer are left open on purpose, so that the unload has
        // something to clear up.
        ASSERT_GT(Sim_Actions_ObserveEventDestroyed(0, handle("E1"), 1), 0);
        ASSERT_GT(Sim_Behavior_ScheduleInterval(0, 1.0, 1.0, 2), 0);
        loader->unloadAborted();
        EXPECT_EQ(simapi::observerCount(), 0u);
        EXPECT_EQ(CharacterTimer::liveCount(), 0u);
        if (round == 0) {
            listeners = SimListenerRegistry::instance().totalCount();
            observers = simapi::observerCount();
            timers = theSimGameEventHandler->pendingCount();
        } else {
            EXPECT_EQ(SimListenerRegistry::instance().totalCount(), listeners) << round;
            EXPECT_EQ(simapi::observerCount(), observers) << round;
            EXPECT_EQ(theSimGameEventHandler->pendingCount(), timers) << round;
        }
    }
    // Nothing calls into the library once it has gone.
    clearFn();
    // A surviving one-second timer would come due within these three seconds and write to the
    // trace.
    run(3.0);
    EXPECT_EQ(trace(), "");
}

TEST_F(LibraryMissionTest, BehaviourLogHoldsTheLoggedEntityOnly) {
    loadMission();
    // The fixture's settings name Truck1 as LogEntity1, so its messages reach the file. The call
    // for Austin2 also returns true although nothing is written, so the result does not tell
    // whether a line was logged.
    EXPECT_TRUE(Sim_Actions_LogMessage(handle("Truck1"), "one"));
    EXPECT_TRUE(Sim_Actions_LogMessage(handle("Austin2"), "not logged"));
    EXPECT_TRUE(Sim_Actions_LogMessage(handle("Truck1"), "two"));
    // The unset settings resolve to -1, which is then logged too.
    EXPECT_TRUE(Sim_Actions_LogMessage(-1, "minus one"));
    // A null message still returns true. The refusal shows in the error code and in the missing
    // line.
    EXPECT_TRUE(Sim_Actions_LogMessage(handle("Truck1"), nullptr));
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4);
    std::ifstream in(tree.run + "/BehaviorsLog.txt");
    std::stringstream s;
    s << in.rdbuf();
    // The truck's own log timer first comes due after one second, and no frame runs in this test,
    // so the file holds just the lines written above.
    EXPECT_EQ(s.str(), "one\ntwo\nminus one\n");
}

TEST_F(LibraryMissionTest, HandlesAndTheLastError) {
    loadMission();
    // A marker value. A successful GetEntityId leaves the last error as it was, while
    // IsEntityAlive below resets it to 0, so a caller cannot rely on every function clearing it.
    simapi::setLastError(5);
    EXPECT_EQ(Sim_Behavior_GetEntityId("GlobalCharacter"), 0);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 5);
    EXPECT_EQ(Sim_Behavior_GetEntityId("Nobody"), -1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 2);
    (void)Sim_Conditions_IsEntityAlive(handle("Truck1"));
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 0);
    EXPECT_EQ(Sim_Behavior_GetEntityId(nullptr), -1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4);
    EXPECT_EQ(Sim_Behavior_GetSoundId("NoSuchMessage"), -1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 1);
    EXPECT_EQ(Sim_Conditions_GetCharacterCallInterval(0), 3.0);
    // An unknown handle gets a very long interval instead of an error value such as -1.
    EXPECT_EQ(Sim_Conditions_GetCharacterCallInterval(777), 1000000.0);
}

TEST_F(LibraryMissionTest, ReactionEventLists) {
    loadMission();
    char buffer[128];
    // The limit comes from the MaxExecutions column of the fixture's ReactionEvent rows, and an
    // unknown event gives -1. The row named [None] does not appear among the names below.
    EXPECT_EQ(Sim_Conditions_GetEventMaxExecutions("Alpha"), 2);
    EXPECT_EQ(Sim_Conditions_GetEventMaxExecutions("Nope"), -1);
    // Alpha\0Bravo\0 is 12 bytes: 10 hold the first name only, and the total says it was cut.
    EXPECT_EQ(Sim_Conditions_GetEventNames(0, buffer, 10), 12);
    EXPECT_EQ(split(buffer, 6), std::vector<std::string>({"Alpha"}));
    EXPECT_EQ(Sim_Conditions_GetEventNames(0, buffer, 128), 12);
    EXPECT_EQ(split(buffer, 12), std::vector<std::string>({"Alpha", "Bravo"}));
    const int32_t n = Sim_Conditions_GetEventActions("Bravo", buffer, 128);
    // The result is the full size needed, even when the buffer is smaller. Splitting n bytes is
    // valid only if they all fit; here they come to 24 + 25 + 26 = 75.
    ASSERT_LT(n, 128);
    // Each action takes four strings, its type and three parameters, with empty strings as padding
    // so that a reader can step by four.
    EXPECT_EQ(split(buffer, n), std::vector<std::string>({"ActionCommand", "Truck1", "5", "", "ActionVariable", "Score", "=",
                                                         "3", "ActionDebrief", "BravoDown", "", ""}));
    // A debrief entry of "0" and a message of "[None]" add nothing.
    EXPECT_EQ(Sim_Conditions_GetEventActions("Alpha", buffer, 128), 0);
    const int32_t c = Sim_Conditions_GetEventConditions("Alpha", buffer, 128);
    // Conditions use the same groups of four. The row's second parameter, x, comes out as an empty
    // string for a random condition.
    EXPECT_EQ(split(buffer, c), std::vector<std::string>({"ConditionRandom", "<", "50", ""}));
    // Bad buffers write nothing.
    EXPECT_EQ(Sim_Conditions_GetEventNames(0, nullptr, 10), 0);
    // A null buffer gives error 4, a size of zero error 5.
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4);
    EXPECT_EQ(Sim_Conditions_GetEventNames(0, buffer, 0), 0);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 5);
    EXPECT_EQ(Sim_Conditions_GetEventActions(nullptr, buffer, 128), 0);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4);
}

TEST_F(LibraryMissionTest, ReportsGoToTheMessageLog) {
    loadMission();
    MissionMessageLog* messages = loader->messageLog();
    // The load may already have logged messages, so the checks count from here.
    const int before = messages->size();
    Sim_Actions_SubmitDebriefEvent("Convoy seen");
    Sim_Behavior_SetReactionOccurred("Alpha");
    Sim_Script_TmissionPassed(0);
    Sim_Actions_SetMissionFailedIfNotPassed();
    // The debrief's own pass message follows the script's.
    ASSERT_EQ(messages->size(), before + 4);
    // The entries keep the order of the calls: type 14 holds the submitted text as its name, type
    // 13 reports the reaction, and the two of type 3 are the passes.
    EXPECT_EQ(messages->at(before)->type(), 14);
    EXPECT_EQ(messages->at(before)->getName(), "Convoy seen");
    EXPECT_EQ(messages->at(before + 1)->type(), 13);
    EXPECT_EQ(messages->at(before + 2)->type(), 3);
    EXPECT_EQ(messages->at(before + 3)->type(), 3);
}

TEST_F(LibraryMissionTest, AMissionWithoutItsLibraryFileSaysSo) {
    std::filesystem::remove(tree.run + "/Resource/Missions/Dlls/m1.SO");
    // Calls loadAll directly because loadMission asserts that a library was loaded. The fixture's
    // handle still has the library open, yet the loader goes by the file and reports it missing.
    loadAll(1);
    EXPECT_FALSE(loader->missionLibrary() && loader->missionLibrary()->isLoaded());
    EXPECT_NE(log.find("not found; the mission runs without one"), std::string::npos) << log;
    // Without a global character the runtime answers as for a missing one.
    EXPECT_EQ(Sim_Behavior_Schedule(0, 1.0, 1), -1);
    EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 1);
}

TEST_F(LibraryMissionTest, NullStringsAreOutOfRange) {
    loadMission();
    const int32_t truck = handle("Truck1");
    MissionMessageLog* messages = loader->messageLog();
    const int before = messages->size();
    // One row for each function that takes a string. The call holds its own check of the result,
    // and the loop checks the error code that all rows share.
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"GetEntityId", [] { EXPECT_EQ(Sim_Behavior_GetEntityId(nullptr), -1); }},
        {"GetSoundId", [] { EXPECT_EQ(Sim_Behavior_GetSoundId(nullptr), -1); }},
        {"SetReactionOccurred", [] { Sim_Behavior_SetReactionOccurred(nullptr); }},
        {"SubmitDebriefEvent", [] { Sim_Actions_SubmitDebriefEvent(nullptr); }},
        {"LogMessage", [&] { EXPECT_TRUE(Sim_Actions_LogMessage(truck, nullptr)); }},
        {"PlayFrase", [&] { Sim_Actions_PlayFrase(truck, nullptr); }},
        {"SetNewCharacter", [&] { Sim_Actions_SetNewCharacter(truck, nullptr); }},
        {"SendCommandToFormation", [] { Sim_Actions_SendCommandToFormation(nullptr, 3); }},
        {"TdisplayText", [] { Sim_Script_TdisplayText(0, nullptr); }},
        {"IsTargetType", [&] { EXPECT_FALSE(Sim_Conditions_IsTargetType(truck, nullptr)); }},
        {"IsCurrentWeaponType", [&] { EXPECT_FALSE(Sim_Conditions_IsCurrentWeaponType(truck, nullptr)); }},
        {"GetEventMaxExecutions", [] { EXPECT_EQ(Sim_Conditions_GetEventMaxExecutions(nullptr), -1); }},
        {"GetEventInvokers", [] {
             // A real buffer and a valid size, so that the event name is the one bad argument in
             // the second call. The loop sees the error of that last call.
             char b[8];
             EXPECT_EQ(Sim_Conditions_GetEventInvokers("Alpha", nullptr, 8), 0);
             EXPECT_EQ(Sim_Conditions_GetEventInvokers(nullptr, b, 8), 0);
         }},
    };
    for (const Case& c : cases) {
        // Without the reset, a function that reports nothing would pass on the 4 left by the row
        // before it.
        simapi::setLastError(0);
        c.call();
        EXPECT_EQ(Sim_Conditions_GetLastBehaviorApiError(), 4) << c.name;
    }
    EXPECT_EQ(messages->size(), before);
    // Setting a null character must leave the truck's present one running, so no stop may reach
    // it.
    EXPECT_EQ(traceCount("Truck1Character stop"), 0);
}
