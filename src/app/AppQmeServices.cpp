/*
 * Answers the quick mission editor by passing its calls to the quick mission generator, the free
 * facade functions and the multiplayer game manager. The generator and the manager are looked up
 * again on each use and may be absent, in which case the calls that reach for them directly answer
 * false, zero or an empty list, or do nothing. The object has no data of its own, so what it
 * reports is the present state of those globals. Players are addressed by number from 1 to 16, and
 * a slot with an empty name counts as unoccupied.
 */
#include "app/AppQmeServices.h"

#include <algorithm>

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "app/ShellFacades.h"
#include "mission/MissionLoader.h"
#include "mission/QuickMissionGenerator.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/log.h"

namespace {

// Null both when there is no mission loader and when the loader has no generator, so one test by
// the caller covers the two cases.
QuickMissionGenerator* generator() { return theMissionLoader ? theMissionLoader->quickMissionGenerator() : nullptr; }
MultiplayerGameManager* manager() { return theMultiplayerGameManager; }
constexpr int kPlayers = 16;

class AppQmeServices : public QmeServices {
public:
    bool loadMission(const std::string& path) override { return generator() && generator()->openMissionFile(path); }
    bool generateMission(const std::string& path) override { return buildQuickMission(path) != 0; }
    bool randomize() override { return generateRandomQuickMission(0) != 0; }
    void releaseTables() override { shellQuickMissionQuery(); }
    bool getMissionSettings(QuickMissionSettings& out) override { return getQuickMissionSettings(out) != 0; }
    bool setMissionSettings(const QuickMissionSettings& in) override { return setQuickMissionSettings(in) != 0; }
    bool getFlightSettings(QuickFlight& f) override { return getQuickMissionFormation(f) != 0; }
    bool setFlightSettings(const QuickFlight& f) override { return setQuickMissionFormation(f) != 0; }
    // Two ways to call: with a null array it just reports how many objects there are, and with an
    // array it fills it. The counting call returns true whatever the generator says, because the
    // refusal that comes with the count is expected there and is dropped.
    bool getAircraftList(QmeObjectInfo* objects, int& count) override {
        if (!objects) {
            // The generator answers the count only together with a refusal.
            count = 0;
            getQuickMissionObjects(nullptr, count);
            return true;
        }
        return getQuickMissionObjects(objects, count) != 0;
    }
    bool getTargets(std::string* names, int& count) override {
        QuickMissionGenerator* g = generator();
        // The comma expression clears count first and then returns false, so the caller never
        // meets a stale count.
        if (!g) return count = 0, false;
        if (!names) {
            count = 0;
            g->listTargetTemplates(nullptr, count);
            return true;
        }
        return g->listTargetTemplates(names, count);
    }
    bool addTarget(const std::string& kind) override { return addQuickMissionTemplate(kind) != 0; }
    bool removeTarget(const std::string& kind) override { return removeQuickMissionTemplate(kind); }
    // The leading :: is essential: the method hides the free function of the same name, and
    // without it the call would go back to the method itself without end.
    bool registerMissionFile(const std::string& path) override { return ::registerMissionFile(path); }
    void deleteMission(const std::string& name) override { ::removeMission(name); }
    std::string pilotCallsign() override {
        PilotInfo info;
        return ::getCurrentPilot(info) ? info.callsign : std::string();
    }

    int getMaxPlayers() override { return manager() ? manager()->playerCount() : 0; }
    int getBluePlayerCount() override { return sideCount(1); }
    int getGreenPlayerCount() override { return sideCount(2); }
    // A negative limit is shown as 0: for a stored -1, std::max(0, -1) gives 0.
    int getBlueLimit() override { return manager() ? std::max(0, manager()->blueLimit()) : 0; }
    int getGreenLimit() override { return manager() ? std::max(0, manager()->greenLimit()) : 0; }
    void setBlueLimit(int limit) override { ::setBlueLimit(limit); }
    void setGreenLimit(int limit) override { ::setGreenLimit(limit); }
    // The argument is ignored. Players 1 to 16 are put on side 0 first, whether or not their slots
    // are occupied, and then both side limits are set to 0.
    void resetMultiplayerSides(int) override {
        MultiplayerGameManager* m = manager();
        if (!m) return;
        for (int p = 1; p <= kPlayers; ++p) m->setPlayerSide(p, 0);
        m->setSideLimits(0, 0);
    }
    bool getSessionPlayers(QmeSessionPlayer* players, int& count) override {
        MultiplayerGameManager* m = manager();
        // The capacity has to be read before count is cleared, since the same variable brings in
        // the array's size and takes out the number of players. A null array has capacity 0 and
        // makes this a pure count.
        const int capacity = players ? count : 0;
        count = 0;
        if (!m) return false;
        for (int p = 1; p <= kPlayers; ++p) {
            const std::string name = m->getPlayerName(p);
            if (name.empty()) continue;
            if (players && count < capacity) players[count] = {name, m->getPlayerSide(p)};
            // A full array ends the search without counting the player just found. With room for 2
            // and three named players, count ends at 2 and the third is not reported; with a null
            // array the same session gives 3.
            if (players && count >= capacity) break;
            ++count;
        }
        return true;
    }
    // The host's picks to every player (the game manager takes these commands only from the host).
    void sendLobbyCommand(int command, int controlId, int value) override { ::sendLobbyCommand(command, controlId, value); }
    // The host keeps the name and sends it to every player.
    void selectHostMission(const std::string& name) override { ::selectHostMission(name); }
    int getPlayerSide(int player) override { return manager() ? manager()->getPlayerSide(player) : 0; }
    int localPlayer() override { return manager() ? manager()->localPlayer() : 0; }
    bool hasPendingHostRequest() override { return manager() && manager()->hasPendingHostRequest(); }
    bool selectPlayerSide(const std::string& missionName, const std::string& sideName) override {
        return ::selectPlayerSide(missionName, sideName);
    }
    void postShellNotification(int code) override { SimGlobals::instance().shellNotifier().notify(code, nullptr); }

private:
    // Counts occupied slots on the given side. The manager is tested in the loop condition, so
    // without one the loop does not run and the answer is 0.
    int sideCount(int side) {
        MultiplayerGameManager* m = manager();
        int n = 0;
        for (int p = 1; m && p <= kPlayers; ++p)
            if (!m->getPlayerName(p).empty() && m->getPlayerSide(p) == side) ++n;
        return n;
    }
};

}  // namespace

QmeServices& appQmeServices() {
    // Built on the first call and kept until the program ends; later calls return the same object,
    // so the reference may be stored.
    static AppQmeServices instance;
    return instance;
}
