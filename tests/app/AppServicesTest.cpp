// The program's services for the shell, the quick mission editor and the planning screens over
// the real game database of a generated run tree, the session's game manager and the mixer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SoundUnit/SoundUnit.h"
#include "app/AppPlanningServices.h"
#include "app/AppQmeServices.h"
#include "app/AppShellServices.h"
#include "app/CDirectInput.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "app/MessageBoxQueue.h"
#include "app/ShellFacades.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionTestFixture.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "platform/ini.h"
#include "platform/video/ui.h"
#include "shell/dlgPref.h"

namespace {

class AppServices : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["admin/Campaign"] =
            rows({"Name|Type|isResourceManaged|BriefingFileName", "Red Flag|Future|1|RedFlag.htm", "Single Missions|Single|0|none"});
        tree.tables["admin/MissionList"] =
            rows({"MissionID|Name|MissionFileName|CampaignPtr|IsWeaponSupplyMission|IsAircraftSupplyMission",
                  "1|M1|M1.pms|none|0|0", "10|A|M1.pms|Red Flag|0|0", "20|W|M1.pms|Red Flag|1|0",
                  "30|P|M1.pms|Red Flag|0|1"});
        tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin|BestScore|PilotPictureFileName", "Ann|1|1234|ann.bmp"});
        tree.tables["admin/ResourceNameEnum"] = rows({"Name|DisplayName", "F16|Fighting Falcon"});
        tree.tables["pilot/ResourceManagement"] =
            rows({"CampaignPtr|Name|Category|Quantity|InitialQuantity", "Red Flag|F16|Aircraft|2|10",
                  "Red Flag|F15|Aircraft|3|10", "Red Flag|AIM9|AA|10|100"});
        start();
        game = theMultiplayerGameManager;
        ASSERT_NE(game, nullptr);
        game->setSender([this](NetMessage& m) {
            if (auto* t = dynamic_cast<GameTextMessage*>(&m)) sentTexts.push_back({t->textKind(), t->text()});
        });
    }
    void TearDown() override {
        if (game) {
            game->setSender({});
            game->setInSession(false);
        }
        MissionTest::TearDown();
    }
    void login() { ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("Ann")); }

    struct SentText {
        int kind;
        std::string text;
    };
    MultiplayerGameManager* game = nullptr;
    std::vector<SentText> sentTexts;
    CMainWindow window;
    AppShellServices shell{window};
    AppPlanningServices planning;
};

TEST_F(AppServices, TheFrontEndVolumesAreTheApplicationsSoThePreferencesDialogWritesThemBack) {
    const AppVolumes savedVolumes = appVolumes();
    const float savedMixer = getMasterVolume();
    const std::string savedFile = appPaths().menuSettingsFile;
    appPaths().menuSettingsFile = tree.run + "/menu.ibx";
    appVolumes().master = 0.8f, appVolumes().background = 0.3f, appVolumes().menuSfx = 0.6f;

    // A dialog opened and closed writes what the application holds, not a default.
    setShellServices(&shell);
    { dlgPref dialog(window.shellWnd()); }
    setShellServices(nullptr);
    const char* file = appPaths().menuSettingsFile.c_str();
    EXPECT_EQ(plat::ini::getInt("MENU", "MasterVolume", -1, file), 80);
    EXPECT_EQ(plat::ini::getInt("MENU", "BackgroundVolume", -1, file), 30);
    EXPECT_EQ(plat::ini::getInt("MENU", "MenuSfxVolume", -1, file), 60);

    // The setters keep the application's values; the master one sets the mixer too.
    shell.setMasterVolume(0.25f);
    shell.setBackgroundVolume(0.4f);
    shell.setMenuSfxVolume(0.9f);
    EXPECT_FLOAT_EQ(appVolumes().master, 0.25f);
    EXPECT_NEAR(getMasterVolume(), 0.25f, 0.0001f);
    EXPECT_FLOAT_EQ(appVolumes().background, 0.4f);
    EXPECT_FLOAT_EQ(appVolumes().menuSfx, 0.9f);
    EXPECT_FLOAT_EQ(shell.masterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(shell.backgroundVolume(), 0.4f);
    EXPECT_FLOAT_EQ(shell.menuSfxVolume(), 0.9f);

    setMasterVolume(savedMixer);
    appVolumes() = savedVolumes;
    appPaths().menuSettingsFile = savedFile;
}

// File names are appended to the resource prefix: "Resource" + "Single1Blue.rtf" named a file
// that is not there, and the planning screens' briefing button stayed off.
TEST_F(AppServices, TheResourcePrefixEndsInASeparatorWhateverTheSetting) {
    const std::string saved = appPaths().resourcePath;
    for (const auto& [setting, prefix] : {std::pair<std::string, std::string>{"Resource", "Resource\\"},
                                          {"Resource\\", "Resource\\"},
                                          {"Resource/", "Resource/"},
                                          {"", ""}}) {
        appPaths().resourcePath = setting;
        EXPECT_EQ(shell.resourcePrefix(), prefix) << setting;
    }
    appPaths().resourcePath = saved;
}

TEST_F(AppServices, TheHostsQuickMissionGoesToEveryPlayer) {
    game->setInSession(true);
    game->setHost(true);
    appQmeServices().selectHostMission("Q1");
    ASSERT_EQ(sentTexts.size(), 1u);
    EXPECT_EQ(sentTexts[0].kind, GameTextMessage::kHostMissionChosen);
    EXPECT_EQ(sentTexts[0].text, "Q1");
}

TEST_F(AppServices, APendingRequestToTheHostHoldsBothPlanningAndTheEditor) {
    struct Case {
        const char* name;
        bool host, manager, expected;
    };
    for (const Case& c : {Case{"a client asked for a side", false, true, true}, Case{"the host asks nobody", true, true, false},
                          Case{"no session manager", false, false, false}}) {
        game->setInSession(true);
        game->setHost(c.host);
        game->setSideLimits(4, 4);
        game->selectSide("M1", "Blue");
        MultiplayerGameManager* const saved = theMultiplayerGameManager;
        if (!c.manager) theMultiplayerGameManager = nullptr;
        EXPECT_EQ(appQmeServices().hasPendingHostRequest(), c.expected) << c.name;
        EXPECT_EQ(planning.hasPendingHostRequest(), c.expected) << c.name;
        theMultiplayerGameManager = saved;
        game->setInSession(false);
    }
}

TEST_F(AppServices, TheLocalSideAndTheNetworkProtocolsAreTheSessions) {
    game->setInSession(true);
    game->setLocalPlayer(3);
    game->setPlayerSide(3, 2);
    EXPECT_EQ(planning.getLocalPlayerSide(), 2);
    // TCP/IP is there; IPX/SPX never is.
    EXPECT_TRUE(shell.isNetProtocolAvailable(3));
    EXPECT_FALSE(shell.isNetProtocolAvailable(2));
}

TEST_F(AppServices, ThePilotAndTheCampaignCarryTheirRecords) {
    login();
    ShellPilot pilot;
    ASSERT_TRUE(shell.currentPilot(pilot));
    EXPECT_EQ(pilot.name, "Ann");
    EXPECT_EQ(pilot.rank, "2nd Lt");
    EXPECT_EQ(pilot.score, 1234);
    EXPECT_EQ(pilot.photoFile, "ann.bmp");

    ASSERT_EQ(loader->scenarioManager().startCampaign("Red Flag"), 1);
    ShellCampaignInfo info;
    EXPECT_TRUE(shell.getCampaignInfo("Red Flag", info));
    EXPECT_EQ(info.briefingFile, "RedFlag.htm");
    EXPECT_EQ(info.currentMission, "A");
    EXPECT_EQ(info.state, 1);
    // A campaign the tables do not have: its status alone.
    EXPECT_FALSE(shell.getCampaignInfo("Nowhere", info));
    EXPECT_EQ(info.briefingFile, "");
    EXPECT_EQ(info.state, 0);
}

TEST_F(AppServices, TheShellsStartMakesACampaignActiveAgainAfterItFailed) {
    login();
    ShellCampaignInfo info;
    ASSERT_TRUE(shell.getCampaignInfo("Red Flag", info));
    EXPECT_EQ(info.state, 0);
    // A start from the campaign screen: active at once, with its first mission.
    EXPECT_EQ(shell.startCampaign("Red Flag"), 1);
    ASSERT_TRUE(shell.getCampaignInfo("Red Flag", info));
    EXPECT_EQ(info.state, 1);
    EXPECT_EQ(info.currentMission, "A");
    // Started again from the screen, it stays active.
    EXPECT_EQ(shell.startCampaign("Red Flag"), 1);
    ASSERT_TRUE(shell.getCampaignInfo("Red Flag", info));
    EXPECT_EQ(info.state, 1);
}

TEST_F(AppServices, TheResourcesDialogReadsTheCampaignsStockAndSupplies) {
    login();
    std::vector<ShellServices::Resource> aircraft;
    ASSERT_EQ(shell.listCampaignResources("Aircraft", "Red Flag", aircraft), 2);
    EXPECT_EQ(aircraft[0].name, "F16");
    EXPECT_EQ(aircraft[0].subtext, "Fighting Falcon");
    EXPECT_EQ(aircraft[0].count, 2);
    EXPECT_EQ(aircraft[0].percent, 20);
    EXPECT_EQ(aircraft[1].name, "F15");
    std::vector<ShellServices::Resource> missiles;
    ASSERT_EQ(shell.listCampaignResources("AA", "Red Flag", missiles), 1);
    EXPECT_EQ(missiles[0].name, "AIM9");
    EXPECT_EQ(missiles[0].subtext, "");
    EXPECT_EQ(missiles[0].count, 10);

    // Two flights of each supply mission remain; the stock is low enough for both requests.
    int weapon = -1, planes = -1;
    shell.countSupplyMissionsPlayed("Red Flag", weapon, planes);
    EXPECT_EQ(weapon, 2);
    EXPECT_EQ(planes, 2);
    EXPECT_TRUE(shell.canRequestSupply("Red Flag"));
    EXPECT_TRUE(shell.canRequestDeploy("Red Flag"));
    EXPECT_EQ(shell.getWeaponSupplyMission("Red Flag"), "W");
    EXPECT_EQ(shell.getAircraftSupplyMission("Red Flag"), "P");
    EXPECT_FALSE(shell.canRequestSupply("Nowhere"));
}

// The chat window's input line is the chat line's edit control, typed into on the null host.
TEST(AppChatInput, TheChatWindowReadsFocusesAndEndsTheChatLine) {
    namespace ui = plat::ui;
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 640, 480};
    const ui::Handle parent = ui::createWindow(p);
    ASSERT_NE(parent, nullptr);
    MessageLines lines;
    ChatEditLine chat;
    ASSERT_TRUE(chat.createWindow(parent));
    theMessageLines = &lines;
    theChatEditLine = &chat;
    CMainWindow window;
    AppShellServices shell(window);

    chat.begin(1);
    EXPECT_FALSE(shell.chatInputActive());
    shell.focusChatInput();
    EXPECT_TRUE(shell.chatInputActive());
    EXPECT_TRUE(shell.chatInputHasFocus());
    for (unsigned char c : std::string("hi")) ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_CHAR, c, 0);
    EXPECT_EQ(shell.chatInputText(), "hi");
    shell.endChatInput();
    EXPECT_FALSE(shell.chatInputActive());
    EXPECT_FALSE(shell.chatInputHasFocus());
    EXPECT_EQ(shell.chatInputText(), "");

    theChatEditLine = nullptr;
    theMessageLines = nullptr;
    chat.destroyWindow();
    ui::destroyWindow(parent);
    EXPECT_FALSE(shell.chatInputActive());
    EXPECT_EQ(shell.chatInputText(), "");
}

// The web screen's box closed without an answer, and the input typed into a dialog dropped.
TEST(AppBoxAndInput, TheOpenBoxClosesUnansweredAndTheInputIsFlushed) {
    namespace ui = plat::ui;
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 640, 480};
    const ui::Handle reply = ui::createWindow(p);
    ASSERT_NE(reply, nullptr);
    CMainWindow window;
    AppShellServices shell(window);
    MessageBoxQueue& q = theMessageBoxQueue();
    ASSERT_EQ(shell.showBox(82, ui::MB_OK, 1, false, reply, 4000, 0), 0);
    ASSERT_TRUE(q.isOpen());
    shell.closeOpenBox();
    EXPECT_FALSE(q.isOpen());
    ui::Message m;
    EXPECT_FALSE(ui::peek(m, reply, 4000, 4000));

    CDirectInput input;
    CDirectInput* const saved = theDirectInput;
    theDirectInput = &input;
    const int flushes = input.flushCount();
    shell.flushInput();
    EXPECT_EQ(input.flushCount(), flushes + 1);
    theDirectInput = saved;
    ui::destroyWindow(reply);
}

// The project's own sample tables as the program's run tree holds them.
class SampleTables : public MissionTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        tree.tables.clear();
        const fs::path src = fs::path(VEXA_SOURCE_DIR) / "data" / "tables";
        for (const auto& e : fs::recursive_directory_iterator(src)) {
            if (e.path().extension() != ".tsv") continue;
            std::ifstream in(e.path(), std::ios::binary);
            tree.tables[fs::relative(e.path(), src).replace_extension().generic_string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        start();
        game = theMultiplayerGameManager;
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override {
        if (game) game->setInSession(false);
        MissionTest::TearDown();
    }
    MultiplayerGameManager* game = nullptr;
    CMainWindow window;
    AppShellServices shell{window};
};

// The lobby of a two-player session lists the four theatres and each one's two jets; so does
// a full session of sixteen.
TEST_F(SampleTables, TheAllOutWarTheatresOfferTheirJetsInASession) {
    game->setInSession(true);
    game->setHost(true);
    game->onPlayerJoined(2);
    ASSERT_EQ(game->playerCount(), 2);
    const std::vector<std::vector<std::string>> jets = {
        {"F-16C", "F-15C"}, {"F-15C", "MiG-29"}, {"F-16C", "MiG-21"}, {"F-15C", "MiG-29"}};
    for (const int players : {2, 16}) {
        game->setMaxPlayers(players);
        std::vector<MissionListRow> rows(8);
        int count = int(rows.size());
        shell.getMissionList(rows.data(), count, "Multiplayer - AllOutWar");
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(rows[size_t(i)].name);
        ASSERT_EQ(names, (std::vector<std::string>{"AOWCanyon", "AOWGermany", "AOWVietnam", "AOWGulf"})) << players;
        for (size_t i = 0; i < names.size(); ++i) {
            std::vector<std::pair<std::string, std::string>> choices;
            EXPECT_TRUE(shell.getMissionAircraftChoices(names[i], choices)) << names[i];
            std::vector<std::string> shown;
            for (const auto& c : choices) shown.push_back(c.first);
            EXPECT_EQ(shown, jets[i]) << names[i];
        }
    }
    game->setMaxPlayers(0);
}

// The lobby names a jet by its display name; the seat takes the base object's own name, which
// the aircraft is made from when the mission has loaded.
TEST_F(SampleTables, AChosenJetIsSeatedUnderItsBaseObjectsName) {
    game->setInSession(true);
    game->setHost(true);
    game->setLocalPlayer(1);
    loader->scenarioManager().openDatabases();  // as the shell has at its start
    ::selectPlayerAircraft("AOWGermany", "MiG-29");
    ASSERT_EQ(game->seats().count(1), 1u);
    EXPECT_EQ(game->seats().at(1).name, "MiG29");
    // A name no base object shows is kept as it is.
    ::selectPlayerAircraft("AOWGermany", "Nothing");
    EXPECT_EQ(game->seats().at(1).name, "Nothing");
}

// The jet made for a seat of an all-out-war game when the theatre has loaded: its ring point
// high over the war zone, a full load of the type's stores and fuel, and at the flight's start
// a trimmed flying start, as a mission's own player aircraft gets.
TEST_F(SampleTables, AnAllOutWarSeatsJetFliesFromItsRingPointFuelledAndArmed) {
    game->setInSession(true);
    game->setHost(true);
    game->setLocalPlayer(1);
    loader->scenarioManager().openDatabases();
    ::selectPlayerAircraft("AOWGermany", "F-15C");
    ASSERT_EQ(loadAll(21).back(), 100) << log;
    game->onMissionLoaded();
    CEntity* jet = game->getEntityOfPlayer(1);
    ASSERT_NE(jet, nullptr) << log;
    ASSERT_NE(jet->cockpit(), nullptr);
    EXPECT_EQ(playerEntity, jet);

    // Fuel and stores: the theatre's loadout of the type (keyed by its base object's name).
    EXPECT_FLOAT_EQ(jet->cockpit()->engine().getCachedLevel(), 5000.0f);
    StoresList& stores = jet->cockpit()->getSms()->storesList();
    ASSERT_NE(stores.station(StoresList::kGun), nullptr);
    EXPECT_EQ(stores.station(StoresList::kGun)->record().weaponName, "M61");
    int missiles = 0;
    for (int i = 0; i < StoresList::kGun; ++i)
        if (WeaponStation* s = stores.station(i)) missiles += s->record().quantity;
    EXPECT_GE(missiles, 4);

    // Player 1 stands north of the war zone's centre at its height, facing south.
    const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    const Pose centre(loader->scenarioManager().warZoneCenter(), EulerAngles());
    EXPECT_GT(centre.position.z, 1000.0f);
    const Pose at = jet->motion()->getLocation(SimTime(t));
    EXPECT_NEAR(at.position.x, centre.position.x, 1.0f);
    EXPECT_NEAR(at.position.y, centre.position.y + 18000.0f, 1.0f);
    EXPECT_NEAR(at.position.z, centre.position.z, 1.0f);

    // The flight's start hands the jet to the pilot: flying, not standing.
    game->setOwnAircraftControl(MStatus::PLAYER_CONTROLLED);
    EXPECT_EQ(jet->motion()->currentMotionType(), MMotion::kFlightModelType);
    EXPECT_GT(jet->motion()->speed(SimTime(t)), 100.0f);
    EXPECT_FLOAT_EQ(jet->cockpit()->engine().getCachedLevel(), 5000.0f);
}

}  // namespace
