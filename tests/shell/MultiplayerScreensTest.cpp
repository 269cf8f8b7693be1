// The multiplayer screens on the null host with a recording lobby: the session and player
// items and their painters, the input dialog, the connection screen's boxes, join wait and
// buttons, the all-out-war lobby's options and mirroring, the special missions' Play rules, and
// the mirrored controls that are not on the screen.
#include <algorithm>
#include <array>
#include <deque>
#include <functional>

#include "MissionScreensSupport.h"
#include "shell/InputDlg.h"
#include "shell/LobbyServices.h"
#include "shell/ScreenAOW.h"
#include "shell/ScreenMPConn.h"
#include "shell/ScreenSpecial.h"
#include "shell/ShellConstants.h"

using namespace missiontest;

namespace {

// One scripted reply for a dialog. The text goes into the edit field even when ok is false, so a
// cancelled dialog has also been edited and the tests can see that the edit is dropped.
struct Answer {
    bool ok;
    std::string text;
};

// Stands in for the lobby behind setLobbyServices. Tests set the result fields before an action
// and read the recorded vectors after it. Loops reset it by assigning FakeLobby{} in place, which
// keeps the registered pointer valid but also clears the sessions, answers and results, so these
// must be set again.
class FakeLobby : public LobbyServices {
public:
    // The call is recorded before the result is chosen, so a refused selection shows up in calls
    // too.
    LobbyResult selectNetProtocol(int code) override {
        calls.push_back("select " + std::to_string(code));
        if (!protocolOk) return {LobbyFailure::ProtocolNotAvailable, "The protocol is not available."};
        return {};
    }
    LobbyResult hostMultiplayerSession(int code, const std::string& name) override {
        calls.push_back("host " + std::to_string(code) + " " + name);
        return hostResult;
    }
    LobbyResult joinSessionByName(int code, const std::string& name) override {
        calls.push_back("join " + std::to_string(code) + " " + name);
        return joinResult;
    }
    LobbyResult joinSessionByAddress(int code, const std::string& address, bool direct) override {
        calls.push_back("address " + std::to_string(code) + " " + address + (direct ? " direct" : ""));
        return addressResult;
    }
    // Works in two steps: with null rows it only reports how many sessions there are; with rows,
    // count comes in as the capacity and goes out as the number written. The min keeps the copy
    // inside both the caller's buffer and the vector.
    LobbyResult getSessions(int, LobbySessionRow* rows, int& count) override {
        if (!rows) return count = int(sessions.size()), LobbyResult{};
        count = std::min(count, int(sessions.size()));
        for (int i = 0; i < count; ++i) rows[i] = sessions[size_t(i)];
        return {};
    }
    bool canStartMultiplayer() override {
        calls.push_back("may start");
        return mayStart;
    }
    std::string getLocalAddressText() override { return address; }
    // The join wait is three times this value, 7500 ms of virtual time; the pass counts in the
    // join-by-address test are worked out from it.
    int getJoinRemoteIpTimeout() override { return 2500; }
    // Reading the flag clears it, so one failure set by a test can be seen by one poll only.
    bool hasJoinFailed() override {
        const bool f = joinFailed;
        joinFailed = false;
        return f;
    }
    // The dialogs' loops call it: the test answers the dialog that is open.
    void keepSessionAlive() override {
        // Runs inside a dialog's own loop, so it must end the dialog or the test would hang there.
        // Without a dialog it only counts. An onDialog handler takes over completely: nothing is
        // added to asked and no scripted answer is used.
        ++keepAlives;
        InputDlg* d = InputDlg::running();
        if (!d) return;
        if (onDialog) return onDialog(*d);
        // Recorded before the answer overwrites the field, so asked holds the value the dialog
        // started with.
        asked.push_back({d->section(), d->edit().text()});
        // When the script runs out the dialog is cancelled, which also ends the screens' loops
        // that ask again after a bad value.
        if (answers.empty()) return d->end(false);
        const Answer a = answers.front();
        answers.pop_front();
        ui::setWindowText(d->edit().window(), a.text);
        d->end(a.ok);
    }
    // Same two-step protocol as getSessions, with success reported as a bool.
    bool getSessionPlayers(LobbyPlayerRow* rows, int& count) override {
        if (!rows) return count = int(players.size()), true;
        count = std::min(count, int(players.size()));
        for (int i = 0; i < count; ++i) rows[i] = players[size_t(i)];
        return true;
    }
    int getMaxPlayers() override { return maxPlayers; }
    int getBluePlayerCount() override { return blue; }
    int getGreenPlayerCount() override { return green; }
    int getBlueLimit() override { return blueLimit; }
    int getGreenLimit() override { return greenLimit; }
    // Players count from 1, so slot 0 of the 17 is never read. A number outside 1 to 16 gives 0,
    // which the tests use for a player without a side.
    int getPlayerSide(int player) override { return player >= 1 && player <= 16 ? sides[player] : 0; }
    int localPlayer() override { return local; }
    bool hasPendingHostRequest() override { return pending; }
    LobbyResult launchMultiplayerGame() override {
        calls.push_back("launch");
        return {};
    }
    // Kept as a triple in order of sending; the host test compares the whole sequence, so an extra
    // or repeated command fails it.
    void sendLobbyCommand(int command, int a, int b) override { commands.push_back({command, a, b}); }
    void setMultiplayerGameSettings(int w, int t, int r, int th) override { gameSettings.push_back({w, t, r, th}); }
    // Copies exactly four values, so out must have room for four.
    void getMultiplayerGameSettings(int out[4]) override { std::copy(settings, settings + 4, out); }
    LobbyResult setLocalPlayerName(const std::string& name) override {
        calls.push_back("name " + name);
        return {};
    }
    void showPredefinedChat(int index) override { chat.push_back(index); }
    bool isFlightInProgress() override { return lateJoin; }
    std::string pilotCallsign() override { return "Ace"; }
    bool selectPlayerSide(const std::string& mission, const std::string& side) override {
        sideChoices.push_back(mission + "/" + side);
        return true;
    }
    bool selectPlayerAircraft(const std::string& mission, const std::string& aircraft) override {
        aircraftChoices.push_back(mission + "/" + aircraft);
        return true;
    }
    void setRecorderFlag(bool on) override { recorderFlags.push_back(on); }
    void showTextBox(const std::string& text) override { textBoxes.push_back(text); }

    bool protocolOk = true, mayStart = true;
    LobbyResult hostResult, joinResult, addressResult;
    std::vector<LobbySessionRow> sessions;
    std::vector<LobbyPlayerRow> players;
    std::string address = "192.168.1.5  or  127.0.0.1";
    bool joinFailed = false, pending = false, lateJoin = false;
    // The local player defaults to 2 because the tests treat player 1 as the host; a test that
    // plays the host sets it to 1.
    int maxPlayers = 0, blue = 0, green = 0, blueLimit = 0, greenLimit = 0, local = 2;
    int sides[17] = {};
    // Same order as setMultiplayerGameSettings takes. As the lobby tests show, {0, 5, 6, 9} stands
    // for Guns, Sec60, CurLoad and Gulf.
    int settings[4] = {1, 2, 7, 11};
    // Used up from the front, one entry for each dialog that keepSessionAlive answers.
    std::deque<Answer> answers;
    // Called on every keep-alive while a dialog is open, so a handler should end the dialog on its
    // first call.
    std::function<void(InputDlg&)> onDialog;
    std::vector<std::pair<std::string, std::string>> asked;  // section, the value shown
    int keepAlives = 0;
    std::vector<std::string> calls, textBoxes, sideChoices, aircraftChoices;
    std::vector<std::array<int, 3>> commands;
    std::vector<std::array<int, 4>> gameSettings;
    std::vector<int> chat;
    std::vector<bool> recorderFlags;

    std::vector<std::string> askedSections() const {
        std::vector<std::string> out;
        for (const auto& a : asked) out.push_back(a.first);
        return out;
    }
    // Compares whole strings, so "host 3 " with nothing after the blank finds only a session
    // hosted with an empty name.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// Adds the aircraft choices and counters to the mission services. The tests set its multiplayer
// and host flags to put the screens outside a session, in one as a client, or in one as its host.
class MpServices : public MissionServices {
public:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> choices;
    int flushes = 0;
    // A mission without an entry gives an empty list and false. The lookup inserts that empty
    // entry, which changes nothing for later calls.
    bool getMissionAircraftChoices(const std::string& m, std::vector<std::pair<std::string, std::string>>& out) override {
        out = choices[m];
        return !out.empty();
    }
    void flushInput() override { ++flushes; }
    // Clears both flags as well as counting, so after a question answered Yes the screen finds
    // itself outside a session and can go on to host or join.
    void quitMultiplayerGame() override {
        ++quits;
        multiplayer = host = false;
    }
};

// The red component sits in the low byte, so pure red is 0xFF and pure green 0xFF00. These must
// match the painted colours exactly, because pixels() allows no tolerance.
constexpr uint32_t kGreen = 0x0000FF00, kRed = 0x000000FF;

// Shared fixture: it writes the layouts, registers both fakes and offers helpers for idle time and
// for counting painted pixels.
class MpTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        // The layouts are generated once per test process. The flag is set only after all three
        // succeed, so a failed generation is tried again by the next test.
        static bool written = false;
        if (!written) {
            for (const char* layout : {"screenMPConn", "ScreenAOW", "ScreenSpecial"}) {
                const std::string cmd =
                    std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Menu >/dev/null";
                ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
            }
            written = true;
        }
        // Comes after the generation, so that the screens read the files just written and not a
        // layout kept from before.
        clearLayoutCache();
        setShellServices(&mp);
        setLobbyServices(&lobby);
        // The chosen protocol, callsign and the like outlive the screen object. Without this reset
        // a callsign typed in one test would suppress the callsign dialog in the next.
        ScreenMPConn::resetKeptValues();
        // protocols is a bit mask indexed by the protocol constants; here only TCP is available.
        mp.protocols = 1 << ScreenMPConn::kTcp;
        // Box 11 is the one that asks a question; the others get OK. The lambda reads
        // yesToQuestion when the box opens, so a test may change the answer after SetUp.
        mp.answer = [this](int n) { return n == 11 ? yesToQuestion : ui::IDOK; };
    }
    void TearDown() override {
        // The shell goes first, while both fakes are still registered, so that its screens can
        // still call them as they close.
        shell.reset();
        setLobbyServices(nullptr);
        MissionFixture::TearDown();
    }
    // Idle passes of the shell, each after `ms` of virtual time.
    void passes(int n, uint32_t ms = 20) {
        // The time advances before the update, so passes(1, 1000) is one update that sees a full
        // second gone. The drain delivers the messages which that update posted before the next
        // pass.
        for (int i = 0; i < n; ++i) {
            plat::time::advanceVirtualMs(ms);
            shell->update();
            drain();
        }
    }
    ScreenMPConn& conn() {
        open(26);
        return screen<ScreenMPConn>();
    }
    // Pixels of exactly that colour in a painted row.
    static int pixels(const g2::DC& dc, uint32_t colour, int fromX = 0) {
        // fromX limits the count to the columns from there to the right edge, which is how the
        // tests show that text did not run past its rectangle.
        int n = 0;
        const g2::Bitmap* b = dc.bitmap();
        for (int y = 0; y < b->height(); ++y)
            for (int x = fromX; x < b->width(); ++x) n += b->colourAt(x, y) == colour;
        return n;
    }

    MpServices mp;
    FakeLobby lobby;
    int yesToQuestion = ui::IDYES;
};

// --- Items and the input dialog ---------------------------------------------------------------

TEST_F(MpTest, SessionRowsTakeTheirStatusAndTheirColourFromTheSession) {
    // The player count decides first: 1 is waiting and 16 is full. In between, an open session
    // shows "Open" and a closed one nothing. The colour depends on open alone, so a closed session
    // with one player still waits, but in red.
    struct Case {
        int players;
        bool open;
        const char* status;
        uint32_t colour;
    } cases[] = {{1, true, "Waiting for Joiner", kGreen},
                 {16, true, "Full", kGreen},
                 {5, true, "Open", kGreen},
                 {5, false, "", kRed},
                 {1, false, "Waiting for Joiner", kRed}};
    for (const Case& c : cases) lobby.sessions.push_back({"S" + std::to_string(c.players), c.players, c.open});
    ScreenMPConn& s = conn();
    // An assertion, because the loop below fetches items by index and needs all five rows.
    ASSERT_EQ(s.sessionList().getCount(), 5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SessionItem& item = s.sessionItem(int(i));
        EXPECT_EQ(item.playersText, std::to_string(cases[i].players)) << i;
        EXPECT_EQ(item.statusText, cases[i].status) << i;
        auto dc = g2::createMemoryDC(600, 20);
        s.sessionList().drawItem(*dc, 0, 0, 440, 20, item, false, false);
        // Looking for the opposite colour as well proves that the row is painted in one state
        // colour and not in a mix.
        const uint32_t other = cases[i].colour == kGreen ? kRed : kGreen;
        EXPECT_GT(pixels(*dc, cases[i].colour), 0) << i;
        EXPECT_EQ(pixels(*dc, other), 0) << i;
    }
}

// The bitmaps are 700 pixels wide while the rows are 440 and 380, so text that spills out leaves
// pixels that can be counted instead of falling off the edge.
TEST_F(MpTest, PeerTextsStayInsideTheirRectangles) {
    // A session or player name from the network may be of any length.
    const std::string longName(300, 'W');
    lobby.sessions = {{longName, 3, true}};
    ScreenMPConn& s = conn();
    auto dc = g2::createMemoryDC(700, 20);
    // Changed on a copy, so both the name and the status are too long while the list's own item
    // stays as it was.
    SessionItem item = s.sessionItem(0);
    item.statusText = longName;
    s.sessionList().drawItem(*dc, 0, 0, 440, 20, item, false, false);
    EXPECT_GT(pixels(*dc, kGreen), 0);
    // The width of the row's picture is the limit: no green may appear from that column on.
    EXPECT_EQ(pixels(*dc, kGreen, item.bmpNormal.width()), 0);

    LobbyPlayerListBox list;
    PlayerItem player;
    player.load(BitmapCache::shared(), "Menu", "Menu/DAT/ScreenAOW.ini", "PlayerItem");
    // With a missing or empty rectangle the checks on its edges would say nothing about clipping,
    // so the test stops here.
    ASSERT_GT(player.rectJetText.width(), 0);
    // Set to the test's green, because pixels() finds only that exact value.
    player.colorText = kGreen;
    player.aircraftText = longName;
    auto pdc = g2::createMemoryDC(700, 20);
    list.drawItem(*pdc, 0, 0, 380, 20, player, false, false);
    EXPECT_GT(pixels(*pdc, kGreen), 0);
    EXPECT_EQ(pixels(*pdc, kGreen, player.rectJetText.right), 0);
    // Without an aircraft only the name's column is drawn.
    player.aircraftText.clear();
    player.text = "Ann";
    auto ndc = g2::createMemoryDC(700, 20);
    list.drawItem(*ndc, 0, 0, 380, 20, player, false, false);
    EXPECT_GT(pixels(*ndc, kGreen), 0);
    // The short name must end before the aircraft column starts, and that column must stay
    // unpainted.
    EXPECT_EQ(pixels(*ndc, kGreen, player.rectJetText.left), 0);
}

TEST_F(MpTest, ItemsCopyTheirLookTextsAndRectangles) {
    SessionItem look;
    look.load(BitmapCache::shared(), "Menu", "Menu/DAT/screenMPConn.ini", "SessionItem");
    // These rectangles come from the layout's section. The status ends at 440, the row width the
    // painting tests use.
    EXPECT_EQ(look.rectPlayersText, (ui::Rect{240, 0, 290, 20}));
    EXPECT_EQ(look.rectStatusText, (ui::Rect{300, 0, 440, 20}));
    look.playersText = "4", look.statusText = "Open", look.open = true;
    SessionItem copy;
    // assign takes over the pictures, rectangles and texts, so one loaded item can serve as the
    // pattern for the others.
    copy.assign(look);
    EXPECT_EQ(copy.rectStatusText, look.rectStatusText);
    EXPECT_EQ(copy.playersText, "4");
    EXPECT_EQ(copy.statusText, "Open");
    EXPECT_EQ(copy.bmpNormal.getRect(), look.bmpNormal.getRect());
    EXPECT_FALSE(copy.open);  // the state is the session's, not the look's
}

TEST_F(MpTest, TheInputDialogTakesTwentyCharactersAndKeepsTheValueOnCancel) {
    open(26);
    {
        // The block ends the dialog's lifetime before the flush count is read again. Both runs use
        // the same object, so a dialog must be able to run more than once.
        InputDlg dlg("Menu/DAT/screenMPConn.ini", "InputDlgCallsign");
        lobby.onDialog = [](InputDlg& d) {
            // The dialog takes its background's size and shows it: the picture carries the question.
            EXPECT_EQ(d.background().width(), 320);
            const ui::Rect r = ui::getWindowRect(d.window());
            EXPECT_EQ(r.right - r.left, 320);
            EXPECT_EQ(r.bottom - r.top, 200);
            auto buffer = g2::existingWindowBuffer(d.window());
            EXPECT_TRUE(buffer && buffer->colourAt(3, 3) == g2::rgb(40, 48, 70));
            // Without an edit control there is nothing to type into; ending here avoids sending to
            // a null window, and the EXPECT_TRUE on run reports the failure.
            if (!d.edit().edit()) return d.end(false);
            // Sends 'A' to 'U', 21 characters. The limit is 20, so the value ends with 'T' and the
            // 'U' is dropped.
            for (int i = 0; i < 21; ++i) ui::send(d.edit().edit(), ui::WM_CHAR, uintptr_t('A' + i), 0);
            d.end(true);
        };
        std::string value;
        EXPECT_TRUE(dlg.run("", value));
        EXPECT_EQ(value, "ABCDEFGHIJKLMNOPQRST");
        // Cancel after editing: the caller's value stays.
        lobby.onDialog = [](InputDlg& d) {
            EXPECT_EQ(d.edit().text(), "Keep");  // the field starts with the value
            ui::setWindowText(d.edit().window(), "Changed");
            d.end(false);
        };
        value = "Keep";
        EXPECT_FALSE(dlg.run("", value));
        EXPECT_EQ(value, "Keep");
        // The dialog keeps what was typed even after Cancel; only the caller's string is
        // protected. Code that needs the accepted value must therefore look at the result of run.
        EXPECT_EQ(dlg.value(), "Changed");
        // No flush happens between the runs or after them; the single one comes when the dialog is
        // destroyed.
        EXPECT_EQ(mp.flushes, 0);
    }
    // Keys typed into the dialog do not reach the game.
    EXPECT_EQ(mp.flushes, 1);
    // Each of the two runs must have called the keep-alive at least once, or the session would
    // starve while a dialog is open.
    EXPECT_GE(lobby.keepAlives, 2);
}

// The section does not exist in the layout, so no controls are created, yet the dialog must still
// run and be able to end.
TEST_F(MpTest, ADialogWithoutItsPromptRectangleStaysEmpty) {
    open(26);
    InputDlg dlg("Menu/DAT/screenMPConn.ini", "NoSuchSection");
    lobby.onDialog = [](InputDlg& d) {
        EXPECT_EQ(d.edit().window(), nullptr);
        EXPECT_EQ(d.okButton().window(), nullptr);
        d.end(false);
    };
    std::string value = "x";
    EXPECT_FALSE(dlg.run("", value));
}

// --- The connection screen ---------------------------------------------------------------------

TEST_F(MpTest, TheTransportShowsItsAddressesAndIpxIsNotOffered) {
    ScreenMPConn& s = conn();
    EXPECT_TRUE(s.button(ScreenMPConn::kTcpId).isChecked());
    EXPECT_EQ(ui::getEditText(s.addressEdit().edit()), "192.168.1.5");
    EXPECT_TRUE(s.button(ScreenMPConn::kIpxId).isDisabled());
    EXPECT_FALSE(s.button(ScreenMPConn::kTcpId).isDisabled());
    // A transport that takes every address shows them all.
    s.onButton(ScreenMPConn::kIpxId, skin::kChecked);
    EXPECT_EQ(ScreenMPConn::keptProtocol(), ScreenMPConn::kIpx);
    EXPECT_EQ(ui::getEditText(s.addressEdit().edit()), "192.168.1.5  or  127.0.0.1");
    EXPECT_TRUE(shell->quitSessionButton().isDisabled());
}

// The selection follows the session's name, not its row: "C" moves from row 2 to row 1 and stays
// selected.
TEST_F(MpTest, TheSelectedSessionStaysSelectedAcrossARefresh) {
    lobby.sessions = {{"A", 2, true}, {"B", 2, true}, {"C", 2, true}};
    ScreenMPConn& s = conn();
    EXPECT_EQ(s.sessionList().getCurSel(), 0);
    s.sessionList().setCurSel(2);
    lobby.sessions = {{"B", 2, true}, {"C", 3, true}};
    passes(1, 1000);
    ASSERT_EQ(s.sessionList().getCount(), 2);
    EXPECT_EQ(s.sessionList().getCurSel(), 1);
    EXPECT_EQ(s.sessionItem(1).playersText, "3");
    // Refreshes come about once a second, not on every pass.
    lobby.sessions = {{"A", 2, true}, {"B", 2, true}};
    // Ten passes of 20 ms make 200 ms, too little for a refresh. Both lists have two rows, so the
    // text of row 0 tells which one is shown.
    passes(10, 20);
    EXPECT_EQ(s.sessionList().getCount(), 2);
    EXPECT_EQ(s.sessionList().getItem(0)->text, "B");
    passes(1, 1000);
    EXPECT_EQ(s.sessionList().getItem(0)->text, "A");
    // When the selected session has disappeared, the selection falls back to the first row.
    EXPECT_EQ(s.sessionList().getCurSel(), 0);  // "C" went
    // With no session Join does nothing.
    lobby.sessions.clear();
    passes(1, 1000);
    EXPECT_EQ(s.sessionList().getCount(), 0);
    press(s.button(ScreenMPConn::kJoinId));
    EXPECT_EQ(lobby.count("join 3 A"), 0);
    EXPECT_TRUE(lobby.asked.empty());
}

TEST_F(MpTest, AQuestionAnsweredYesLeavesTheSessionAndAsksAgain) {
    // Each case gives the answer to the question, the dialogs that must follow and the call that
    // must reach the lobby. After No there are neither dialogs nor a call.
    struct Case {
        int button;
        int answer;
        std::vector<std::string> sections;
        const char* call;
    } cases[] = {{ScreenMPConn::kHostId, ui::IDYES, {"InputDlgCallsign", "InputDlgSession"}, "host 3 Viper"},
                 {ScreenMPConn::kHostId, ui::IDNO, {}, nullptr},
                 {ScreenMPConn::kJoinByIpId, ui::IDYES, {"InputDlgCallsign", "InputDlgIP"}, "address 3 127.0.0.2"},
                 {ScreenMPConn::kJoinId, ui::IDYES, {"InputDlgCallsign"}, "join 3 Game"}};
    lobby.sessions = {{"Game", 2, true}};
    for (const Case& c : cases) {
        ScreenMPConn::resetKeptValues();
        // A fresh lobby empties the records of the previous case, so each count below belongs to
        // one press.
        lobby = FakeLobby{};
        lobby.sessions = {{"Game", 2, true}};
        mp.boxes.clear();
        mp.quits = 0;
        // Being in a session already is what brings up the question. A Yes clears this flag, so it
        // has to be set again for every case.
        mp.multiplayer = true;
        yesToQuestion = c.answer;
        // The second answer serves the session or the address dialog. Joining from the list asks
        // for the callsign only and leaves it unused.
        lobby.answers = {{true, "Viper"}, {true, c.button == ScreenMPConn::kJoinByIpId ? "127.0.0.2" : "Viper"}};
        ScreenMPConn& s = conn();
        press(s.button(c.button));
        EXPECT_EQ(mp.boxNumbers(), std::vector<int>{11}) << c.button;
        EXPECT_EQ(mp.quits, c.answer == ui::IDYES ? 1 : 0) << c.button;
        EXPECT_EQ(lobby.askedSections(), c.sections) << c.button;
        if (c.call) {
            EXPECT_EQ(lobby.count(c.call), 1) << c.button;
        }
        // Closes the screen, so that the next case opens a new one with the reset values.
        shell.reset();
    }
}

TEST_F(MpTest, TheCallsignComesFromThePilotAndBlanksAreAskedAgain) {
    // Two blank callsigns are refused, "Hawk" is accepted, and the last entry empties the session
    // name.
    lobby.answers = {{true, "   "}, {true, " \t "}, {true, "Hawk"}, {true, ""}};
    ScreenMPConn& s = conn();
    press(s.button(ScreenMPConn::kHostId));
    // A refused value comes back as the next starting text, blanks included. The session dialog
    // starts with the callsign just accepted.
    const std::vector<std::pair<std::string, std::string>> asked = {{"InputDlgCallsign", "Ace"},
                                                                    {"InputDlgCallsign", "   "},
                                                                    {"InputDlgCallsign", " \t "},
                                                                    {"InputDlgSession", "Hawk"}};
    EXPECT_EQ(lobby.asked, asked);
    EXPECT_EQ(ScreenMPConn::keptCallsign(), "Hawk");
    // The name goes to the lobby once, for the accepted callsign, and not for the blank attempts.
    EXPECT_EQ(lobby.count("name Hawk"), 1);
    // The session name was changed to empty and hosted so: the lobby names it.
    EXPECT_EQ(lobby.count("host 3 "), 1);
    // A cancelled callsign changes nothing; the kept one is not asked for again.
    lobby.asked.clear();
    // The fake writes "Other" into the field before cancelling, so this shows that the edited text
    // is thrown away.
    lobby.answers = {{false, "Other"}};
    press(s.button(ScreenMPConn::kCallsignId));
    EXPECT_EQ(ScreenMPConn::keptCallsign(), "Hawk");
    lobby.answers = {{true, "Game2"}};
    press(s.button(ScreenMPConn::kHostId));
    // An empty session name starts as the callsign.
    EXPECT_EQ(lobby.asked.back(), (std::pair<std::string, std::string>{"InputDlgSession", "Hawk"}));
}

// A failure with its own message shows that numbered box; any other shows the lobby's text
// instead, and never both.
TEST_F(MpTest, HostAndJoinFailuresShowTheirBoxes) {
    struct Case {
        int button;
        LobbyFailure failure;
        int box;  // 0: the failure's own text
    } cases[] = {{ScreenMPConn::kHostId, LobbyFailure::SessionNameNotUnique, 47},
                 {ScreenMPConn::kHostId, LobbyFailure::FailedToCreateASession, 38},
                 {ScreenMPConn::kHostId, LobbyFailure::PlayerAlreadyConnected, 11},
                 {ScreenMPConn::kHostId, LobbyFailure::Other, 0},
                 {ScreenMPConn::kJoinId, LobbyFailure::SessionDoesNotExist, 37},
                 {ScreenMPConn::kJoinId, LobbyFailure::SessionClosed, 48},
                 {ScreenMPConn::kJoinId, LobbyFailure::FailedConnectingASession, 37},
                 {ScreenMPConn::kJoinId, LobbyFailure::PlayerAlreadyConnected, 11}};
    // PlayerAlreadyConnected brings up the question of box 11. With No the screen stops there; a
    // Yes would leave the session and try again, so the list would hold more than one box.
    yesToQuestion = ui::IDNO;
    for (const Case& c : cases) {
        lobby = FakeLobby{};
        lobby.sessions = {{"Game", 2, true}};
        // Both results get the failure, since a case may press Host or Join.
        lobby.hostResult = lobby.joinResult = {c.failure, "the lobby's words"};
        lobby.answers = {{true, "Viper"}, {true, "Game"}};
        mp.boxes.clear();
        ScreenMPConn& s = conn();
        press(s.button(c.button));
        EXPECT_EQ(mp.boxNumbers(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << int(c.failure);
        EXPECT_EQ(lobby.textBoxes, c.box ? std::vector<std::string>{} : std::vector<std::string>{"the lobby's words"});
        EXPECT_FALSE(s.button(ScreenMPConn::kHostId).isDisabled());  // the screen stays usable
        shell.reset();
        ScreenMPConn::resetKeptValues();
    }
}

// The lobby is asked exactly once for each press, and a refusal must leave the join state idle.
TEST_F(MpTest, ARefusedStartStopsHostAndJoinBeforeTheirDialogs) {
    // Join by address asks for the callsign first, then whether it may start.
    const struct {
        int button;
        std::vector<std::string> asked;
    } cases[] = {{ScreenMPConn::kHostId, {}},
                 {ScreenMPConn::kJoinId, {}},
                 {ScreenMPConn::kJoinByIpId, {"InputDlgCallsign"}}};
    for (const auto& c : cases) {
        lobby = FakeLobby{};
        lobby.mayStart = false;
        lobby.sessions = {{"Game", 2, true}};
        lobby.answers = {{true, "Viper"}, {true, "Game"}};
        ScreenMPConn& s = conn();
        // A session is selected, so it is the refusal that stops Join and not the lack of a
        // selection.
        s.sessionList().setCurSel(0);
        press(s.button(c.button));
        EXPECT_EQ(lobby.askedSections(), c.asked) << c.button;
        EXPECT_EQ(lobby.count("may start"), 1) << c.button;
        // rfind(word, 0) returns 0 only when the text begins with that word, so the product is
        // true when the call is none of the three. The list need not be empty: choosing a
        // transport and setting the name are recorded too.
        for (const std::string& call : lobby.calls)
            EXPECT_TRUE(call.rfind("host", 0) && call.rfind("join", 0) && call.rfind("address", 0)) << call;
        EXPECT_EQ(s.joinState(), ScreenMPConn::Idle);
        shell.reset();
        ScreenMPConn::resetKeptValues();
    }
    // Allowed, the host goes on to its dialogs and hosts.
    lobby = FakeLobby{};
    lobby.answers = {{true, "Viper"}, {true, "Game"}};
    press(conn().button(ScreenMPConn::kHostId));
    EXPECT_EQ(lobby.count("may start"), 1);
    // The second answer became the session name, which shows that the callsign and session dialogs
    // were answered in that order.
    EXPECT_EQ(lobby.count("host 3 Game"), 1);
}

// Each bad address brings box 62 and then the address dialog again. Only cancelling that dialog
// ends the loop; closing the box with Cancel works just like OK.
TEST_F(MpTest, AnInvalidAddressIsAskedAgainWhateverClosedTheBox) {
    lobby.addressResult = {LobbyFailure::IPAddressNotValid, "IP Address not valid"};
    // In order: the callsign, two addresses that the lobby refuses, and the cancel that ends the
    // asking.
    lobby.answers = {{true, "Viper"}, {true, "no.such"}, {true, "still.bad"}, {false, ""}};
    for (int answer : {ui::IDOK, ui::IDCANCEL}) {
        // Replaces the fixture's handler for the rest of the test. The answer is captured by value
        // because the loop variable ends with each round.
        mp.answer = [answer](int) { return answer; };
        ScreenMPConn& s = conn();
        press(s.button(ScreenMPConn::kJoinByIpId));
        EXPECT_EQ(mp.boxNumbers(), (std::vector<int>{62, 62})) << answer;
        EXPECT_EQ(lobby.count("address 3 no.such"), 1);
        EXPECT_EQ(lobby.count("address 3 still.bad"), 1);
        EXPECT_EQ(s.joinState(), ScreenMPConn::Idle);
        shell.reset();
        ScreenMPConn::resetKeptValues();
        lobby = FakeLobby{};
        lobby.addressResult = {LobbyFailure::IPAddressNotValid, "IP Address not valid"};
        lobby.answers = {{true, "Viper"}, {true, "no.such"}, {true, "still.bad"}, {false, ""}};
        mp.boxes.clear();
    }
}

// The passes of 101 ms add up to 202 ms, then 7272 ms, still under the 7500 ms limit, and then
// 7878 ms, past it.
TEST_F(MpTest, AJoinByAddressWaitsThreeTimesTheTimeoutAndReportsAFailureOnce) {
    for (bool failed : {false, true}) {
        ScreenMPConn::resetKeptValues();
        lobby = FakeLobby{};
        lobby.answers = {{true, "Viper"}, {true, "127.0.0.2"}};
        mp.boxes.clear();
        ScreenMPConn& s = conn();
        press(s.button(ScreenMPConn::kJoinByIpId));
        ASSERT_EQ(s.joinState(), ScreenMPConn::Waiting);
        // While a join is waiting the screen offers no second way into a session.
        EXPECT_TRUE(s.button(ScreenMPConn::kHostId).isDisabled());
        passes(2, 101);
        // The whole shell window is blocked during the wait and must be enabled again when it
        // ends, as checked below.
        EXPECT_FALSE(ui::isEnabled(shell->window()));
        // Set after the wait has begun. Even an early failure does not shorten it: the state is
        // still Waiting at 7272 ms.
        lobby.joinFailed = failed;
        // 2500 ms is not the end of the wait.
        passes(70, 101);
        EXPECT_EQ(s.joinState(), ScreenMPConn::Waiting);
        passes(6, 101);
        EXPECT_EQ(s.joinState(), ScreenMPConn::Idle);
        EXPECT_TRUE(ui::isEnabled(shell->window()));
        // About two more seconds, to show that the failure box does not come up again.
        passes(20, 101);
        EXPECT_EQ(mp.boxNumbers(), failed ? std::vector<int>{37} : std::vector<int>{}) << failed;
        shell.reset();
    }
}

TEST_F(MpTest, StartAndTheChatFollowThePlayersOfTheHostsSession) {
    ScreenMPConn& s = conn();
    mp.multiplayer = mp.host = true;
    // One player is the host alone. Start and the chat both need at least two.
    lobby.maxPlayers = 1;
    passes(1);
    EXPECT_TRUE(s.button(ScreenMPConn::kStartId).isDisabled());
    EXPECT_FALSE(shell->quitSessionButton().isDisabled());
    EXPECT_TRUE(s.button(ScreenMPConn::kHostId).isDisabled());
    EXPECT_FALSE(s.chatShown());
    lobby.maxPlayers = 2;
    passes(1);
    EXPECT_FALSE(s.button(ScreenMPConn::kStartId).isDisabled());
    EXPECT_TRUE(s.chatShown());
    EXPECT_TRUE(shell->chatWnd().exists());
    lobby.maxPlayers = 1;
    passes(1);
    EXPECT_FALSE(s.chatShown());
    EXPECT_FALSE(shell->chatWnd().exists());
    // A client never starts.
    mp.host = false;
    // Three players would be enough for a host, so the disabled button is due to the role alone.
    lobby.maxPlayers = 3;
    passes(1);
    EXPECT_TRUE(s.button(ScreenMPConn::kStartId).isDisabled());
    // The host's Start launches and goes to the lobby.
    mp.host = true;
    // A pass is needed for the button to notice the changed role before it is pressed.
    passes(1);
    press(s.button(ScreenMPConn::kStartId));
    EXPECT_EQ(lobby.count("launch"), 1);
    EXPECT_EQ(shell->getCurrentScreenId(), 14);
}

// A rebuild clears the selection, so a selection that survives shows that the list was left alone.
TEST_F(MpTest, TheJoinersListIsRebuiltOnlyWhenThePlayersChange) {
    ScreenMPConn& s = conn();
    lobby.players = {{"Ann", 1, "", "", "", ""}, {"Bob", 0, "", "", "", ""}};
    passes(1);
    ASSERT_EQ(s.joinersList().getCount(), 2);
    // Kept only to compare addresses: on a rebuild, row 0 goes on using the same item object.
    const SkinItem* first = s.joinersList().getItem(0);
    EXPECT_EQ(s.joinersList().getItem(1)->text, "Bob");
    s.joinersList().setCurSel(1);
    passes(3);
    EXPECT_EQ(s.joinersList().getCurSel(), 1);  // untouched
    lobby.players = {{"Ann", 1, "", "", "", ""}, {"Cy", 0, "", "", "", ""}};
    passes(1);
    EXPECT_EQ(s.joinersList().getItem(1)->text, "Cy");
    // The new name in row 1 caused a rebuild, and the selection set before is gone.
    EXPECT_EQ(s.joinersList().getCurSel(), -1);
    EXPECT_EQ(s.joinersList().getItem(0), first);
}

TEST_F(MpTest, ALostTransportIsShownOnceAndHostingWaitsForOne) {
    ScreenMPConn& s = conn();
    ASSERT_TRUE(s.button(ScreenMPConn::kTcpId).isChecked());
    // The transport disappears from the mask and the lobby refuses it as well, so selecting it
    // again cannot succeed.
    mp.protocols = 0;
    lobby.protocolOk = false;
    // A hundred passes make two seconds. The failed state lasts through all of them, yet the
    // message may appear only once.
    passes(100);
    EXPECT_EQ(lobby.textBoxes, std::vector<std::string>{"The protocol is not available."});
    EXPECT_FALSE(s.button(ScreenMPConn::kTcpId).isChecked());
    for (int id : {ScreenMPConn::kTcpId, ScreenMPConn::kHostId, ScreenMPConn::kJoinId, ScreenMPConn::kJoinByIpId})
        EXPECT_TRUE(s.button(id).isDisabled()) << id;
    EXPECT_TRUE(s.transportLost());
    // The transport comes back: it can be chosen again and then used.
    mp.protocols = 1 << ScreenMPConn::kTcp;
    lobby.protocolOk = true;
    passes(1);
    EXPECT_FALSE(s.button(ScreenMPConn::kTcpId).isDisabled());
    // Hosting is possible again after one pass, and the recovery shows no further message.
    EXPECT_FALSE(s.button(ScreenMPConn::kHostId).isDisabled());
    EXPECT_EQ(lobby.textBoxes.size(), 1u);
}

// --- The all-out-war lobby -----------------------------------------------------------------

class AowTest : public MpTest {
protected:
    // Puts every all-out-war test in a session with four missions. The base SetUp runs first
    // because it prepares the services that are filled here.
    void SetUp() override {
        MpTest::SetUp();
        const std::string& set = shellnames::MULTIPLAYER_ALLOUTWAR;
        for (const char* m : {"AOW Canyon", "AOW Germany", "AOW Vietnam", "AOW Gulf"})
            mp.sets[set].push_back(row(m, "", true, false, false));
        // Vietnam gets no aircraft on purpose; the test of Fly without an aircraft relies on that.
        mp.choices["AOW Canyon"] = {{"F-16", "f16.bmp"}, {"F-18", "f18.bmp"}};
        mp.choices["AOW Germany"] = {{"Tornado", ""}, {"MiG-29", ""}};
        mp.choices["AOW Gulf"] = {{"F-15", ""}, {"F-14", ""}};
        mp.multiplayer = true;
    }
    // The role must be set before the screen opens, because opening decides which options are
    // enabled and whether the defaults are sent.
    ScreenAOW& lobbyScreen(bool host) {
        mp.host = host;
        open(14);
        return screen<ScreenAOW>();
    }
    // Returns the jets in list order, so comparisons check the order as well as the contents.
    static std::vector<std::string> jets(ScreenAOW& s) {
        std::vector<std::string> out;
        for (int i = 0; i < s.jetsList().getCount(); ++i) out.push_back(s.jetsList().getItem(i)->text);
        return out;
    }
};

TEST_F(AowTest, TheHostStartsWithItsDefaultsAndSendsThem) {
    ScreenAOW& s = lobbyScreen(true);
    for (int id : {ScreenAOW::kMissiles, ScreenAOW::kCanyon, ScreenAOW::kSec0, ScreenAOW::kReload})
        EXPECT_TRUE(s.button(id).isChecked()) << id;
    EXPECT_FALSE(s.button(ScreenAOW::kRecordId).isChecked());
    EXPECT_EQ(jets(s), (std::vector<std::string>{"F-16", "F-18"}));
    EXPECT_EQ(s.jetsList().getCurSel(), 0);
    // One command for each of the four default options. The last value, 8, is the same one
    // relayButtonState takes for a checked button.
    EXPECT_EQ(lobby.commands, (std::vector<std::array<int, 3>>{{1, 1505, 8}, {1, 1510, 8}, {1, 1511, 8}, {1, 1516, 8}}));
    EXPECT_EQ(lobby.chat, std::vector<int>{29});
    for (int id : ScreenAOW::kRelayOrder) EXPECT_FALSE(s.button(id).isDisabled()) << id;
    // The host's choices, then Fly.
    for (int id : {ScreenAOW::kGuns, ScreenAOW::kSec20, ScreenAOW::kGermany}) s.button(id).setCheck(1, true);
    drain();
    EXPECT_FALSE(s.button(ScreenAOW::kCanyon).isChecked());
    EXPECT_EQ(jets(s), (std::vector<std::string>{"Tornado", "MiG-29"}));
    s.jetsList().setCurSel(1);
    s.button(ScreenAOW::kFlyId).setCheck(1, true);
    drain();
    // Guns gives 0, Sec20 gives 4, Germany gives 10, and the untouched Reload keeps 7.
    EXPECT_EQ(lobby.gameSettings, (std::vector<std::array<int, 4>>{{0, 4, 7, 10}}));
    EXPECT_EQ(lobby.aircraftChoices, std::vector<std::string>{"AOW Germany/MiG-29"});
    // After Fly the options and the jet list are locked, so the screen cannot drift away from what
    // was sent.
    for (int id : ScreenAOW::kRelayOrder) EXPECT_TRUE(s.button(id).isDisabled()) << id;
    EXPECT_FALSE(ui::isEnabled(s.jetsList().window()));
}

// A client's option buttons are disabled and change only through the mirror.
TEST_F(AowTest, AClientFollowsTheHostsChoicesAndSendsNothing) {
    ScreenAOW& s = lobbyScreen(false);
    for (int id : ScreenAOW::kRelayOrder) EXPECT_TRUE(s.button(id).isDisabled()) << id;
    EXPECT_TRUE(lobby.commands.empty());
    // The host's Gulf arrives through the shell's mirror.
    shell->relayButtonState(ScreenAOW::kGulf, 8);
    drain();
    EXPECT_TRUE(s.button(ScreenAOW::kGulf).isChecked());
    EXPECT_EQ(jets(s), (std::vector<std::string>{"F-15", "F-14"}));
    EXPECT_EQ(s.theatreCode(), 9);
    // Applying a mirrored choice must not send it on, or the machines would echo each other's
    // commands.
    EXPECT_TRUE(lobby.commands.empty());
    s.button(ScreenAOW::kFlyId).setCheck(1, true);
    drain();
    EXPECT_TRUE(lobby.gameSettings.empty());
    // A client's Fly sends no game settings, only its own aircraft; "F-15" is the first row,
    // selected when the list was filled.
    EXPECT_EQ(lobby.aircraftChoices, std::vector<std::string>{"AOW Gulf/F-15"});
    // Recording is asked for; clearing the button does not take it back.
    s.button(ScreenAOW::kRecordId).setCheck(1, true);
    s.button(ScreenAOW::kRecordId).setCheck(0, true);
    drain();
    EXPECT_EQ(lobby.recorderFlags, std::vector<bool>{true});
}

TEST_F(AowTest, ALateJoinerSeesTheStoredOptionsWithoutRecording) {
    lobby.lateJoin = true;
    // Stored before the screen opens, since it reads them then: 0 is Guns, 5 Sec60, 6 CurLoad and
    // 9 Gulf.
    std::copy_n(std::array<int, 4>{0, 5, 6, 9}.begin(), 4, lobby.settings);
    ScreenAOW& s = lobbyScreen(false);
    for (int id : {ScreenAOW::kGuns, ScreenAOW::kSec60, ScreenAOW::kCurLoad, ScreenAOW::kGulf})
        EXPECT_TRUE(s.button(id).isChecked()) << id;
    // The stored weapon option replaces the default instead of being checked beside it.
    EXPECT_FALSE(s.button(ScreenAOW::kMissiles).isChecked());
    EXPECT_TRUE(s.button(ScreenAOW::kRecordId).isDisabled());
    EXPECT_EQ(jets(s), (std::vector<std::string>{"F-15", "F-14"}));
}

TEST_F(AowTest, FlyWithoutAnAircraftDoesNothing) {
    // Vietnam's mission offers none.
    ScreenAOW& s = lobbyScreen(true);
    s.button(ScreenAOW::kVietnam).setCheck(1, true);
    drain();
    EXPECT_EQ(s.jetsList().getCount(), 0);
    s.button(ScreenAOW::kFlyId).setCheck(1, true);
    drain();
    EXPECT_TRUE(lobby.gameSettings.empty());
    EXPECT_TRUE(lobby.aircraftChoices.empty());
    // A Fly that did nothing must not lock the options either, so the host can still pick a
    // theatre that has aircraft.
    EXPECT_FALSE(s.button(ScreenAOW::kMissiles).isDisabled());
}

// An aircraft may stand in one of several fields of the player's row; "XXX" appears when all of
// them are empty.
TEST_F(AowTest, PlayersAreListedWithTheirAircraftOrXXX) {
    ScreenAOW& s = lobbyScreen(true);
    lobby.players = {{"Host1", 0, "F-16", "", "", ""}, {"Joiner", 0, "", "", "", ""}, {"Flyer", 1, "", "F-18", "Austin 1", ""}};
    passes(1);
    ASSERT_EQ(s.playersList().getCount(), 3);
    EXPECT_EQ(s.playerItem(0).aircraftText, "F-16");
    EXPECT_EQ(s.playerItem(1).aircraftText, "XXX");
    EXPECT_EQ(s.playerItem(2).aircraftText, "F-18");
    lobby.players[1].seatName = "Tornado";
    // The name is unchanged, so this shows that a new aircraft alone is enough to update the row.
    passes(1);
    EXPECT_EQ(s.playerItem(1).aircraftText, "Tornado");
    EXPECT_EQ(s.playerItem(1).text, "Joiner");
    // A jet chosen in the lobby shows by its display name, not by the seat's base object.
    lobby.players[1] = {"Joiner", 0, "F15", "", "", "F-15C"};
    passes(1);
    EXPECT_EQ(s.playerItem(1).aircraftText, "F-15C");
}

// --- The special missions ------------------------------------------------------------------

class SpecialTest : public MpTest {
protected:
    // Two missions, so rows 0 and 1 are valid; the mirror test builds the same list for itself.
    void SetUp() override {
        MpTest::SetUp();
        mp.sets[shellnames::MULTIPLAYER_SPECIAL] = {row("Duel", "", true, false, false), row("Melee", "", true, false, false)};
        mp.multiplayer = true;
    }
};

TEST_F(SpecialTest, PlayButtonsFollowTheHostsSideThePlayersSideAndTheLimits) {
    // A client may play when the host has a side, no request is pending, it has no side itself and
    // the team is below its limit. With Blue at 2 of 2 only the enemy button stays on. A limit of
    // 0 closes the side to a client but not to the host.
    struct Case {
        const char* what;
        bool host;
        int hostSide, localSide;
        bool pending;
        int blue, blueLimit, green, greenLimit;
        bool blueOn, enemyOn;
    } cases[] = {
        {"client before the host chose", false, 0, 0, false, 0, 2, 0, 2, false, false},
        {"client after the host chose", false, 1, 0, false, 1, 2, 0, 2, true, true},
        {"client without limits", false, 1, 0, false, 1, 0, 0, 0, false, false},
        {"host without limits", true, 0, 0, false, 0, 0, 0, 0, true, true},
        {"full Blue side", false, 1, 0, false, 2, 2, 0, 2, false, true},
        {"request pending", false, 1, 0, true, 1, 2, 0, 2, false, false},
        {"player with a side", false, 1, 2, false, 1, 2, 1, 2, false, false},
    };
    for (const Case& c : cases) {
        mp.host = c.host;
        lobby.local = c.host ? 1 : 2;
        lobby.sides[1] = c.hostSide;
        // For a host this is the same slot as the line above, so localSide is the value that
        // counts; the host case has 0 for both.
        lobby.sides[lobby.local] = c.localSide;
        lobby.pending = c.pending;
        lobby.blue = c.blue, lobby.blueLimit = c.blueLimit, lobby.green = c.green, lobby.greenLimit = c.greenLimit;
        open(13);
        auto& s = screen<ScreenSpecial>();
        passes(1);
        EXPECT_EQ(!s.playBlueButton().isDisabled(), c.blueOn) << c.what;
        EXPECT_EQ(!s.playEnemyButton().isDisabled(), c.enemyOn) << c.what;
        shell.reset();
        // The sides would otherwise carry over into the next case, because the lobby is not
        // replaced here.
        lobby.sides[1] = lobby.sides[2] = 0;
    }
}

TEST_F(SpecialTest, PlayAsksForTheSideOfTheSelectedMission) {
    mp.host = true;
    lobby.local = 1;
    open(13);
    auto& s = screen<ScreenSpecial>();
    EXPECT_EQ(s.loadButton().window(), nullptr);
    s.list().setCurSel(1);
    drain();
    press(s.playEnemyButton());
    // The enemy button asks for "Red", together with the name of the selected row, "Melee".
    EXPECT_EQ(lobby.sideChoices, std::vector<std::string>{"Melee/Red"});
    // Both buttons go off after a choice, so a second side cannot be asked for at once.
    EXPECT_TRUE(s.playEnemyButton().isDisabled());
    EXPECT_TRUE(s.playBlueButton().isDisabled());
    // No mission selected: nothing happens.
    s.list().setCurSel(-1);
    s.playBlueButton().enable(false);
    press(s.playBlueButton());
    // The count is still the one from the first choice, so a press without a mission reached the
    // lobby with nothing.
    EXPECT_EQ(lobby.sideChoices.size(), 1u);
    EXPECT_FALSE(s.playBlueButton().isDisabled());
}

// The lists are compared for each side without regard to order, and teamRebuilds shows whether one
// was really filled again.
TEST_F(SpecialTest, TeamListsAreRebuiltOnlyWhenTheirNamesChange) {
    open(13);
    auto& s = screen<ScreenSpecial>();
    lobby.players = {{"Ann", 1, "", "", "", ""}, {"Bob", 1, "", "", "", ""}, {"Cy", 2, "", "", "", ""}, {"Di", 0, "", "", "", ""}};
    passes(1);
    EXPECT_EQ(s.blueTeamList().getCount(), 2);
    EXPECT_EQ(s.enemyTeamList().getCount(), 1);
    EXPECT_EQ(s.teamRebuilds(1), 1);
    // The order is reversed and "Di", who had no side, is gone. Both teams still have the same
    // names, so neither list is rebuilt.
    lobby.players = {{"Cy", 2, "", "", "", ""}, {"Bob", 1, "", "", "", ""}, {"Ann", 1, "", "", "", ""}};
    passes(3);
    EXPECT_EQ(s.teamRebuilds(1), 1);
    EXPECT_EQ(s.teamRebuilds(2), 1);
    // "Cy" moves from side 2 to side 1, which changes both teams and so rebuilds each list once
    // more.
    lobby.players[0].side = 1;
    passes(1);
    EXPECT_EQ(s.blueTeamList().getCount(), 3);
    EXPECT_EQ(s.enemyTeamList().getCount(), 0);
    EXPECT_EQ(s.teamRebuilds(1), 2);
    EXPECT_EQ(s.teamRebuilds(2), 2);
    // Outside a session nothing is read.
    mp.multiplayer = false;
    lobby.players.clear();
    passes(2);
    EXPECT_EQ(s.blueTeamList().getCount(), 3);
}

// --- Mirrored controls ---------------------------------------------------------------------

TEST_F(AowTest, MirroredControlsNotOnTheScreenAreDropped) {
    mp.sets[shellnames::MULTIPLAYER_SPECIAL] = {row("Duel", "", true, false, false), row("Melee", "", true, false, false)};
    ScreenAOW& s = lobbyScreen(false);
    // The open screen enters its buttons in the shell's mirror under their ids; incoming states
    // are looked up there.
    EXPECT_EQ(shell->relayButtons.count(ScreenAOW::kGermany), 1u);
    shell->relayButtonState(1599, 8);                 // no such button here
    shell->relayButtonState(ScreenAOW::kGermany, 7);  // not a check
    drain();
    EXPECT_FALSE(s.button(ScreenAOW::kGermany).isChecked());
    // Neither bad message may disturb the group, so the theatre checked before is still checked.
    EXPECT_TRUE(s.button(ScreenAOW::kCanyon).isChecked());
    // Leaving the screen takes its buttons out of the mirror.
    go(13);
    EXPECT_EQ(shell->relayButtons.count(ScreenAOW::kGermany), 0u);
    // The screen that owned this button is gone, so the message must be dropped without reaching
    // it.
    shell->relayButtonState(ScreenAOW::kGermany, 8);
    // The special missions' list: a row outside it keeps the player's selection.
    auto& special = screen<ScreenSpecial>();
    shell->relayListSelection(ScreenMissionList::kListId, 1);
    EXPECT_EQ(special.list().getCurSel(), 1);
    // 99 is far outside, -1 would clear the selection, and 2 is the first row past the end of the
    // two missions.
    for (int r : {99, -1, 2}) {
        shell->relayListSelection(ScreenMissionList::kListId, r);
        EXPECT_EQ(special.list().getCurSel(), 1) << r;
    }
    // An unknown list id must not be taken for the list that happens to be open.
    shell->relayListSelection(4242, 0);
    EXPECT_EQ(special.list().getCurSel(), 1);
    go(26);
    // Lists are taken out of the mirror on leaving, just like buttons, so no entry refers to a
    // closed screen.
    EXPECT_EQ(shell->relayLists.count(ScreenMissionList::kListId), 0u);
}

}  // namespace
