#pragma once
// What the exported script functions share: entity handles, the last API error, the
// observer records, the behaviour log and the read-only view of the mission's reaction events.
// Process-wide state of the simulation thread.
#include <cstdint>
#include <string>
#include <vector>

class CEntity;
class MissionDllCharacter;

namespace simapi {

enum ApiError {
    kNoError = 0,
    kNotAvailable = 1,
    kUnknownName = 2,
    kUnknownHandle = 3,
    kOutOfRange = 4,
    kCountBelowOne = 5,
};

int lastError();
void setLastError(int code);

// Clears the error, then 3 and null when no live entity has the handle.
CEntity* getEntityByHandle(int32_t handle);
// 0 for "GlobalCharacter"; -1 and error 2 for a name no entity has. Leaves the error otherwise.
int32_t getEntityHandleByName(const char* name);
// Handle 0: the mission's global character; else the character of the entity's brain.
MissionDllCharacter* getObserverCharacter(int32_t handle);

struct ScriptObserver {
    MissionDllCharacter* character = nullptr;
    int32_t callbackId = 0;
    int32_t listenerId = 0;
};
ScriptObserver* registerObserver(MissionDllCharacter* character, int32_t callbackId);
size_t observerCount();
// Frees every observer record: their listeners are gone with the mission, their characters
// with the library.
void releaseScriptObservers();

// Whole metres between the entities at now; -1 when either is missing.
int entityDistance(CEntity* a, CEntity* b);
bool isCurrentRadarMode(int32_t handle, int mode);

// The behaviour log ("BehaviorsLog.txt" in the working folder) and its entity filter.
bool isLoggedEntity(int32_t handle);
void writeBehaviorsLog(const std::string& text);
// Forgets the resolved log handles and closes the log (tests only).
void resetBehaviorsLog();

int getEventMaxExecutions(const std::string& name);
void getEventNames(std::vector<std::string>& out);
void getEventInvokers(const std::string& name, std::vector<std::string>& out);
void getEventConditions(const std::string& name, std::vector<std::string>& out);
bool getEventActions(const std::string& name, std::vector<std::string>& out);
// NUL-separated strings into buffer while the running total stays below size; total counts
// every string up to and including the first that did not fit.
bool packStringList(const std::vector<std::string>& list, char* buffer, int32_t size, int32_t& total);

// The current simulation time.
double now();
// A delay or interval a timer can take: finite, not negative, and no interval below 10 ms.
bool validDelay(double seconds);
bool validInterval(double seconds);

}  // namespace simapi
