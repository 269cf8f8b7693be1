/*
 * Stands in for the game behind the mission screens. A test sets the public fields of
 * MissionServices, opens a screen through the fixture, and then reads the calls that the screen
 * made from the same object. MissionFixture installs that object as the shell's services before
 * the test body runs, and closes the shell before the object goes. Layouts, pictures and settings
 * are real files under the working directory, so the caches must be cleared whenever one is
 * rewritten.
 */
#pragma once
// The mission screens on the null host: the shell's recording services extended by the mission
// lists, campaigns, career, session and movie calls, and the screens' sample layouts.
#include <sys/stat.h>

#include <map>

#include "ShellTestSupport.h"
#include "gamedb/ScenarioManager.h"
#include "shell/ScreenBase.h"
#include "ui/SkinNotify.h"

namespace missiontest {

using namespace shelltest;

struct Movie {
    ui::Handle window;
    ui::Rect rect;
    std::string file;
};

// Fields are either answers set by the test or records of calls, and nothing here clears a record.
// A test that wants to see one step alone must empty the records before it.
class MissionServices : public FakeServices {
public:
    // The rows a category lists, available or not: the count call answers all of them, the
    // fill only the available ones (as the game database does).
    std::map<std::string, std::vector<MissionListRow>> sets;
    // Left empty, findMissionFile keeps the name its caller passed in.
    std::string preselect;
    std::vector<std::string> checked;
    bool checkAnswer = true;
    std::vector<std::pair<int, int>> lobbyCommands;
    int gameResets = 0, sideResets = 0;
    std::vector<std::string> sideLimits, started;
    std::vector<std::string> hostNames;
    ShellCareerSummary summary;
    std::map<std::string, ShellCampaignInfo> campaigns;
    std::vector<Movie> movies;
    int movieStops = 0;
    bool playing = false;
    bool failLists = false;

    // On entry count is the room in rows, on return the number of rows. With no array or a count
    // of 0 it is a query: four rows, one of them unavailable, answer 4, and the following fill
    // with room for 4 returns 3.
    bool getMissionList(MissionListRow* rows, int& count, const std::string& category) override {
        if (failLists) return count = 0, false;
        const std::vector<MissionListRow>& all = sets[category];
        if (!rows || count == 0) return count = int(all.size()), true;
        int kept = 0;
        for (const MissionListRow& r : all)
            if (r.available && kept < count) rows[kept++] = r;
        count = kept;
        return true;
    }
    bool findMissionFile(std::string& name) override {
        if (!preselect.empty()) name = preselect;
        return true;
    }
    // Records the name before answering, so a refused mission appears in checked too.
    bool checkMissionStatus(const std::string& name) override {
        checked.push_back(name);
        return checkAnswer;
    }
    bool getCampaignInfo(const std::string& c, ShellCampaignInfo& out) override {
        auto it = campaigns.find(c);
        if (it == campaigns.end()) return false;
        out = it->second;
        return true;
    }
    // Creates the entry if the campaign is unknown, so getCampaignInfo succeeds for it from then
    // on with state 1.
    int startCampaign(const std::string& c) override {
        started.push_back(c);
        campaigns[c].state = 1;
        return 1;
    }
    bool getCareerSummary(ShellCareerSummary& out) override {
        out = summary;
        return true;
    }
    void sendLobbyCommand(int id, int row) override { lobbyCommands.push_back({id, row}); }
    void resetMultiplayerGame() override { ++gameResets; }
    void resetMultiplayerSides() override { ++sideResets; }
    bool applyMissionSideLimits(const std::string& n) override {
        sideLimits.push_back(n);
        return true;
    }
    int getHostMissionCount() override { return int(hostNames.size()); }
    void copyHostMissionNames(std::vector<std::string>& names) override { names = hostNames; }
    // Nothing is played: the movie counts as running until stopMoviePlayback is called or a test
    // clears the flag.
    void startMoviePlayback(ui::Handle w, int l, int t, int r, int b, const std::string& file) override {
        movies.push_back({w, ui::Rect{l, t, r, b}, file});
        playing = true;
    }
    void stopMoviePlayback() override {
        ++movieStops;
        playing = false;
    }
    bool isMoviePlaying() override { return playing; }
    std::string menuSettingsFile() override { return "sim.ibx"; }
};

inline MissionListRow row(const std::string& name, const std::string& file, bool available, bool played,
                          bool passed) {
    MissionListRow r;
    r.name = name;
    r.briefSummaryFile = file;
    r.available = available;
    r.played = played;
    r.passed = passed;
    return r;
}

// Runs the generator once per process. A failed assertion returns before the flag is set, so the
// next test tries again.
inline void writeMissionLayouts() {
    static bool done = false;
    if (done) return;
    writeSampleLayouts();
    for (const char* layout : {"ScreenMain", "ScreenSingle", "ScreenCampaign", "ScreensDemo"}) {
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Menu >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
    }
    done = true;
}

// Creates each parent in turn: "Resource/Brief" makes "Resource" at the slash and the whole path
// after the loop. The results are ignored, so existing directories do no harm.
inline void makeDirs(const std::string& path) {
    std::string at;
    for (char c : path) {
        if (c == '/' && !at.empty()) ::mkdir(at.c_str(), 0755);
        at.push_back(c);
    }
    ::mkdir(at.c_str(), 0755);
}

class MissionFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        writeMissionLayouts();
        clearLayoutCache();
        // Settings written by an earlier test must not reach this one.
        std::remove("sim.ibx");
        setShellServices(&ms);
        makeDirs("Resource/Brief");
        makeDirs("Menu/Bmp/Main");
        writeBmp("Resource/Brief/NoMissionInfo.bmp", 380, 285, 0x303030);
        writeBmp("Resource/Brief/NoCampaignInfo.bmp", 320, 285, 0x303030);
    }
    void TearDown() override {
        // The shell must go while ms still exists, since closing a screen can call the services.
        shell.reset();
        ShellFixture::TearDown();
    }
    template <class T>
    T& screen() {
        T* s = dynamic_cast<T*>(shell->currentScreen());
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Sends the button's notification straight to the shell window, with the code first and the
    // button's window second. No mouse input is involved, and the button's enabled state is not
    // looked at here.
    void press(SkinButton& b, int code = skin::kClicked) {
        ui::send(shell->window(), skin::kButtonNotify, uintptr_t(code), intptr_t(b.window()));
        drain();
    }
    static std::string setting(const char* section, const char* key) {
        // Without this a value cached earlier could hide what the shell has since written.
        // "<absent>" tells a missing key from an empty one.
        plat::ini::clearCache();
        char buf[100];
        plat::ini::getString(section, key, "<absent>", buf, sizeof buf, "sim.ibx");
        return buf;
    }
    static void setSetting(const char* section, const char* key, const char* value) {
        plat::ini::writeString(section, key, value, "sim.ibx");
        plat::ini::clearCache();
    }

    MissionServices ms;
};

}  // namespace missiontest
