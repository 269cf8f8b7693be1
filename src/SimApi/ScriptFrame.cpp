/*
 * Backs the exported script functions with state shared across calls: the last error code, the
 * observer records and the behaviour log. Entity lookups go from a handle or name through the
 * registry and report failure in the error code, which the next handle lookup clears, so it has to
 * be read before that. The event queries flatten rows of the mission tables into string lists, and
 * packStringList copies such a list into a plain buffer. Observer records live until the release
 * hook runs, which removes their listeners before freeing them.
 */
#include "SimApi/ScriptFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CharacterTimer.h"
#include "MBrain/MBrain.h"
#include "gamedb/MissionDllLoader.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/crt.h"
#include "platform/sys.h"

namespace simapi {
namespace {

int gLastError = kNoError;

// Each record is allocated on its own, so the pointer handed out by registerObserver stays valid
// while the vector grows.
std::vector<std::unique_ptr<ScriptObserver>>& observers() {
    static std::vector<std::unique_ptr<ScriptObserver>> list;
    return list;
}

struct BehaviorsLog {
    bool handlesRead = false;
    int32_t handles[5] = {-1, -1, -1, -1, -1};
    std::ofstream stream;
};
BehaviorsLog& behaviorsLog() {
    static BehaviorsLog log;
    return log;
}

TablesManager* missionTables() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

bool isNoneName(const std::string& s) { return plat::crt::stricmp(s.c_str(), "[None]") == 0; }
// An empty text, "[None]" in any letter case and "0" all stand for no reference.
bool named(const std::string& s) { return !s.empty() && !isNoneName(s) && s != "0"; }

// Each entry is exactly four strings, a kind and three values. Unused values are kept as empty
// strings so that a reader can step through the flat list by four.
void append4(std::vector<std::string>& out, const char* kind, std::string a, std::string b, std::string c) {
    out.emplace_back(kind);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
    out.push_back(std::move(c));
}

}  // namespace

int lastError() { return gLastError; }
void setLastError(int code) { gLastError = code; }

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool validDelay(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }
// Zero is allowed apart from the lower bound: 0.0 and 0.01 pass, 0.005 and NaN do not.
bool validInterval(double seconds) { return std::isfinite(seconds) && (seconds == 0.0 || seconds >= 0.01); }

CEntity* getEntityByHandle(int32_t handle) {
    gLastError = kNoError;
    CEntity* e = EntityRegistry::findByPackedId(uint32_t(handle));
    if (!e) gLastError = kUnknownHandle;
    return e;
}

int32_t getEntityHandleByName(const char* name) {
    if (!name) {
        gLastError = kOutOfRange;
        return -1;
    }
    // Compared before the registry is asked, so an entity of the same name cannot be reached this
    // way. 0 is the handle getObserverCharacter takes for the global character.
    if (std::string(name) == "GlobalCharacter") return 0;
    CEntity* e = *name ? EntityRegistry::findByName(name) : nullptr;
    if (!e || !e->descriptor()) {
        gLastError = kUnknownName;
        return -1;
    }
    return int32_t(e->descriptor()->id.packed());
}

MissionDllCharacter* getObserverCharacter(int32_t handle) {
    gLastError = kNoError;
    // Handle 0 does not go to the registry, so a missing loader gives null with the error still
    // clear. An entity without a brain does the same below.
    if (handle == 0) return theMissionLoader ? theMissionLoader->globalCharacter() : nullptr;
    CEntity* e = getEntityByHandle(handle);
    return e && e->brain() ? e->brain()->getCharacter() : nullptr;
}

// The list keeps ownership. listenerId starts at 0 and has to be filled in once a listener is
// added, because the release removes only listeners with an id above 0.
ScriptObserver* registerObserver(MissionDllCharacter* character, int32_t callbackId) {
    auto& list = observers();
    list.push_back(std::make_unique<ScriptObserver>());
    list.back()->character = character;
    list.back()->callbackId = callbackId;
    return list.back().get();
}

size_t observerCount() { return observers().size(); }

void releaseScriptObservers() {
    CharacterTimer::cancelAll();
    // ScriptCallbackHolder keeps a bare pointer to its record, so the listeners have to go before
    // the records are freed.
    if (theSimGameEventHandler)
        for (const auto& o : observers())
            if (o->listenerId > 0) theSimGameEventHandler->removeListener(o->listenerId);
    observers().clear();
}

// The library's code must not be called once it is gone.
[[maybe_unused]] const bool kReleaseHooked = (MissionDllLoader::setReleaseHook(&releaseScriptObservers), true);

int entityDistance(CEntity* a, CEntity* b) {
    if (!a || !b || !a->motion() || !b->motion()) return -1;
    // One time serves both positions, so movement between two reads cannot distort the distance.
    const SimTime t(now());
    const Vec3 pa = a->motion()->getPosition(t), pb = b->motion()->getPosition(t);
    const double dx = double(pa.x) - pb.x, dy = double(pa.y) - pb.y, dz = double(pa.z) - pb.z;
    // The fraction is cut, not rounded: offsets of 3, 4 and 1 give 5.09 and so 5.
    return int(std::sqrt(dx * dx + dy * dy + dz * dz));
}

bool isCurrentRadarMode(int32_t handle, int mode) {
    CEntity* e = getEntityByHandle(handle);
    return e && e->cockpit() && e->cockpit()->radarMode() == mode;
}

bool isLoggedEntity(int32_t handle) {
    BehaviorsLog& log = behaviorsLog();
    if (!log.handlesRead) {
        // Set before the names are resolved and kept, so the settings are read once. An entity
        // that takes one of these names later is not picked up until resetBehaviorsLog.
        log.handlesRead = true;
        for (int i = 0; i < 5; ++i) {
            const std::string key = "LogEntity" + std::to_string(i + 1);
            const char* name = readSimSettingString("Debug", key.c_str(), "", 0);
            // A name that finds no entity leaves -1 in its slot and its code in the last error.
            log.handles[i] = getEntityHandleByName(name ? name : "");
        }
    }
    for (int32_t h : log.handles)
        if (h == handle) return true;
    return false;
}

void writeBehaviorsLog(const std::string& text) {
    BehaviorsLog& log = behaviorsLog();
    // The file is opened and truncated at the first line written, and later lines use the same
    // stream. After a failed open the next call tries again.
    if (!log.stream.is_open()) {
        std::string dir = plat::sys::workingDir();
        if (dir.size() > 1000) return;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        log.stream.open(dir + "BehaviorsLog.txt", std::ios::out | std::ios::trunc);
        if (!log.stream.is_open()) return;
    }
    if (!log.stream.good()) return;
    log.stream << text << '\n';
    log.stream.flush();
}

void resetBehaviorsLog() {
    BehaviorsLog& log = behaviorsLog();
    log.handlesRead = false;
    for (int32_t& h : log.handles) h = -1;
    if (log.stream.is_open()) log.stream.close();
    log.stream.clear();
}

int getEventMaxExecutions(const std::string& name) {
    MissionTableSelection sel(missionTables(), "ReactionEvent", "Name", name);
    // No row and a duplicated name both give -1.
    if (sel.rows.count() != 1) return -1;
    return sel.rows.integer(0, "MaxExecutions", 0);
}

void getEventNames(std::vector<std::string>& out) {
    if (!missionTables()) return;
    MissionTableReader rows(missionTables(), "ReactionEvent");
    for (int32_t i = 0; i < rows.count(); ++i) {
        std::string n = rows.text(i, "Name");
        if (!n.empty() && !isNoneName(n)) out.push_back(std::move(n));
    }
}

// The five event columns are compared one by one, so an entity that names the event in several of
// them adds several entries. The comparison is exact, letter case included.
void getEventInvokers(const std::string& name, std::vector<std::string>& out) {
    if (!missionTables()) return;
    MissionTableReader rows(missionTables(), "Entity");
    for (int32_t i = 0; i < rows.count(); ++i) {
        const std::string entity = rows.text(i, "Name");
        if (rows.text(i, "HitPtr") == name) append4(out, "InvokerHit", entity, "", "");
        if (rows.text(i, "DestroyedPtr") == name) append4(out, "InvokerDestroy", entity, "", "");
        if (rows.text(i, "LeftPtr") == name)
            append4(out, "InvokerLeft", entity, rows.text(i, "LeftFromEntityPtr"), rows.text(i, "LeftDistance"));
        if (rows.text(i, "ReachPtr") == name)
            append4(out, "InvokerReach", entity, rows.text(i, "ReachToEntityPtr"), rows.text(i, "ReachDistance"));
        if (rows.text(i, "Survived") == name) append4(out, "InvokerSurvived", entity, "", "");
    }
}

// Rows with a condition type other than the three below add nothing.
void getEventConditions(const std::string& name, std::vector<std::string>& out) {
    MissionTableSelection sel(missionTables(), "EventCondition", "EventNamePtr", name);
    for (int32_t i = 0; i < sel.rows.count(); ++i) {
        const std::string type = sel.rows.text(i, "ConditionType");
        const std::string op = sel.rows.text(i, "OperatorType");
        const std::string p1 = sel.rows.text(i, "Param1"), p2 = sel.rows.text(i, "Param2");
        // Param2 goes first here: Param1 "5", Param2 "score" and operator ">" come out as
        // ConditionVariable, score, >, 5.
        if (plat::crt::stricmp(type.c_str(), "GET_MISSION_VAR") == 0) append4(out, "ConditionVariable", p2, op, p1);
        else if (plat::crt::stricmp(type.c_str(), "RANDOM") == 0) append4(out, "ConditionRandom", op, p1, "");
        else if (plat::crt::stricmp(type.c_str(), "GET_TIME") == 0) append4(out, "ConditionTime", op, p1, "");
    }
}

// Actions come from two places: first the EventAction rows, then the debrief and message named in
// the event's own row. False means that the event row is missing or not unique; entries already
// added from the first table stay in out.
bool getEventActions(const std::string& name, std::vector<std::string>& out) {
    {
        MissionTableSelection sel(missionTables(), "EventAction", "EventNamePtr", name);
        for (int32_t i = 0; i < sel.rows.count(); ++i) {
            const std::string action = sel.rows.text(i, "NamePtr");
            const std::string p1 = sel.rows.text(i, "Param1"), p2 = sel.rows.text(i, "Param2");
            // Action names match in any letter case, and a name not listed below is skipped.
            auto is = [&](const char* n) { return plat::crt::stricmp(action.c_str(), n) == 0; };
            if (is("SendCommand")) append4(out, "ActionCommand", p1, p2, "");
            else if (is("Add to Mission Var")) append4(out, "ActionVariable", p1, "+", p2);
            else if (is("Set Mission Var")) append4(out, "ActionVariable", p1, "=", p2);
            else if (is("setMissionPassed")) append4(out, "ActionPassMission", "", "", "");
            else if (is("setMissionFailed")) append4(out, "ActionFailMission", "", "", "");
            else if (is("setMissionEnd")) append4(out, "ActionEndMission", "", "", "");
            else if (is("playSound")) append4(out, "ActionSound", p1, "", "");
            else if (is("SubmitDebrief")) append4(out, "ActionDebrief", p1, "", "");
        }
    }
    MissionTableSelection event(missionTables(), "ReactionEvent", "Name", name);
    if (event.rows.count() != 1) return false;
    const std::string debrief = event.rows.text(0, "DebriefEventPtr");
    const std::string message = event.rows.text(0, "MsgPtr");
    if (named(debrief)) append4(out, "ActionDebrief", debrief, "", "");
    if (named(message)) append4(out, "ActionSound", message, "", "");
    return true;
}

bool packStringList(const std::vector<std::string>& list, char* buffer, int32_t size, int32_t& total) {
    // Summed in 64 bits so that a long list cannot wrap; total is held at INT32_MAX.
    int64_t sum = 0;
    total = 0;
    for (const std::string& s : list) {
        const int64_t start = sum;
        sum += int64_t(s.size()) + 1;
        total = int32_t(std::min<int64_t>(sum, INT32_MAX));
        // A sum equal to size is refused too, so at least one byte stays free: with size 4, "ab"
        // takes 3 and fits, "abc" takes 4 and does not. Strings copied before the failure stay in
        // the buffer, and a size of 0 returns before anything is written.
        if (sum >= size) return false;
        std::memcpy(buffer + start, s.c_str(), s.size() + 1);
    }
    return true;
}

}  // namespace simapi
