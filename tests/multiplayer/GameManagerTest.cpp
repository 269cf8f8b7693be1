// Game managers of several players in one process over a loopback double of the channels:
// every message is written to bytes and read by the addressed managers with the sender the
// connection would stamp, on a virtual clock.
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <set>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ControlledAircraft.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "app/ShellNotificationReceiver.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/log.h"
#include "platform/time.h"
#include "tests/support/RunningMission.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// One player's machine: its manager plus what that manager asked of the outside. The callbacks
// installed in Hub::add append to notices and selected, and the tests read them back as the record
// of what happened.
struct Node {
    std::unique_ptr<MultiplayerGameManager> m;
    std::vector<int> notices;
    std::vector<std::string> selected;
};

// A message already written to bytes, one per recipient. Holding bytes rather than the message
// object means that a receiver sees only what survives the encoding, just as over a real
// connection.
struct Packet {
    int from, to;
    std::vector<uint8_t> bytes;
};

// The loopback: messages wait on the wire until pumped; the globals the manager would reach
// (mission, event handler, router) are out of the way while it runs.
struct Hub : ::testing::Test {
    // The saved pointers start out null, so each swap both clears the global and keeps its old
    // value. The destructor repeats the same swaps to put the globals back.
    Hub() {
        runningMission();  // the entities' scheduler, for the tests that have aircraft
        std::swap(savedLoader, theMissionLoader);
        std::swap(savedHandler, theSimGameEventHandler);
        std::swap(savedRouter, theNetMessageRouter);
        plat::log::setCapture([this](plat::log::Level, const std::string& t) { lines.push_back(t); });
    }
    ~Hub() override {
        // The capture callback holds this fixture's address, so it has to be released before the
        // fixture's members go.
        plat::log::setCapture({});
        std::swap(savedLoader, theMissionLoader);
        std::swap(savedHandler, theSimGameEventHandler);
        std::swap(savedRouter, theNetMessageRouter);
    }

    // Builds the manager of one player and wires its outlets to the hub; player 1 becomes the
    // host. Calling it for a player who already has a node replaces the manager but keeps the old
    // notices and selections, which is why tests that start a second session clear nodes first.
    MultiplayerGameManager& add(int player) {
        Node& n = nodes[player];
        n.m = std::make_unique<MultiplayerGameManager>();
        MultiplayerGameManager& m = *n.m;
        m.setSender([this, player](NetMessage& msg) { route(player, msg); });
        // The callback keeps a reference to the node itself. That holds because std::map never
        // moves its elements, but it ends with nodes.clear(), which destroys the manager along
        // with its node.
        m.setNotifier([&n](int code, const std::string&, int) { n.notices.push_back(code); });
        m.setMissionSelector([&n](const std::string& name) {
            n.selected.push_back(name);
            return true;
        });
        m.setClock([this] { return clock; });
        m.setVersionSource([] { return std::string(); });
        m.setDataCheckSource([] { return 0x5EEDu; });
        // Each predefined text is "t" and its own index, so a test can tell from the shown line
        // which text was chosen: text 20 appears as "T20", the first letter of a shown line being
        // capitalised.
        for (int i = 0; i < MultiplayerGameManager::kPredefinedTexts; ++i) m.setPredefinedText(i, "t" + std::to_string(i));
        m.setInSession(true);
        m.setHost(player == 1);
        m.setLocalPlayer(player);
        return m;
    }
    // Players 1..n, everyone told of everyone.
    void session(int n) {
        // All managers are created before any is told of another. route() reaches only nodes that
        // already exist, so a message sent on hearing of a join would otherwise miss the players
        // still to be added.
        for (int p = 1; p <= n; ++p) add(p);
        for (int p = 1; p <= n; ++p)
            for (int q = 1; q <= n; ++q)
                if (p != q) nodes[p].m->onPlayerJoined(q);
        pump();
    }
    // Adds a player to a session that already stands. Each earlier player hears of the newcomer
    // and the newcomer of each earlier player, and the messages this causes are delivered before
    // the call returns.
    void join(int player) {
        add(player);
        for (auto& [p, n] : nodes)
            if (p != player) {
                n.m->onPlayerJoined(player);
                nodes[player].m->onPlayerJoined(p);
            }
        pump();
    }
    // Puts one copy of the message on the wire for each addressed player. Destination 17 means
    // everyone but the sender. Players in gone get nothing, though their own messages would still
    // go out.
    void route(int from, NetMessage& msg) {
        // Counts the send and not its copies: a message to 17 in a session of three adds one here
        // but two packets to the wire. Tests compare these counts to prove that nothing was sent.
        ++sent[msg.messageId()];
        const int dest = msg.destination();
        for (auto& [p, n] : nodes) {
            if (p == from || (dest != 17 && dest != p) || gone.count(p)) continue;
            msg.setSender(from);
            BitPackBuffer b;
            msg.write(b);
            wire.push_back({from, p, std::vector<uint8_t>(b.data(), b.data() + b.byteLength())});
        }
    }
    // Delivers in the order of sending until the wire is empty. Replies sent while a packet is
    // handled join the back of the queue and go out in the same call; the guard stops two managers
    // that would answer each other for ever.
    void pump() {
        for (int guard = 0; guard < 100000 && !wire.empty(); ++guard) {
            // The packet is taken off the queue before delivery, because the receiving manager may
            // push its replies onto the same queue while it runs.
            Packet p = std::move(wire.front());
            wire.pop_front();
            deliverBytes(p.to, p.bytes.data(), int(p.bytes.size()), p.from);
        }
    }
    // Hands bytes to one manager. The node must exist: nodes[to] would otherwise create an empty
    // one whose manager is null. Bytes without a readable header are dropped without a trace.
    void deliverBytes(int to, const uint8_t* bytes, int n, int from) {
        BitPackBuffer b;
        b.loadBytes(bytes, n);
        b.rewind();
        NetMessage header;
        if (!header.read(b)) return;
        // The header was read just to learn the message id. The manager reads the whole message
        // itself, so the buffer has to be back at its start.
        b.rewind();
        nodes[to].m->receive(b, header.messageId(), from);
    }
    // A message as if player `from` had sent it to `to`.
    void deliver(int to, NetMessage& msg, int from) {
        msg.setSender(from);
        BitPackBuffer b;
        msg.write(b);
        deliverBytes(to, b.data(), b.byteLength(), from);
    }
    MultiplayerGameManager& m(int p) { return *nodes[p].m; }
    // Counts over the whole life of the node, so an expected 1 means "exactly once since the
    // session was set up" and not "since the last step".
    int count(int p, int notice) const {
        int c = 0;
        for (int n : nodes.at(p).notices) c += n == notice;
        return c;
    }
    // Searches everything captured so far. A test that wants to tie a line to one step must clear
    // lines before that step, or an earlier match would satisfy it.
    bool logged(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Moves the shared clock, gives each manager one pass at that same time, then delivers what
    // they sent. tick(0) is a single pass without time going by, enough for work that a manager
    // puts off until its update.
    void tick(int ms) {
        clock += ms;
        for (auto& [p, n] : nodes) n.m->update();
        pump();
    }

    std::map<int, Node> nodes;
    std::deque<Packet> wire;
    std::map<int, int> sent;
    // Players whose connection is cut: route() skips them as recipients, while their managers stay
    // in nodes and are still updated.
    std::set<int> gone;
    std::vector<std::string> lines;
    int64_t clock = 0;
    MissionLoader* savedLoader = nullptr;
    SimGameEventHandler* savedHandler = nullptr;
    NetMessageRouter* savedRouter = nullptr;
};
}  // namespace

TEST_F(Hub, SidesNeedLimitsAndTheLastGrantSelectsTheMission) {
    session(3);
    // Limits of 0 refuse every side.
    EXPECT_FALSE(m(2).selectSide("Multi16", "Blue"));
    // One blue seat and two green ones for three players, so that Blue can fill up with a single
    // grant and the last grant makes the session complete.
    m(1).setBlueLimit(1);
    m(1).setGreenLimit(2);
    pump();
    EXPECT_EQ(m(3).blueLimit(), 1);
    EXPECT_EQ(m(3).greenLimit(), 2);

    // True means just that the request went out. The side is held once the host's answer has come
    // back, which takes the pump(); until then the request counts as pending.
    EXPECT_TRUE(m(2).selectSide("Multi16", "Blue"));
    EXPECT_TRUE(m(2).hasPendingHostRequest());
    pump();
    EXPECT_FALSE(m(2).hasPendingHostRequest());
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(m(p).getPlayerSide(2), 1) << p;
        EXPECT_EQ(m(p).blueCount(), 1) << p;
    }
    // Blue is full now, as every machine knows.
    EXPECT_FALSE(m(3).selectSide("Multi16", "Blue"));
    EXPECT_TRUE(m(3).selectSide("Multi16", "Green"));
    pump();
    // Players 2 and 3 have their sides by now but the host has none, so the mission must not be
    // selected yet.
    EXPECT_TRUE(nodes[1].selected.empty());
    EXPECT_TRUE(m(1).selectSide("Multi16", "Green"));
    pump();
    // Every side granted: the host selects the mission once.
    EXPECT_EQ(nodes[1].selected, std::vector<std::string>{"Multi16"});
    EXPECT_EQ(m(2).greenCount(), 2);

    // A client's reset is its own; the host's reaches everyone.
    const int resets = sent[0];
    m(2).resetSides();
    EXPECT_EQ(m(2).blueCount(), 0);
    pump();
    EXPECT_EQ(m(3).blueCount(), 1);
    m(1).resetSides();
    pump();
    EXPECT_EQ(m(3).blueCount() + m(3).greenCount(), 0);
    EXPECT_EQ(sent[0], resets + 1);  // the host's 29, nothing from the client
}

TEST_F(Hub, TheLoadedBarrierCompletesInEitherOrderAndWhenAPlayerLeaves) {
    for (bool hostFirst : {true, false}) {
        // Without this the second round would add to the notices of the first, and the expected
        // count of 1 would fail.
        nodes.clear();
        session(2);
        if (hostFirst) m(1).onMissionLoaded();
        m(2).onMissionLoaded();
        if (!hostFirst) m(1).onMissionLoaded();
        pump();
        EXPECT_EQ(count(1, MultiplayerGameManager::kChooseFormation), 1) << hostFirst;
        EXPECT_EQ(count(2, MultiplayerGameManager::kChooseFormation), 1) << hostFirst;
    }
    // Four players; the two who have not loaded drop out before one pass: the others go on.
    nodes.clear();
    session(4);
    m(1).onMissionLoaded();
    m(2).onMissionLoaded();
    pump();
    EXPECT_EQ(count(1, MultiplayerGameManager::kChooseFormation), 0);
    // The managers of 3 and 4 still exist here, so the hub must be told to withhold messages from
    // them, as if their connections were gone.
    gone.insert({3, 4});
    m(1).requestPlayerDrop(3);
    m(1).requestPlayerDrop(4);
    m(1).requestPlayerDrop(99);  // ignored
    // The drops were only requested above; this pass carries them out. With 3 and 4 away, the two
    // players left have both loaded, so the barrier completes although no further loaded report
    // arrives.
    tick(0);
    EXPECT_EQ(m(1).playerCount(), 2);
    EXPECT_EQ(count(1, MultiplayerGameManager::kChooseFormation), 1);
    EXPECT_EQ(count(2, MultiplayerGameManager::kChooseFormation), 1);
    EXPECT_EQ(m(2).playerCount(), 2);  // told by 49
}

TEST_F(Hub, TheFlightStartsOnceAndALateJoinerNeverRestartsIt) {
    session(2);
    EXPECT_FALSE(m(1).slot(2).lateJoiner);
    m(1).launchGame();
    pump();
    EXPECT_TRUE(m(2).gameLaunched());
    for (int p : {1, 2}) m(p).reportReadyToFly();
    m(2).reportReadyToFly();  // once per game
    pump();
    for (int p : {1, 2}) {
        EXPECT_TRUE(m(p).flightStarted()) << p;
        EXPECT_EQ(count(p, MultiplayerGameManager::kFlightStarted), 1) << p;
    }
    EXPECT_TRUE(logged("flight started"));

    join(3);
    EXPECT_TRUE(m(1).slot(3).lateJoiner);
    EXPECT_TRUE(m(3).gameLaunched());
    EXPECT_TRUE(m(3).joiningInProgress());
    EXPECT_EQ(count(3, MultiplayerGameManager::kFlightInProgress), 1);
    // The joiner's start (46) completes no barrier for the others.
    ControlMessage set(46, 0, 0, 0, 1);
    deliver(1, set, 3);
    pump();
    EXPECT_EQ(count(1, MultiplayerGameManager::kFlightStarted), 1);
    EXPECT_EQ(count(2, MultiplayerGameManager::kFlightStarted), 1);

    // A local end asked for twice is done once.
    m(2).requestLocalEnd(true);
    m(2).requestLocalEnd(true);
    tick(0);
    tick(0);
    EXPECT_EQ(count(2, MultiplayerGameManager::kLocalEndWithResult), 1);
    EXPECT_FALSE(m(2).isInSession());
}

TEST_F(Hub, GameplayFlagsTravelAsTwoWordsFirstFlagHighest) {
    GameplayPrefs p;
    // 0x100 is bit 8, the highest of nine in the first word, and belongs to its first flag,
    // collisionDetection. 1 is bit 0, the lowest of ten in the second word, and belongs to
    // cheatRadar. The flags whose bits are clear must all read false.
    MultiplayerGameManager::unpackGameplayFlags(0x100, 1, p);
    EXPECT_TRUE(p.collisionDetection);
    EXPECT_FALSE(p.noWind || p.noWeather || p.noBlackouts || p.noSpins || p.noStalls || p.easyLanding ||
                 p.easyAiming || p.easyTargeting);
    EXPECT_TRUE(p.cheatRadar);
    EXPECT_FALSE(p.invulnerable || p.noCrashes || p.noMalfunctions || p.unlimitedWeapon || p.unlimitedFuel ||
                 p.basicFlightModel || p.enemyLevel[0] || p.enemyLevel[1] || p.enemyLevel[2]);
    // The options outside the two words stay the receiver's.
    p.menuTooltips = false;
    p.fullWaypointName = true;
    MultiplayerGameManager::unpackGameplayFlags(0x1FF, 0x3FF, p);
    EXPECT_FALSE(p.menuTooltips);
    EXPECT_TRUE(p.fullWaypointName);
    int f1 = 0, f2 = 0;
    MultiplayerGameManager::packGameplayFlags(p, f1, f2);
    EXPECT_EQ(f1, 0x1FF);
    EXPECT_EQ(f2, 0x3FF);
    // A round trip with one flag cleared in each word. easyLanding is the seventh of the nine
    // flags, hence bit 8 - 6 = 2; its neighbour easyAiming must come through unchanged.
    GameplayPrefs q;
    q.easyLanding = false;  // bit 2 of the first word
    q.enemyLevel[1] = false;
    MultiplayerGameManager::packGameplayFlags(q, f1, f2);
    GameplayPrefs r;
    MultiplayerGameManager::unpackGameplayFlags(f1, f2, r);
    EXPECT_FALSE(r.easyLanding);
    EXPECT_FALSE(r.enemyLevel[1]);
    EXPECT_EQ(r.easyAiming, q.easyAiming);
}

TEST_F(Hub, TheHostMakesNamesUnique) {
    session(3);
    m(1).setPlayerName("Lead");
    m(2).setPlayerName("Viper");
    // Differs from player 2's name by case alone, which already counts as a clash. The host
    // appends the player number, giving "viper3", and the corrected name also replaces the one
    // that player 3 holds for itself.
    m(3).setPlayerName("viper");
    pump();
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(m(p).getPlayerName(1), "Lead") << p;
        EXPECT_EQ(m(p).getPlayerName(2), "Viper") << p;
        EXPECT_EQ(m(p).getPlayerName(3), "viper3") << p;
    }
    EXPECT_EQ(m(3).localName(), "viper3");
    // A long clashing name makes room for the number.
    MultiplayerGameManager& host = m(1);
    host.onPlayerJoined(12);
    GameTextMessage first(GameTextMessage::kNameAnnounced, 1, std::string(26, 'x'), 0);
    deliver(1, first, 2);
    GameTextMessage clash(GameTextMessage::kNameAnnounced, 1, std::string(26, 'X'), 0);
    deliver(1, clash, 12);
    EXPECT_EQ(host.getPlayerName(12), "Bear_12");
    // Names are cut and control characters are blanks.
    GameTextMessage odd(GameTextMessage::kNameAnnounced, 1, "Bad\x1b" + std::string(40, 'n'), 0);
    deliver(1, odd, 12);
    EXPECT_EQ(host.getPlayerName(12), "Bad " + std::string(24, 'n'));
}

// A name lost on its way (sent before the peer's channel stood) is asked for again while the
// lobby stands, once a second; a lobby whose names are all known stays quiet.
TEST_F(Hub, TheHostAsksAgainForANameThatWasLost) {
    add(1).setPlayerName("Lead");
    add(2).setPlayerName("Viper");
    m(1).onPlayerJoined(2);
    m(2).onPlayerJoined(1);
    // Discards what was sent so far, the announced names included, while both sides already count
    // each other as joined.
    wire.clear();
    // At 500 ms the host has not asked again, so the name is still empty; the next tick brings the
    // clock to 1100 ms, past the one-second interval.
    tick(500);
    EXPECT_STREQ(m(1).slot(2).name, "");
    tick(600);
    EXPECT_EQ(m(1).getPlayerName(2), "Viper");
    EXPECT_EQ(m(2).getPlayerName(2), "Viper");
    // A copy of all counters, so the comparison below fails if a message of any kind goes out once
    // the names are known.
    const auto before = sent;
    tick(1500);
    EXPECT_EQ(sent, before);
}

TEST_F(Hub, LinesWrapAtFortyAndPlaceholdersTakePlayersNames) {
    session(2);
    MultiplayerGameManager& c = m(2);
    // An input text and the lines it should become. A run without blanks breaks after 39
    // characters, so 45 w's give 39 and 6. With blanks the break falls on one and drops it, so
    // "one two " and 40 c's give "One two" and then the c's. Just the first line is capitalised.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string w45(45, 'w');
    const Case cases[] = {
        {std::string(39, 'a'), {std::string(39, 'A').substr(0, 1) + std::string(38, 'a')}},
        {std::string(40, 'b'), {"B" + std::string(38, 'b'), "b"}},
        {w45, {"W" + std::string(38, 'w'), std::string(6, 'w')}},
        {"one two " + std::string(40, 'c'), {"One two", std::string(40, 'c').substr(0, 40)}},
    };
    for (const Case& k : cases) {
        // The shown chat keeps growing through the loop, so only the lines added by this case are
        // compared.
        const size_t before = c.shownChat().size();
        c.showChatText(k.text);
        std::vector<std::string> shown(c.shownChat().begin() + long(before), c.shownChat().end());
        EXPECT_EQ(shown, k.lines) << k.text;
    }
    // Two placeholders around a word with players 2 and 0; a fourth "%" is kept; no format.
    m(1).setPredefinedText(5, "% and %!");
    m(1).setPredefinedText(6, "%s%n%x%d");
    m(2).setPlayerName("Bob");
    pump();
    EXPECT_EQ(m(1).formatPredefined(5, 2, 0, 0), "Bob and !");
    // Whatever follows a "%" is plain text: "Bob" and "s", "Bob" and "n", a blank value and "x".
    // The three values are then used up, so the last "%d" stays as it is.
    EXPECT_EQ(m(1).formatPredefined(6, 2, 2, 0), "BobsBobnx%d");
    // The target report on an entity this machine does not have: its values are blank.
    m(1).setPredefinedText(3, "Target % at % o'clock, % nm");
    EXPECT_EQ(m(1).formatPredefined(3, 0x7777u, 0, 0), "Target  at  o'clock,  nm");
    // The message carries the text's index and its values, not the finished line. The receiver
    // fills in the text from its own table, which is why text 5 was set on player 1, and puts the
    // sender's name in front.
    PredefinedChatMessage pre(5, 2, 0, 0, 1);
    deliver(1, pre, 2);
    EXPECT_EQ(m(1).shownChat().back(), "Bob : Bob and !");
    PredefinedChatMessage beyond(40, 0, 0, 0, 1);
    deliver(1, beyond, 2);
    EXPECT_TRUE(logged("1 (40) from player 2 refused"));
}

TEST_F(Hub, ChatReachesItsAudience) {
    session(4);
    m(1).setBlueLimit(4);
    m(1).setGreenLimit(4);
    pump();
    // Indexed by player number, so the first entry is a filler.
    const char* sides[] = {"", "Blue", "Blue", "Green", "Green"};
    for (int p = 1; p <= 4; ++p) m(p).selectSide("M", sides[p]);
    pump();
    struct Case {
        int audience;
        bool allOutWar;
        std::vector<int> reached;
    };
    // Player 2 speaks, on Blue with player 1. Audience 0 reaches all others, 1 the own side and 2
    // the other side. In an all-out war audience 2 also reaches player 1, since sides no longer
    // separate the players.
    for (const Case& k : {Case{0, false, {1, 3, 4}}, Case{1, false, {1}}, Case{2, false, {3, 4}}, Case{2, true, {1, 3, 4}}}) {
        m(2).setAllOutWar(k.allOutWar);
        std::map<int, size_t> before;
        for (int p = 1; p <= 4; ++p) before[p] = m(p).shownChat().size();
        m(2).sendChatText("hello", k.audience, 0);
        pump();
        std::vector<int> reached;
        for (int p = 1; p <= 4; ++p)
            if (m(p).shownChat().size() > before[p]) reached.push_back(p);
        EXPECT_EQ(reached, k.reached) << k.audience << k.allOutWar;
    }
    // No lock: the no-target text here, nothing sent.
    const int texts = sent[5];
    // Audience 3 needs a locked target. Without one the speaker sees predefined text 20 and no
    // text message (id 5) leaves the machine.
    m(2).sendChatText("you", 3, 0);
    EXPECT_EQ(m(2).shownChat().back(), "T20");
    EXPECT_EQ(sent[5], texts);
}

TEST_F(Hub, AMissionFileTravelsInPacedChunks) {
    session(3);
    const std::string dir = ::testing::TempDir();
    const std::string source = dir + "mp_sent.pms", received = dir + "mp_received.pms";
    std::string content;
    for (int i = 0; i < 1000; ++i) content += char('a' + i % 26);
    std::ofstream(source, std::ios::binary) << content;
    for (int p : {2, 3}) m(p).setReceivedMissionPath(received + std::to_string(p));
    m(1).setMissionFileSource([&](const std::string& name) { return name == "Mine" ? source : std::string(); });

    // Chunk indexes as the clients see them.
    std::vector<int> indexes;
    int endIndex = -1;
    // The recording sender below still passes each message on to route(), so the clients really
    // receive the file while the test watches the chunk indexes.
    MultiplayerGameManager::Sender real = [this](NetMessage& msg) { route(1, msg); };
    m(1).setSender([&](NetMessage& msg) {
        // Messages addressed to player 3 alone are left out, so an index is recorded once whether
        // the manager sends to everybody or to each client in turn.
        if (msg.messageId() == GameTextMessage::kTypeId && msg.destination() != 3) {
            auto& t = static_cast<GameTextMessage&>(msg);
            if (t.textKind() == GameTextMessage::kMissionChunk) indexes.push_back(t.index());
            if (t.textKind() == GameTextMessage::kMissionEnd) endIndex = t.index();
        }
        real(msg);
    });
    m(1).sendSelectedMission("Mine", 17);
    // Index 0 opens the transfer with the file's name and index 1 is the first piece of data. With
    // three players the pause is 73 ms, so 72 ms bring nothing and one more millisecond brings
    // index 2.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));  // the second chunk waits its pause
    tick(72);
    EXPECT_EQ(indexes.size(), 2u);
    tick(1);
    EXPECT_EQ(indexes.size(), 3u);
    for (int i = 0; i < 20; ++i) tick(73);
    // A chunk holds 118 bytes: eight full ones make 944 and the ninth carries the remaining 56, so
    // with the opening one the indexes run from 0 to 9. The closing message carries the length of
    // 1000 in place of an index.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(endIndex, 1000);
    for (int p : {2, 3}) {
        std::ifstream in(received + std::to_string(p), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), content) << p;
        EXPECT_EQ(nodes[p].selected, std::vector<std::string>{"User$Mission"});
    }
    EXPECT_EQ(MultiplayerGameManager::chunkPauseMs(1), 0);
    EXPECT_EQ(MultiplayerGameManager::chunkPauseMs(2), 36);
    EXPECT_EQ(MultiplayerGameManager::chunkPauseMs(3), 73);

    // A chunk out of order ends the transfer and the session for that client.
    GameTextMessage start(GameTextMessage::kMissionChunk, 2, "x.pms", 0), skip(GameTextMessage::kMissionChunk, 2, "abc", 2);
    deliver(2, start, 1);
    deliver(2, skip, 1);
    EXPECT_EQ(count(2, MultiplayerGameManager::kTransferFailed), 1);
    EXPECT_FALSE(m(2).isInSession());
    // More than 1 MB fails too.
    GameTextMessage again(GameTextMessage::kMissionChunk, 3, "x.pms", 0);
    deliver(3, again, 1);
    const std::string full(118, 'z');
    // 1 MB is 1048576 bytes. 8886 chunks of 118 make 1048548, still below it, and the 8887th
    // brings 1048666, so the last round of the loop is the one that goes over. The loop ends as
    // soon as the client has left.
    for (int i = 1; i <= (1 << 20) / 118 + 1 && m(3).isInSession(); ++i) {
        GameTextMessage chunk(GameTextMessage::kMissionChunk, 3, full, i);
        deliver(3, chunk, 1);
    }
    EXPECT_EQ(count(3, MultiplayerGameManager::kTransferFailed), 1);
    // Neither failed transfer touched the mission received before.
    for (int p : {2, 3}) {
        std::ifstream in(received + std::to_string(p), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), content) << p;
    }
    for (int p : {2, 3}) std::remove((received + std::to_string(p)).c_str());
    std::remove(source.c_str());
}

TEST_F(Hub, TheHostsMissionListAndTheChecks) {
    session(2);
    MultiplayerGameManager& c = m(2);
    struct Case {
        int count;
        int kept;
    };
    // The announced number is capped: 65535 is kept as 256.
    for (const Case& k : {Case{0, 0}, Case{3, 3}, Case{65535, 256}}) {
        GameTextMessage n(GameTextMessage::kHostMission, 2, "NUMBER_OF_HOST_CREATED_MISSIONS", k.count);
        deliver(2, n, 1);
        EXPECT_EQ(c.getHostMissionCount(), k.kept);
    }
    GameTextMessage n(GameTextMessage::kHostMission, 2, "NUMBER_OF_HOST_CREATED_MISSIONS", 2);
    deliver(2, n, 1);
    // Two missions were announced, so the entry with index 2 lies outside the list and is dropped;
    // asking for up to 5 names then returns 2.
    for (int i : {0, 1, 2}) {
        GameTextMessage item(GameTextMessage::kHostMission, 2, "Mine" + std::to_string(i), i);
        deliver(2, item, 1);
    }
    std::vector<std::string> names;
    EXPECT_EQ(c.copyHostMissionNames(names, 5), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Mine0", "Mine1"}));

    // Versions compare exactly; a machine without one checks nothing.
    struct Version {
        std::string own, host;
        bool leaves;
    };
    for (const Version& v : {Version{"", "1.0a", false}, Version{"1.0a", "1.0a", false}, Version{"1.0a", "1.0A", true}}) {
        // Destroys the manager that c refers to, so from here on the test must go through m(2).
        nodes.clear();
        session(2);
        m(1).setVersionSource([h = v.host] { return h; });
        m(2).setVersionSource([o = v.own] { return o; });
        // The launch brings the comparison about. The sources were set after the session was
        // built, so the joins had no version to compare.
        m(1).launchGame();
        pump();
        EXPECT_EQ(count(2, MultiplayerGameManager::kCheckFailed), v.leaves ? 1 : 0) << v.own << v.host;
        EXPECT_EQ(m(2).isInSession(), !v.leaves);
    }
    // Other data than the host's: the client leaves.
    nodes.clear();
    session(2);
    // The client now computes 1, while the check delivered below carries 0x5EED, the value that
    // add() gives to every other machine.
    m(2).setDataCheckSource([] { return 1u; });
    DataCheckMessage check(0x5EED, 2);
    deliver(2, check, 1);
    EXPECT_EQ(count(2, MultiplayerGameManager::kCheckFailed), 1);
    EXPECT_FALSE(m(2).isInSession());
}

// Two run trees whose administration tables differ by what their pilots flew pass the check;
// a changed simulation table or tables structure fails it.
TEST(DataCheck, CoversTheTablesMissionsLoadAndNotTheAdministrationTables) {
    const std::string base = ::testing::TempDir() + "datacheck_" + std::to_string(std::random_device{}()) + "/";
    // Writes a small run tree and returns its check value. Each stream is a temporary that closes
    // at the end of its statement, so the files are complete on disk before dataCheckOf reads
    // them.
    const auto tree = [&](const std::string& name, const std::string& admin, const std::string& sim,
                          const std::string& structure) {
        const std::string dir = base + name + "/";
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "admin.ini") << admin;
        std::ofstream(dir + "Simulation.ini") << sim;
        std::ofstream(dir + "TablesStruct.ini") << structure;
        return MultiplayerGameManager::dataCheckOf(dir);
    };
    const uint32_t host = tree("host", "[PlayerData]\nKills=0\n", "[BaseObject]\nF16\n", "[Tables]\n");
    // Only admin.ini differs from the host's tree, by a changed value and a whole extra section,
    // and the check value must stay the same.
    EXPECT_EQ(tree("flown", "[PlayerData]\nKills=12\n[MissionList]\nMyQme\n", "[BaseObject]\nF16\n", "[Tables]\n"), host);
    EXPECT_NE(tree("sim", "[PlayerData]\nKills=0\n", "[BaseObject]\nF15\n", "[Tables]\n"), host);
    EXPECT_NE(tree("structure", "[PlayerData]\nKills=0\n", "[BaseObject]\nF16\n", "[Tables]\nMore\n"), host);
    std::filesystem::remove_all(base);
}

TEST_F(Hub, StartPosesRingTheCentreFacingIt) {
    Pose centre;
    centre.position = Vec3(1000.0f, 2000.0f, 3000.0f);
    struct Case {
        int player;
        double bearing;
    };
    // Bearings run clockwise from +y, hence sine for x and cosine for y. Player 3 at 90 degrees
    // stands at x = 1000 + 18000 = 19000, y = 2000, and faces 270 degrees, back to the centre.
    // Players 1 and 2, 3 and 4, 5 and 6 stand opposite each other.
    for (const Case& k : {Case{1, 0}, Case{2, 180}, Case{3, 90}, Case{4, 270}, Case{5, 22.5}, Case{6, 202.5}, Case{9, 45}}) {
        const Pose p = MultiplayerGameManager::computeStartPose(centre, k.player);
        const double b = k.bearing * kPi / 180.0;
        EXPECT_NEAR(p.position.x, 1000.0 + 18000.0 * std::sin(b), 0.5) << k.player;
        EXPECT_NEAR(p.position.y, 2000.0 + 18000.0 * std::cos(b), 0.5) << k.player;
        EXPECT_FLOAT_EQ(p.position.z, 3000.0f);
        // The expected yaw goes through Angle as well, so both sides are in the same range when
        // the bearing plus half a turn passes a full circle.
        EXPECT_NEAR(Angle(float(b + kPi)).value(), p.angles.yaw.value(), 1e-5) << k.player;
    }
    // Nobody else has an aircraft: the default pose.
    session(2);
    const Pose lone = m(2).computeJoinPose(2);
    EXPECT_EQ(lone.position.x, Pose().position.x);
    EXPECT_EQ(lone.position.y, Pose().position.y);
}

// The shell reads a lobby notice's numbers as words behind the argument: the screen to show,
// and a mirrored control's id and code, reach it through the real notifier intact.
class WordsReceiver : public ShellNotificationReceiver {
public:
    // Records the code and the first two 32-bit words behind the argument. A null argument is
    // recorded as zeros; any other must point at eight readable bytes at least.
    bool notify(int code, void* argument) override {
        int32_t w[2] = {};
        if (argument) std::memcpy(w, argument, sizeof w);
        seen.push_back({code, w[0], w[1]});
        return true;
    }
    std::vector<std::array<int32_t, 3>> seen;
};

TEST_F(Hub, LobbyNoticesReachTheShellAsWords) {
    session(2);
    // Takes away the hub's recording callback, so the notices go through the real ShellNotifier
    // and its receiver.
    m(2).setNotifier(nullptr);
    WordsReceiver r;
    ShellNotifier& n = SimGlobals::instance().shellNotifier();
    ShellNotificationReceiver* before = n.receiver();
    n.setReceiver(&r);
    ControlMessage screen(0, 14, 0, 0, 2), button(1, 1509, 8, 0, 2), row(2, 1108, 3, 0, 2);
    deliver(2, screen, 1);
    deliver(2, button, 1);
    deliver(2, row, 1);
    // The receiver lives on this test's stack, so the notifier must have its former one back
    // before the test ends.
    n.setReceiver(before);
    using W = std::array<int32_t, 3>;
    EXPECT_EQ(r.seen, (std::vector<W>{W{MultiplayerGameManager::kLobbyNotice, 14, 0},
                                      W{MultiplayerGameManager::kLobbyRelay1, 1509, 8},
                                      W{MultiplayerGameManager::kLobbyRelay1 + 1, 1108, 3}}));
}

// A flood of one forgery is one refusal line a second at the host, the held-back ones counted
// in the next; every copy is still refused.
TEST_F(Hub, AFloodOfOneForgeryIsOneLineASecond) {
    session(3);
    // The refusal lines are limited by the platform's time, not by the hub's clock, so tick()
    // would not help here. The switch is global and has to be undone at the end.
    plat::time::useVirtualClock(true);
    auto flood = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ControlMessage score(22, 2, 99, 0, 1);
            deliver(1, score, 3);
        }
    };
    auto refusals = [&] {
        int n = 0;
        for (const std::string& l : lines) n += l.find("(22) from player 3 refused") != std::string::npos;
        return n;
    };
    lines.clear();
    flood(2000);
    // The first of the 2000 is logged and 1999 are held back. A second later one more forgery
    // produces the second line, which reports those 1999.
    EXPECT_EQ(refusals(), 1);
    plat::time::advanceVirtualMs(1000);
    flood(1);
    EXPECT_EQ(refusals(), 2);
    EXPECT_TRUE(logged("(1999 more like it held back)"));
    EXPECT_EQ(m(1).playerKills(2), 0);
    plat::time::useVirtualClock(false);
}

// Each command only the host may send, from the host and from player 3; and what a player may
// only say for himself.
TEST_F(Hub, OnlyTheHostCommandsAndPlayersSpeakForThemselves) {
    session(3);
    MultiplayerGameManager& c = m(2);
    // A command with its three values, and a test of whether it took effect on client 2. The same
    // entry serves for the forged and for the genuine message.
    struct Case {
        int command, a, b, d;
        std::function<bool()> applied;
    };
    // The order matters for the genuine run: 27 gives player 3 a side before 49 removes him, and
    // 51 comes last because it takes the client out of the session.
    const std::vector<Case> cases = {
        {0, 7, 0, 0, [&] { return count(2, MultiplayerGameManager::kLobbyNotice) == 1; }},
        // The lobby screens' mirrored button and list row.
        {1, 1509, 8, 0, [&] { return count(2, MultiplayerGameManager::kLobbyRelay1) == 1; }},
        {2, 209, 1, 0, [&] { return count(2, MultiplayerGameManager::kLobbyRelay1 + 1) == 1; }},
        {16, 0, 0, 0, [&] { return c.joiningInProgress(); }},
        {17, 0, 4, 3, [&] { return c.revivalDelay() == 20 && c.isGunsOnlySetting(); }},
        {52, 0, 0, 0, [&] { return c.gameLaunched(); }},
        {59, 5, 0, 0, [&] { return c.blueLimit() == 5; }},
        {60, 6, 0, 0, [&] { return c.greenLimit() == 6; }},
        {27, 3, 2, 0, [&] { return c.getPlayerSide(3) == 2; }},
        {49, 3, 0, 0, [&] { return c.playerCount() == 2; }},
        {9, 0, 0, 0, [&] { return count(2, MultiplayerGameManager::kGameEnded) == 1; }},
        {51, 0, 0, 0, [&] { return count(2, MultiplayerGameManager::kHostLeft) == 1 && !c.isInSession(); }},
    };
    // All forgeries run before any genuine command, while no effect has been seen yet, so a
    // condition that holds here can only come from the forgery.
    for (const Case& k : cases) {
        ControlMessage forged(k.command, k.a, k.b, k.d, 2);
        lines.clear();
        deliver(2, forged, 3);
        EXPECT_TRUE(logged("game message 0 (" + std::to_string(k.command) + ") from player 3 refused")) << k.command;
        EXPECT_FALSE(k.applied()) << k.command;
    }
    for (const Case& k : cases) {
        ControlMessage real(k.command, k.a, k.b, k.d, 2);
        deliver(2, real, 1);
        EXPECT_TRUE(k.applied()) << k.command;
    }
    // Commands for the host are refused at a client; a score or a seat request for another
    // player is refused everywhere; the host's own release (34) never comes from outside.
    nodes.clear();
    session(3);
    struct Refused {
        int to, command, a;
    };
    for (const Refused& r : {Refused{2, 6, 0}, Refused{2, 25, 1}, Refused{2, 44, 0}, Refused{1, 22, 2}, Refused{1, 31, 2},
                             Refused{1, 34, 0}, Refused{1, 57, 0}}) {
        ControlMessage msg(r.command, r.a, 0, 0, r.to);
        lines.clear();
        deliver(r.to, msg, 3);
        EXPECT_TRUE(logged("(" + std::to_string(r.command) + ") from player 3 refused")) << r.command;
    }
    EXPECT_EQ(m(1).ackEntry(6).count, 0);
    EXPECT_EQ(m(1).playerKills(2), 0);
    // Host-only texts.
    for (int kind : {5, 11, 12, 13, 14, 15, 56, 63}) {
        GameTextMessage t(kind, 2, "Evil", 2);
        lines.clear();
        deliver(2, t, 3);
        EXPECT_TRUE(logged("5 (" + std::to_string(kind) + ") from player 3 refused")) << kind;
    }
    EXPECT_EQ(m(2).getHostMissionCount(), 0);
    EXPECT_NE(m(2).getPlayerName(2), "Evil");
    EXPECT_TRUE(nodes[2].selected.empty());
}

TEST_F(Hub, ASeatRequestGivesTheFlownAircraftToItsBrainAndOneAnswerCompletesTheHandover) {
    session(2);
    ControlledAircraft flown(EntityId(28, 61)), wanted(EntityId(28, 62));
    for (CEntity* e : {static_cast<CEntity*>(&flown), static_cast<CEntity*>(&wanted)}) e->status()->setLifeStatus(MStatus::ALIVE);
    flown.status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    wanted.status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    // A seat change needs an aircraft that is simulated elsewhere; the handover below is complete
    // when isLocal() turns true for it.
    wanted.netControl()->giveRemoteControl(1);  // as the client sees it: the host simulates it
    const uint32_t flownId = flown.descriptor()->id.packed(), wantedId = wanted.descriptor()->id.packed();
    MultiplayerGameManager& c = m(2);
    c.setPlayerOfEntity(flownId, 2);
    c.setPlayerOfEntity(wantedId, 3);
    // The host frees seat 3, so that it can be asked for. Seat 2 stays held, and the request for
    // it is refused.
    ControlMessage release(35, 3, 0, 0, 2);
    deliver(2, release, 1);
    std::vector<std::pair<int, int>> commands;  // (command, destination)
    // Replaces the route to the wire: commands are recorded and nobody receives them. The host
    // therefore never answers by itself, and the test delivers each answer by hand.
    c.setSender([&](NetMessage& msg) {
        if (msg.messageId() == ControlMessage::kTypeId)
            commands.push_back({static_cast<ControlMessage&>(msg).command(), msg.destination()});
    });

    EXPECT_FALSE(c.requestSeat(2, false));  // held (by himself)
    ASSERT_TRUE(c.requestSeat(3, false));
    EXPECT_EQ(flown.status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
    // The request first tells everyone of the release (36 to 17) and then asks the host for the
    // seat (31 to 1). The old aircraft is back with its brain before any answer has come.
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{36, 17}, {31, 1}}));
    EXPECT_TRUE(c.hasPendingHostRequest());

    commands.clear();
    ControlMessage grant(33, 2, 3, 0, 17);
    deliver(2, grant, 1);
    // The grant alone does not move the aircraft. The client first asks player 1, who simulates
    // it, and it stays remote until the 41 below arrives.
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{38, 1}}));  // asks the master
    EXPECT_FALSE(wanted.netControl()->isLocal());
    // Two players: the old master's answer is everybody's.
    ControlMessage ack(41, 3, 0, 0, 2);
    deliver(2, ack, 1);
    EXPECT_TRUE(wanted.netControl()->isLocal());
    EXPECT_FALSE(c.hasPendingHostRequest());
    EXPECT_EQ(c.seats().at(3).player, 2);
    // Once it is his, no further answer is taken.
    lines.clear();
    deliver(2, ack, 1);
    EXPECT_TRUE(logged("(41) from player 1 refused"));
}

TEST_F(Hub, EveryAircraftChosenSelectsTheAllOutWarMission) {
    session(3);
    m(1).setPlayerName("Lead");
    m(2).setPlayerName("Ann");
    m(3).setPlayerName("Bob");
    pump();
    EXPECT_TRUE(m(2).selectAircraft("War1", "F16"));
    EXPECT_EQ(m(2).shownChat().back(), "T27");  // waiting for the others
    pump();
    // The host tells everyone who chose what; the chooser's own line stays quiet.
    for (int p = 1; p <= 3; ++p) {
        ASSERT_TRUE(m(p).seats().count(2)) << p;
        EXPECT_EQ(m(p).seats().at(2).name, "F16") << p;
        EXPECT_TRUE(m(p).allOutWar()) << p;
    }
    // The line is the chooser's name followed by predefined text 17, whose "t" stays small because
    // it does not begin the line.
    EXPECT_EQ(m(3).shownChat().back(), "Ann t17");
    EXPECT_TRUE(nodes[1].selected.empty());
    m(3).selectAircraft("War1", "F15");
    m(1).selectAircraft("War1", "F16");
    pump();
    EXPECT_EQ(nodes[1].selected, std::vector<std::string>{"War1"});
    EXPECT_EQ(m(2).seats().at(3).name, "F15");
    // Only the host announces another player's choice.
    GameTextMessage forged(GameTextMessage::kPlayerAircraft, 2, "Tanker", 3);
    deliver(2, forged, 3);
    EXPECT_EQ(m(2).seats().at(3).name, "F15");
}

TEST_F(Hub, TheAllOutWarChoicesOutliveTheMissionLoad) {
    session(2);
    pump();
    m(2).selectAircraft("War1", "F16");
    m(1).selectAircraft("War1", "F15");
    pump();
    // The mission holds a flight of controlled aircraft of its own.
    FormationsManager formations;
    FormationsManager* saved = theFormationsManager;
    theFormationsManager = &formations;
    ControlledAircraft lead(EntityId(28, 81));
    lead.status()->setLifeStatus(MStatus::ALIVE);
    lead.status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    // This flight would yield seats of its own if the load rebuilt the list from the formations.
    // The check below wants the chosen aircraft instead, still keyed by player number.
    formations.addFormation(1, 1, "Viper")->setMember(0, lead.descriptor()->id);
    for (int p = 1; p <= 2; ++p) m(p).onMissionLoaded();
    theFormationsManager = saved;
    for (int p = 1; p <= 2; ++p) {
        std::map<int, std::string> seats;
        for (const auto& [key, seat] : m(p).seats()) seats[key] = seat.name;
        EXPECT_EQ(seats, (std::map<int, std::string>{{1, "F15"}, {2, "F16"}})) << p;
        EXPECT_EQ(m(p).getSeatOfPlayer(p), p);
    }
}

TEST_F(Hub, TheSeatsAreTheLiveMembersOfTheControlledAircraftsFlights) {
    session(2);
    FormationsManager formations;
    FormationsManager* saved = theFormationsManager;
    theFormationsManager = &formations;
    ControlledAircraft lead(EntityId(28, 81)), wing(EntityId(28, 82)), lost(EntityId(28, 83)), other(EntityId(28, 84));
    for (ControlledAircraft* a : {&lead, &wing, &lost, &other}) {
        a->status()->setLifeStatus(MStatus::ALIVE);
        a->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    // Set after the loop, which made all four alive. This aircraft keeps its place in the flight
    // but must get no seat.
    lost.status()->setLifeStatus(MStatus::KILLED);
    Formation* first = formations.addFormation(1, 1, "Viper");
    first->setMember(0, lead.descriptor()->id);
    first->setMember(1, lost.descriptor()->id);
    first->setMember(2, wing.descriptor()->id);
    formations.addFormation(2, 2, "Cobra")->setMember(0, other.descriptor()->id);
    m(2).buildSeats();
    theFormationsManager = saved;
    std::map<int, uint32_t> seats;
    for (const auto& [key, seat] : m(2).seats()) seats[key] = seat.entityId;
    // The keys fit 15 times the flight's number plus the member's index: 15 + 0, 15 + 2 and 30 +
    // 0. The killed member leaves 16 unused and does not move the wingman up, so a key does not
    // depend on who is still alive.
    EXPECT_EQ(seats, (std::map<int, uint32_t>{{15, lead.descriptor()->id.packed()},
                                              {17, wing.descriptor()->id.packed()},
                                              {30, other.descriptor()->id.packed()}}));
}
