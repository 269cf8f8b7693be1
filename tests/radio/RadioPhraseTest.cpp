// The radio's phrases: the template language expanded with echoing keyword handlers, the word
// player's queue and announcements, and the mission sounds manager's gates and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../life/LifeTestSupport.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "SoundUnit/PhraseArgs.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SimUnit/SimRegistration.h"
#include "multiplayer/MissionRecorder.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "radio/MissionSoundsManager.h"
#include "radio/PhraseKeywordRegistry.h"

namespace {

// A variable answers its own name; a function its name and its arguments as they arrived.
class EchoVariable : public PhraseVariable {
public:
    explicit EchoVariable(std::string n) : name(std::move(n)) {}
    std::string& evaluate(std::string& result, CEntity*) override { return result = "V" + name; }
    std::string name;
};
class EchoFunction : public PhraseFunction {
public:
    explicit EchoFunction(std::string n) : name(std::move(n)) {}
    std::string& call(std::string& result, CEntity*, const std::vector<std::string>& args) override {
        result = name + "[";
        for (size_t i = 0; i < args.size(); ++i) result += (i ? "|" : "") + args[i];
        return result += "]";
    }
    std::string name;
};
class Veto : public PhraseVariable {
public:
    std::string& evaluate(std::string& result, CEntity*) override { return result = "@"; }
};

// The waves the word player announces (game event 14), in order.
std::vector<std::string> announced;
class Announcements : public RegistrationAction {
public:
    void run(const GameEventRecord& e) override {
        if (auto* a = dynamic_cast<const SpeechAnnouncementRecord*>(&e)) announced.push_back(a->wave);
    }
    RegistrationAction* clone() const override { return new Announcements; }
};

void loadPhrases(const char* templates, const char* gates) {
    clearPhraseDictionaries();
    parsePhraseParticles("AUSTIN austin Austin\n1 n1 one\nCLEARED cleared cleared\nSPLASH splash splash\n"
                         "ONE one one\nTOWER tower tower\n");
    parsePhraseTemplates(templates);
    std::filesystem::create_directories("resource/SoundFiles");
    std::ofstream("resource/SoundFiles/PhraseProperties.trx", std::ios::binary) << gates;
    plat::ini::clearCache();
    MissionSoundsManager::instance().readPhraseProperties();
}

// A running mission with the player's aircraft "Austin1" speaking.
struct RadioSession : LifeSession {
    RadioSession() {
        for (int id : {120, 126, 129}) event(id, id == 120 ? 1 : 0, id == 126 ? 1 : 0);
        player = addPlayer();
        player->descriptor()->setName("Austin1", 7);
        playerEntity = player;
        MissionSoundsManager::instance().setActive(true);
        SimRegistration r(SpeechAnnouncementRecord::kEventId);
        r.setAction(new Announcements);
        handler->addListener(r);
        announced.clear();
    }
    int say(const char* phrase, CEntity* speaker = nullptr, const char* voice = "", bool force = false) {
        return MissionSoundsManager::instance().playPhrase(phrase, speaker ? speaker : player, voice, force, 0);
    }
    CEntity* player = nullptr;
};

}  // namespace

TEST(RadioPhrases, TemplatesExpandCallsAndVariablesAsWritten) {
    PhraseKeywordRegistry registry(0.0);
    thePhraseKeywordRegistry = &registry;
    MissionSoundsManager& m = MissionSoundsManager::instance();
    EchoVariable vThis("THIS"), vLong("LONGNAME"), vA("A");
    EchoFunction fConcat("STR_CONCAT"), fF("F"), fX("X");
    registry.registerVariable("this", &vThis);
    registry.registerVariable("LongName", &vLong);
    registry.registerVariable("A", &vA);
    registry.registerFunction("STR_CONCAT", &fConcat);
    registry.registerFunction("f", &fF);
    registry.registerFunction("X", &fX);
    loadPhrases("SPLASH_MESSAGE SPLASH ONE\nSHORT_MESSAGE ( SPLASH_MESSAGE )\nLOOP_MESSAGE LOOP_MESSAGE\n"
                "AROUND_MESSAGE BACK_MESSAGE\nBACK_MESSAGE ( AROUND_MESSAGE )\n",
                "");
    struct Case {
        const char* source;
        const char* expanded;
    } cases[] = {
        {"SAY %THIS", "SAY VTHIS"},
        // A variable's value stands for its whole token, its comma too.
        {"SAY %THIS, NOW", "SAY VTHIS NOW"},
        {"A %LONGNAME", "A VLONGNAME"},
        {"STR_CONCAT(%A, B)", "STR_CONCAT[%A,|B)]"},
        {"F(G(Y) Z)", "F[G(Y)||Z)]"},
        {"X(A,B(C),D)", "X[A,B(C)|,|D)]"},
        {"SPLASH_MESSAGE", "SPLASH ONE"},
        {"( SPLASH_MESSAGE )", "SPLASH ONE"},
        {"SHORT_MESSAGE", "SPLASH ONE"},
        {"WORD1,WORD2  WORD3", "WORD1,WORD2 WORD3"},
        {" , ( ) ", ""},
        // Names that lead back to themselves end at the depth limit with nothing at all.
        {"LOOP_MESSAGE", ""},
        {"AROUND_MESSAGE", ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        m.expand(out, c.source, nullptr);
        EXPECT_EQ(out, c.expanded) << c.source;
    }
    // After a refused nesting the next expansion is whole again.
    std::string out;
    m.expand(out, "SAY %THIS", nullptr);
    EXPECT_EQ(out, "SAY VTHIS");
    thePhraseKeywordRegistry = nullptr;
}

TEST(RadioPhrases, WordPlayerQueuesAnnouncesAndEmpties) {
    RadioSession s;
    ASSERT_NE(thePhraseKeywordRegistry, nullptr);
    loadPhrases("", "");
    PhraseKeywordRegistry& r = *thePhraseKeywordRegistry;
    r.queueWords("AUSTIN  1   CLEARED ");
    ASSERT_NE(r.queuedWords(), nullptr);
    EXPECT_EQ(r.queuedWords()->textCount, 3);
    std::string shown;
    EXPECT_EQ(r.playQueuedWords(nullptr, shown, "Stitched\\Tower_Nellis\\tn_"), 0);
    EXPECT_EQ(shown, "Austin one cleared");
    EXPECT_EQ(announced, (std::vector<std::string>{"Stitched\\Tower_Nellis\\tn_austin", "Stitched\\Tower_Nellis\\tn_n1",
                                                   "Stitched\\Tower_Nellis\\tn_cleared"}));
    EXPECT_EQ(r.queuedWords()->textCount, 0);
    // While a recording plays back the text still comes out and the queue empties, silently.
    announced.clear();
    ASSERT_NE(theSimGameEventHandler->missionRecorder(), nullptr);
    theSimGameEventHandler->missionRecorder()->setState(MissionRecorder::Playing);
    r.queueWords("TOWER");
    EXPECT_EQ(r.playQueuedWords(nullptr, shown, ""), 0);
    EXPECT_EQ(shown, "Tower");
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(r.queuedWords()->textCount, 0);
    EXPECT_EQ(r.playFile("intro", 0, 1), 0u);
    EXPECT_TRUE(announced.empty());
    theSimGameEventHandler->missionRecorder()->setState(MissionRecorder::Idle);
    // Keywords: the later registration holds, whatever the case of the name.
    EchoVariable first("FIRST"), second("SECOND");
    r.registerVariable("tower_name", &first);
    r.registerVariable("TOWER_NAME", &second);
    std::string v;
    EXPECT_EQ(r.evaluateVariable(v, nullptr, "Tower_Name"), "VSECOND");
    EXPECT_EQ(r.callFunction(v, nullptr, "NO_SUCH_KEYWORD", {}), "");
}

TEST(RadioPhrases, GatesSpeakersAndVetoes) {
    RadioSession s;
    loadPhrases("RADAR_LOCK_MESSAGE AUSTIN 1 TOWER\nVETO_MESSAGE AUSTIN %VETO\nEMPTY_MESSAGE ( )\n"
                "AOW_RADAR_LOCK_MESSAGE TOWER\n",
                "[GateTimes]\r\nRADAR_LOCK_MESSAGE=5\r\n");
    Veto veto;
    thePhraseKeywordRegistry->registerVariable("VETO", &veto);
    const double t0 = theSimGameEventHandler->getSimTime();
    EXPECT_EQ(s.say("RADAR_LOCK_MESSAGE"), 0);
    EXPECT_EQ(announced.size(), 3u);
    // Closed for the five seconds after it was spoken, open after them.
    s.frame(4900);
    ASSERT_NEAR(theSimGameEventHandler->getSimTime(), t0 + 4.9, 1e-3);
    EXPECT_EQ(s.say("RADAR_LOCK_MESSAGE"), -1);
    s.frame(300);
    EXPECT_EQ(s.say("RADAR_LOCK_MESSAGE"), 0);
    // Refusals: a vetoed or empty expansion, a name the radio must never speak, a destroyed
    // speaker unless forced, a voice folder outside the sound folder.
    announced.clear();
    EXPECT_EQ(s.say("VETO_MESSAGE"), -1);
    EXPECT_EQ(s.say("EMPTY_MESSAGE"), -1);
    EXPECT_EQ(s.say("NO_TEMPLATE_MESSAGE"), -1);
    EXPECT_EQ(s.say("@RADAR_LOCK_MESSAGE", nullptr, "", true), -1);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(MissionSoundsManager::instance().isPhraseName("NO_TEMPLATE_MESSAGE"));
    loadPhrases("SPLASH_MESSAGE SPLASH ONE\n", "");
    CEntity* wingman = s.add(28, 2);
    wingman->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_EQ(s.say("SPLASH_MESSAGE", wingman), -1);
    EXPECT_EQ(s.say("SPLASH_MESSAGE", wingman, "", true), 0);
    EXPECT_EQ(s.say("SPLASH_MESSAGE", nullptr, "..\\..\\etc\\x"), -1);
    EXPECT_EQ(s.say("SPLASH_MESSAGE", nullptr, "/tmp/x"), -1);
    // The voice: the one given, else the speaker's own, else the player's.
    announced.clear();
    ASSERT_NE(wingman->engineSound(), nullptr);
    ASSERT_NE(s.player->engineSound(), nullptr);
    wingman->engineSound()->setVoicePrefix("Stitched\\Wingman_1\\p1_");
    EXPECT_EQ(s.say("SPLASH_MESSAGE", wingman, "", true), 0);
    EXPECT_EQ(announced.front(), "Stitched\\Wingman_1\\p1_splash");
    s.player->engineSound()->setVoicePrefix("Stitched\\Austin\\pa_");
    announced.clear();
    EXPECT_EQ(s.say("SPLASH_MESSAGE"), 0);
    EXPECT_EQ(announced.front(), "Stitched\\Austin\\pa_splash");
    // Before the activity event nothing is spoken.
    MissionSoundsManager::instance().setActive(false);
    EXPECT_EQ(s.say("SPLASH_MESSAGE"), -1);
    MissionSoundsManager::instance().setActive(true);
}

TEST(RadioPhrases, SplashCallsGatherKillsInTheirWindow) {
    RadioSession s;
    loadPhrases("SPLASH_MESSAGE SPLASH_ONE\nMULTIPLE_SPLASH_MESSAGE SPLASH 2\nSHOOTING_FRIENDLY_MESSGAGE CEASE_FIRE\n", "");
    Formation austin(1, 1, "Alpha");
    CEntity* wingman = s.add(28, 2);
    wingman->descriptor()->formation->formation = &austin;
    std::vector<CEntity*> bandits;
    for (int i = 0; i < 4; ++i) {
        bandits.push_back(s.add(28, 20 + i));
        bandits.back()->descriptor()->side = 2;
    }
    MissionSoundsManager& m = MissionSoundsManager::instance();
    auto said = [&](int ms) {
        m.clearPhrases();
        for (int t = 0; t < ms; t += 100) s.frame(100);
        return m.phrases();
    };
    using Said = std::vector<std::string>;
    // Two kills 1 s apart: one call for both, 2 s after the first.
    m.onSplash(wingman, bandits[0]);
    EXPECT_EQ(said(1000), Said{});
    m.onSplash(wingman, bandits[1]);
    EXPECT_EQ(said(900), Said{});
    EXPECT_EQ(said(300), Said{"MULTIPLE_SPLASH_MESSAGE"});
    EXPECT_EQ(m.getLastShooter(), wingman);
    EXPECT_EQ(m.getLastVictim(), bandits[0]);
    // The window stays open ten seconds after the first kill: a kill at 8 s is not called, one
    // at 12 s is, alone.
    EXPECT_EQ(said(5800), Said{});
    m.onSplash(wingman, bandits[2]);
    EXPECT_EQ(said(4000), Said{});
    m.onSplash(wingman, bandits[3]);
    EXPECT_EQ(said(2100), Said{"SPLASH_MESSAGE"});
    // A kill by the other side, or by a flight that is not ours, is not called.
    m.onSplash(bandits[0], s.player);
    EXPECT_EQ(said(3000), Said{});
    // The player hitting a friend twice within 10 s: one complaint; an enemy hit: none.
    m.clearPhrases();
    m.onFriendlyFire(s.player, wingman);
    m.onFriendlyFire(s.player, wingman);
    EXPECT_EQ(m.phrases(), Said{"SHOOTING_FRIENDLY_MESSGAGE"});
    said(10100);
    m.onFriendlyFire(s.player, bandits[0]);
    EXPECT_EQ(m.phrases(), Said{});
    wingman->descriptor()->formation->formation = nullptr;
}

TEST(RadioPhrases, TankerCallsComeThreeSecondsApartAndOnlyToThePlayersFormation) {
    RadioSession s;
    loadPhrases("CONNECTED_TO_TANKER_MESSAGE AUSTIN 1\nCLEAR_DISCONNECT_TANKER_MESSAGE AUSTIN 1 CLEARED\n"
                "REQUEST_TO_JOIN_TANKER_MESSAGE TOWER AUSTIN 1\nCLEAR_TO_JOIN_TANKER_MESSAGE AUSTIN 1 CLEARED\n"
                "BOOMER_DIRECTION_MESSAGE AUSTIN 1\n",
                "");
    Formation austin(1, 1, "Alpha"), enemy(2, 0, "Red");
    CEntity* tanker = s.add(28, 2);
    CEntity* bandit = s.add(28, 3);
    s.player->descriptor()->formation->formation = &austin;
    bandit->descriptor()->formation->formation = &enemy;
    MissionSoundsManager& m = MissionSoundsManager::instance();
    m.clearTankerMessages();
    auto said = [&](int ms) {
        m.clearPhrases();
        for (int t = 0; t < ms; t += 100) s.frame(100);
        return m.phrases();
    };
    using Said = std::vector<std::string>;
    // What one ask says at once, and whether it was handled.
    auto ask = [&](CEntity* receiver, int type) {
        m.clearPhrases();
        const bool handled = m.playTankerMessage(tanker, receiver, type);
        return std::make_pair(handled, m.phrases());
    };
    EXPECT_EQ(ask(s.player, 8), std::make_pair(true, Said{"CONNECTED_TO_TANKER_MESSAGE"}));
    said(1000);
    // Asked 1 s later: deferred, spoken 3 s after it was asked.
    EXPECT_EQ(ask(s.player, 10), std::make_pair(false, Said{}));
    EXPECT_EQ(said(2900), Said{});
    EXPECT_EQ(said(200), Said{"CLEAR_DISCONNECT_TANKER_MESSAGE"});
    // The join is a pair, gated once; a type with no call is accepted silently.
    said(3100);
    EXPECT_EQ(ask(s.player, 7),
              std::make_pair(true, Said{"REQUEST_TO_JOIN_TANKER_MESSAGE", "CLEAR_TO_JOIN_TANKER_MESSAGE"}));
    said(3100);
    EXPECT_EQ(ask(s.player, 2), std::make_pair(true, Said{}));
    // Outside the player's formation: silent and never tried again.
    said(3100);
    EXPECT_EQ(ask(bandit, 8), std::make_pair(false, Said{}));
    EXPECT_EQ(said(4000), Said{});
    EXPECT_EQ(m.tankerMessages(), (std::vector<int>{8, 10, 7, 2, 8}));
    // The boom operator is heard from the tanker, ungated by the tanker calls' 3 s.
    announced.clear();
    m.playBoomerDirections(Vec3(0, -3, 0), tanker);
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_EQ(m.boomerOffset().y, -3.0f);
    s.player->descriptor()->formation->formation = nullptr;
    bandit->descriptor()->formation->formation = nullptr;
}
