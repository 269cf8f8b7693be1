/*
 * Answers the editor's service calls from in-memory state that a test fills beforehand and
 * inspects afterwards. Setters write the public fields that the getters read, while many commands
 * add a line of text to `calls`, which has() and count() search for exact matches. List queries
 * come in two rounds: a null array returns the size, then an array with its capacity in `count`
 * gets at most that many entries. Mission files are real: generating writes one, registering ties
 * its path to the name in `settings`, and deleting by that name removes both.
 */
#pragma once
// A recording fake of what the quick mission editor asks of the program: the generator keeps one
// record, the catalogue maps mission names to files on disk, the lobby records its commands.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "shell/QmeServices.h"
#include "shell/ScreenQme.h"

namespace qmetest {

class FakeQme : public QmeServices {
public:
    FakeQme() {
        settings.kind = 0;  // no weapons choice: the combo keeps its selection
        settings.startTime = 43200;
        const char* aircraft[] = {"F16", "F15", "MiG29", "", "", "", "", ""};
        for (int i = 0; i < 8; ++i) {
            // Flights are looked up by callsign, so these come from the screen's own table; one
            // that differed would never match.
            flights[i].callsign = ScreenQme::kCallsigns[i];
            flights[i].aircraft = aircraft[i];
            flights[i].planeCount = i == 0 ? 2 : i == 2 ? 1 : 0;
            flights[i].missionType = i == 2 ? "CAS" : "CAP";
        }
        flights[1].aircraft = "F15";  // named, yet 0 planes: switched off
    }
    // The comma operator logs first and then yields loadOk, so a refused load is recorded too.
    bool loadMission(const std::string& path) override { return log("load " + path), loadOk; }
    bool generateMission(const std::string& path) override {
        log("generate " + path);
        plat::fs::makeDirs("Resource/Missions/Qme");
        return plat::fs::writeFileAtomic(path, "mission " + settings.name);
    }
    bool randomize() override {
        log("randomize");
        // Replaces the whole record, so a name set earlier is lost unless `random` holds it as
        // well.
        settings = random;
        return true;
    }
    void releaseTables() override { log("release"); }
    // `out` is filled even when settingsOk makes the call report failure.
    bool getMissionSettings(QuickMissionSettings& out) override { return out = settings, settingsOk; }
    bool setMissionSettings(const QuickMissionSettings& in) override { return settings = in, true; }
    bool getFlightSettings(QuickFlight& f) override {
        // The callsign in `f` is the key. An unknown one leaves `f` as it came, and the result is
        // still true.
        for (const QuickFlight& g : flights)
            if (g.callsign == f.callsign) f = g;
        return true;
    }
    bool setFlightSettings(const QuickFlight& f) override {
        for (QuickFlight& g : flights)
            if (g.callsign == f.callsign) g = f;
        return true;
    }
    bool getAircraftList(QmeObjectInfo* objects, int& count) override {
        // The controllable aircraft first, as the generator's table lists them.
        const QmeObjectInfo list[] = {{"F16", "F-16", true, false, true},
                                      {"F15", "F-15", true, false, true},
                                      {"MiG29", "MiG-29", false, true, true},
                                      {"kC135", "Tanker", true, true, true},
                                      {"B-52", "Bomber", true, false, false}};
        if (!objects) return count = 5, true;
        // Never more than the caller's room: with count 3 the first three rows are copied, with
        // count 9 all five, and count comes back as 3 or 5.
        count = std::min(count, 5);
        for (int i = 0; i < count; ++i) objects[i] = list[i];
        return true;
    }
    bool getTargets(std::string* names, int& count) override {
        if (!names) return count = int(targets.size()), true;
        count = std::min(count, int(targets.size()));
        for (int i = 0; i < count; ++i) names[i] = targets[size_t(i)];
        return true;
    }
    // Only the log changes: `targets` stays as the test filled it, so getTargets won't show an
    // addition or removal.
    bool addTarget(const std::string& kind) override { return log("add " + kind), true; }
    bool removeTarget(const std::string& kind) override { return log("remove " + kind), true; }
    bool registerMissionFile(const std::string& path) override {
        log("register " + path);
        // Each refusal uses up one: with refusals at 2 the first two calls fail and the third
        // stores the path. Refused calls are logged as well.
        if (refusals > 0) return --refusals, false;
        catalogue[settings.name] = path;
        return true;
    }
    void deleteMission(const std::string& name) override {
        log("delete " + name);
        auto it = catalogue.find(name);
        if (it == catalogue.end()) return;
        // The path lives in the map entry, so the file has to go before the entry is erased.
        plat::fs::deleteFile(it->second);
        catalogue.erase(it);
    }
    std::string pilotCallsign() override { return "VIPER"; }

    int getMaxPlayers() override { return players; }
    int getBluePlayerCount() override { return blueCount; }
    int getBlueLimit() override { return blueLimit; }
    int getGreenPlayerCount() override { return greenCount; }
    int getGreenLimit() override { return greenLimit; }
    void setBlueLimit(int n) override { blueLimit = n; }
    void setGreenLimit(int n) override { greenLimit = n; }
    void resetMultiplayerSides(int) override { log("reset sides"), blueLimit = greenLimit = 0; }
    bool getSessionPlayers(QmeSessionPlayer* out, int& count) override {
        if (!out) return count = int(session.size()), true;
        count = std::min(count, int(session.size()));
        for (int i = 0; i < count; ++i) out[i] = session[size_t(i)];
        return true;
    }
    void sendLobbyCommand(int command, int id, int value) override { lobby.push_back({command, id, value}); }
    void selectHostMission(const std::string& name) override { log("host mission " + name); }
    // Asks with count() first, because operator[] would insert an entry for an unlisted player.
    int getPlayerSide(int player) override { return sides.count(player) ? sides[player] : 0; }
    int localPlayer() override { return local; }
    // `sides` is untouched, so getPlayerSide keeps its answer after a selection.
    bool selectPlayerSide(const std::string& mission, const std::string& side) override {
        return log("side " + mission + " " + side), true;
    }
    void postShellNotification(int code) override { notifications.push_back(code); }

    void log(const std::string& s) { calls.push_back(s); }
    bool has(const std::string& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
    int count(const std::string& s) const { return int(std::count(calls.begin(), calls.end(), s)); }

    QuickMissionSettings settings, random;
    QuickFlight flights[8];
    std::vector<std::string> targets, calls;
    std::map<std::string, std::string> catalogue;
    bool loadOk = true, settingsOk = true;
    int refusals = 0;
    int players = 0, blueCount = 0, blueLimit = 0, greenCount = 0, greenLimit = 0, local = 1;
    std::map<int, int> sides;
    std::vector<QmeSessionPlayer> session;
    std::vector<std::array<int, 3>> lobby;
    std::vector<int> notifications;
};

}  // namespace qmetest
