// The playback screen over a recording fake: the event times, the button states before and
// after a recording is ready, the speeds, the events list following the time, the loop, the
// Load chooser and saving with the records tree.
#include <cmath>

#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "platform/video/filechooser.h"
#include "shell/ScreenPlayback.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

// Transport commands, opens and seeks share calls, so a test can check their order. Speeds and
// saved paths have their own lists and do not disturb calls.back().
class RecorderServices : public FakeServices {
public:
    bool openRecording(const std::string& path, std::string& mission) override {
        calls.push_back("open " + path);
        // The mission name is filled in even when opens is false, so a caller has to go by the
        // result.
        mission = "Single1.pms";
        return opens;
    }
    bool recorderPlayForward() override { return calls.push_back("forward"), true; }
    bool recorderPlayReverse() override { return calls.push_back("reverse"), true; }
    bool recorderPause() override { return calls.push_back("pause"), true; }
    bool stopMissionRecorder() override { return calls.push_back("stop"), true; }
    double recordingLength() override { return length; }
    double currentSimulationTime() override { return now; }
    bool seekRecording(double t, bool back) override {
        // The time is cut to whole seconds to keep the text easy to compare: 50.0 with back set is
        // recorded as "seek 50 back".
        calls.push_back("seek " + std::to_string(int(t)) + (back ? " back" : ""));
        return true;
    }
    bool getRecordingEvents(RecordingEvent* out, int& count) override {
        // Unlike a partial fill, too little room copies nothing: with two events and room for one,
        // count becomes 2 and the result is false, so the caller can ask again with enough room.
        if (!out || count < int(events.size())) {
            count = int(events.size());
            return false;
        }
        for (size_t i = 0; i < events.size(); ++i) out[i] = events[i];
        count = int(events.size());
        return true;
    }
    bool setPlaybackSpeed(float s) override { return speeds.push_back(s), true; }
    bool saveRecordingAs(const std::string& p) override { return saved.push_back(p), true; }
    bool getSelectedMissionName(std::string& n) override { return n = "Single1.pms", true; }
    std::string lookupMissionEntryName(const std::string&) override { return entryName; }
    std::string programDir() override { return "."; }

    bool opens = true;
    double length = 120.4, now = 0.0;
    std::vector<RecordingEvent> events{{10.0, "Takeoff"}, {50.0, "Fulcrum1 destroyed"}};
    std::vector<std::string> calls, saved;
    std::vector<float> speeds;
    std::string entryName = "Single 1";
};

class PlaybackTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setShellServices(&rec);
        // A loop setting written by another test would change what happens at the end of a
        // recording. The file is often absent, so the result is ignored.
        std::remove("sim.ibx");
        plat::fs::makeDirs("Resource/Recorder");
    }
    void TearDown() override {
        // The scripts capture locals of the test body by reference, and those are gone by now.
        ui::setFileChooserScript(nullptr);
        ShellFixture::TearDown();
    }
    // The cast is unchecked: the playback screen must be the current one, so open and go have to
    // come first.
    ScreenPlayback& screen() { return *static_cast<ScreenPlayback*>(shell->currentScreen()); }
    // The playback screen with a recording whose mission is ready.
    ScreenPlayback& ready() {
        open(0);
        go(25);
        // EXPECT and not ASSERT, because a fatal check returns void and this method returns a
        // reference.
        EXPECT_EQ(shell->getCurrentScreenId(), 25);
        screen().loadRecording("Resource/Recorder/Demo.rec");
        // The fake loads no mission, so the test reports it ready itself. Without this call the
        // screen stays in its loading state and the recording does not count as loaded.
        shell->onMissionReady();
        drain();
        return screen();
    }
    bool enabled(int id) { return !screen().button(id)->isDisabled(); }
    void press(int id) {
        // Pushed and released both go out because the reverse fast button changes the speed on
        // each of them.
        screen().onButton(id, skin::kPushed);
        screen().onButton(id, skin::kReleased);
    }

    RecorderServices rec;
};

TEST(EventItemTest, TimesAreWholeMinutesAndSeconds) {
    // Fractions are cut off, not rounded: 65.7 is 1 minute and 5 seconds. Minutes do not roll over
    // into hours, so 6000 seconds read 100:00, and negative or non-finite times give 00:00.
    const struct {
        double t;
        const char* text;
    } cases[] = {{0, "00:00"},   {59.9, "00:59"},   {65.7, "01:05"}, {600, "10:00"},
                 {6000, "100:00"}, {-3.0, "00:00"}, {NAN, "00:00"},  {INFINITY, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(EventItem::formatTime(c.t), c.text) << c.t;
}

TEST_F(PlaybackTest, OnlyLoadUntilTheRecordingIsReadyThenTheSliderSpansIt) {
    open(0);
    go(25);
    ASSERT_EQ(shell->getCurrentScreenId(), 25);
    ScreenPlayback& s = screen();
    ASSERT_NE(s.videoControl().window(), nullptr);
    ASSERT_NE(s.button(ScreenPlayback::kLoad)->window(), nullptr);
    // One comparison covers both sides: 908 must be enabled and the other nine disabled.
    for (int id : {908, 909, 911, 912, 913, 914, 916, 917, 918, 919})
        EXPECT_EQ(enabled(id), id == 908) << id;
    EXPECT_FALSE(enabled(ScreenPlayback::kFilterTab));
    EXPECT_FALSE(s.loaded());

    s.loadRecording("Resource/Recorder/Demo.rec");
    // The mission selected is the name openRecording handed back, so it comes from the recording
    // and not from an earlier choice.
    EXPECT_EQ(rec.selected, std::vector<std::string>{"Single1.pms"});
    // While the mission loads even this button is off, so a second load cannot be started from it.
    EXPECT_FALSE(enabled(908));
    shell->onMissionReady();
    drain();
    EXPECT_TRUE(s.loaded());
    EXPECT_TRUE(s.viewWnd().exists());
    ASSERT_NE(s.slider().window(), nullptr);
    // Slider positions run one ahead of the time in seconds: 1 stands for the start, and an event
    // at 50 seconds sits at 51.
    EXPECT_EQ(s.slider().pos(), 1);
    s.slider().setPos(500);
    EXPECT_EQ(s.slider().pos(), 121);  // the high bound: length + 1, truncated
    for (int id : {908, 909, 911, 912, 914}) EXPECT_TRUE(enabled(id)) << id;
    // The four speed buttons, 916 to 919, stay off until a direction is playing.
    for (int id : {913, 916, 917, 918, 919}) EXPECT_FALSE(enabled(id)) << id;
    ASSERT_EQ(s.eventsList().getCount(), 2);
    EXPECT_EQ(s.eventsList().getItem(0)->text, "00:10");
    EXPECT_EQ(s.eventsList().getCurSel(), 0);
    // The first of two rows is selected, so there is nothing above to go to and one row below.
    EXPECT_FALSE(enabled(ScreenPlayback::kScrollUp));
    EXPECT_TRUE(enabled(ScreenPlayback::kScrollDown));
    // Nothing plays until Play is checked.
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "forward"), 0);
}

TEST_F(PlaybackTest, SpeedsStayWithinAQuarterAndFour) {
    ScreenPlayback& s = ready();
    s.button(ScreenPlayback::kPlay)->setCheck(1, true);
    drain();
    ASSERT_EQ(s.speed(), 1.0f);
    EXPECT_EQ(rec.calls.back(), "forward");
    EXPECT_TRUE(enabled(918));
    EXPECT_FALSE(enabled(916));
    // Each step starts from the speed the last one left, so the order matters. 918 doubles and 919
    // halves, and each goes off at its limit: 1, 2, 4 with fast off, then back down to 0.25 with
    // slow off.
    const struct {
        int id;
        float speed;
        bool fastOn, slowOn;
    } steps[] = {
        {918, 2.0f, true, true},   {918, 4.0f, false, true},   {919, 2.0f, true, true},  {919, 1.0f, true, true},
        {919, 0.5f, true, true},   {919, 0.25f, true, false},  {918, 0.5f, true, true},
    };
    for (const auto& st : steps) {
        press(st.id);
        EXPECT_EQ(s.speed(), st.speed) << st.id;
        // The screen and its video control must report the same speed after each press.
        EXPECT_EQ(s.videoControl().getSpeed(true), st.speed);
        EXPECT_EQ(enabled(918), st.fastOn) << st.speed;
        EXPECT_EQ(enabled(919), st.slowOn) << st.speed;
    }
    // The buttons of the other direction do nothing while playing forward.
    press(916);
    EXPECT_EQ(s.speed(), 0.5f);
    // At 4 reversed, the reverse fast button doubles for the press and comes back to 4.
    press(918), press(918), press(918);
    ASSERT_EQ(s.speed(), 4.0f);
    s.button(ScreenPlayback::kPlayReverse)->setCheck(1, true);
    drain();
    EXPECT_FALSE(s.forward());
    EXPECT_TRUE(enabled(916));
    // Push and release are sent apart here, since press would hide the 8 in between.
    s.onButton(916, skin::kPushed);
    EXPECT_EQ(s.speed(), 8.0f);
    s.onButton(916, skin::kReleased);
    EXPECT_EQ(s.speed(), 4.0f);
    // Back at 4 the reverse direction is at its limit too, so its fast button goes off.
    EXPECT_FALSE(enabled(916));
    EXPECT_EQ(rec.speeds.back(), 4.0f);
    // Pause disables all four.
    s.button(ScreenPlayback::kPause)->setCheck(1, true);
    drain();
    for (int id : {916, 917, 918, 919}) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(rec.calls.back(), "pause");
}

TEST_F(PlaybackTest, TheEventsListFollowsThePlaybackTime) {
    ScreenPlayback& s = ready();
    auto at = [&](double t) {
        s.syncEventList(t);
        return s.eventsList().getCurSel();
    };
    EXPECT_EQ(at(0), 0);
    // Playing forward, an event is selected from 16 seconds before its time: the one at 50 takes
    // over at 34, between 33.9 and 34.1. The one at 10 is therefore already selected at 0.
    EXPECT_EQ(at(33.9), 0);
    EXPECT_EQ(at(34.1), 1);
    s.button(ScreenPlayback::kPlayReverse)->setCheck(1, true);
    drain();
    EXPECT_EQ(at(70), 1);
    // In reverse the margin lies on the other side: the event at 10 is selected once the time
    // falls to 10 + 16 = 26, so 26.1 still shows the later event.
    EXPECT_EQ(at(26.1), 1);
    EXPECT_EQ(at(25.9), 0);
    // No seek comes from following the time.
    EXPECT_EQ(std::count_if(rec.calls.begin(), rec.calls.end(), [](const std::string& c) { return c.rfind("seek", 0) == 0; }), 0);
    // Choosing an event seeks 15 s before it.
    s.eventsList().setCurSel(1);
    drain();
    // The services get the event's own time with the back flag set, and the slider shows that time
    // as well, 50 + 1.
    EXPECT_EQ(rec.calls.back(), "seek 50 back");
    EXPECT_EQ(s.slider().pos(), 51);
}

TEST_F(PlaybackTest, AnEventFarAheadIsNotShownYet) {
    // Set before ready(), which is when the screen fills its list from the services.
    rec.events = {{30.0, "a"}, {90.0, "b"}, {200.0, "c"}, {300.0, "d"}};
    ScreenPlayback& s = ready();
    s.syncEventList(0);
    // The first event is at 30, so it is due from 14 onwards; at 0 nothing is selected.
    EXPECT_EQ(s.eventsList().getCurSel(), -1);
    s.syncEventList(100);
    EXPECT_EQ(s.eventsList().getCurSel(), 1);
    // Shown on the second line: the row before it on top.
    EXPECT_EQ(s.eventsList().getTopIndex(), 0);
    // The event at 200 is due from 184, so at 190 the third row is selected and the second is on
    // top.
    s.syncEventList(190);
    EXPECT_EQ(s.eventsList().getTopIndex(), 1);
}

TEST_F(PlaybackTest, LoopingReopensTheRecordingNearItsEnd) {
    // Written before ready() opens the screen, and after SetUp has removed any older copy.
    writeText("sim.ibx", "[RAP]\r\nloop=1\r\n");
    ScreenPlayback& s = ready();
    s.button(ScreenPlayback::kPlay)->setCheck(1, true);
    drain();
    // Ten seconds in is far from the end, so the update must leave the count of opens at the one
    // from ready().
    rec.now = 10;
    s.update();
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "open Resource/Recorder/Demo.rec"), 1);
    rec.now = rec.length - 0.4;
    s.update();
    // The time still reads 120.0 of 120.4, so without a guard this second update would open the
    // file a third time.
    s.update();  // once, until its mission is ready
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "open Resource/Recorder/Demo.rec"), 2);
    EXPECT_EQ(s.currentFile(), "Resource/Recorder/Demo.rec");
    // Cleared so that the "forward" found below comes from the reopened recording and not from the
    // Play at the start.
    rec.calls.clear();
    shell->onMissionReady();
    drain();
    // Ready again, it goes on forward at once.
    EXPECT_EQ(rec.calls.back(), "forward");
    EXPECT_TRUE(s.button(ScreenPlayback::kPlay)->isChecked());
}

TEST_F(PlaybackTest, WithoutLoopingTheEndIsKept) {
    ScreenPlayback& s = ready();
    s.button(ScreenPlayback::kPlay)->setCheck(1, true);
    drain();
    // At 120.3 the slider shows 121, its high bound, and with no loop setting the file is not
    // opened again.
    rec.now = rec.length - 0.1;
    s.update();
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "open Resource/Recorder/Demo.rec"), 1);
    EXPECT_EQ(s.slider().pos(), 121);
}

TEST_F(PlaybackTest, LoadOpensTheChosenFileAndACancelChangesNothing) {
    // The content does not matter, since the fake's openRecording never reads the file.
    writeText("Resource/Recorder/Demo.rec", "x");
    open(0);
    go(25);
    std::vector<ui::FileChooserParams> asked;
    int answer = ui::IDCANCEL;
    // The script captures answer by reference, so the test can turn Cancel into OK without
    // installing it again. It fills in a name even for Cancel, which shows that the screen goes by
    // the answer.
    ui::setFileChooserScript([&](const ui::FileChooserParams& p, std::string& name) {
        asked.push_back(p);
        name = "Demo.rec";
        return answer;
    });
    screen().onButton(ScreenPlayback::kLoad, skin::kClicked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, "./Resource/Recorder");
    EXPECT_EQ(asked[0].filter, "Recorded Files (*.rec)|*.rec||");
    EXPECT_TRUE(asked[0].flags & ui::OFN_FILEMUSTEXIST);
    EXPECT_TRUE(rec.calls.empty());
    answer = ui::IDOK;
    screen().onButton(ScreenPlayback::kLoad, skin::kClicked);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back(), "open ./Resource/Recorder/Demo.rec");
    // A file that does not open as a recording: the one that played is closed, nothing opens.
    rec.opens = false;
    shell->onMissionReady();
    drain();
    // Two events are listed first, so the empty list after the failed load shows that the old ones
    // were removed.
    ASSERT_EQ(screen().eventsList().getCount(), 2);
    rec.calls.clear();
    screen().onButton(ScreenPlayback::kLoad, skin::kClicked);
    // Stop has to come before open; the old recording is therefore gone even though the new one is
    // refused.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"stop", "open ./Resource/Recorder/Demo.rec"}));
    EXPECT_EQ(screen().eventsList().getCount(), 0);
    EXPECT_FALSE(screen().loaded());
    EXPECT_TRUE(enabled(ScreenPlayback::kLoad));
}

TEST_F(PlaybackTest, SavingListsTheMissionFolderOnce) {
    const std::string tree = "Menu/DAT/RecordsTree.ini";
    ASSERT_TRUE(plat::fs::writeFileAtomic(tree, "[Recorder]\r\nsfNum=0\r\n"));
    ScreenPlayback& s = ready();
    std::vector<ui::FileChooserParams> asked;
    int answer = ui::IDOK;
    ui::setFileChooserScript([&](const ui::FileChooserParams& p, std::string& name) {
        asked.push_back(p);
        // Takes the name the screen proposes, so "recorded.rec" in the saved path is the screen's
        // own default.
        name = p.initialName;
        return answer;
    });
    s.onButton(ScreenPlayback::kSave, skin::kClicked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    // The folder carries the entry name "Single 1" given by lookupMissionEntryName, not the
    // mission file name "Single1.pms".
    EXPECT_EQ(asked[0].folder, "./Resource/Recorder/Single 1");
    EXPECT_TRUE(plat::fs::isDirectory("Resource/Recorder/Single 1"));
    EXPECT_EQ(rec.saved, std::vector<std::string>{"./Resource/Recorder/Single 1/recorded.rec"});
    std::string first;
    ASSERT_TRUE(plat::fs::readFile(tree, first));
    // Registering a folder raises sfNum from 0 to 1, adds it as sf1, and appends a section that
    // names Recorder as its parent. The text is compared byte for byte, key spelling and line ends
    // included.
    EXPECT_EQ(first,
              "[Recorder]\r\nsfNum=1\r\nsf1=Single 1\r\n[Single 1]\r\nsfNum=0\r\nextention=rec\r\nparent=Recorder\r\n");
    // A second save (cancelled, which still registers) leaves the file as it was.
    answer = ui::IDCANCEL;
    s.onButton(ScreenPlayback::kSave, skin::kClicked);
    std::string second;
    ASSERT_TRUE(plat::fs::readFile(tree, second));
    EXPECT_EQ(second, first);
    EXPECT_EQ(rec.saved.size(), 1u);

    // A hostile entry name stays one folder under Recorder and adds no section of its own.
    rec.entryName = "..\\x]\n[y";
    s.onButton(ScreenPlayback::kSave, skin::kClicked);
    const std::string folder = ScreenPlayback::recordFolderName(rec.entryName);
    EXPECT_EQ(folder, "..x___y");
    EXPECT_EQ(asked.back().folder, "./Resource/Recorder/..x___y");
    std::string third;
    ASSERT_TRUE(plat::fs::readFile(tree, third));
    // Numbering goes on from the folder already listed, so the new one is sf2 and sf1 keeps its
    // place.
    EXPECT_NE(third.find("sf1=Single 1\r\nsf2=..x___y\r\n"), std::string::npos) << third;
    EXPECT_NE(third.find("[..x___y]\r\nsfNum=0\r\nextention=rec\r\nparent=Recorder\r\n"), std::string::npos) << third;
    EXPECT_EQ(third.find("[y"), std::string::npos);
    for (const char* bad : {"..", "", "\r\n", "a/../.."}) EXPECT_TRUE(ScreenPlayback::recordFolderName(bad).find('/') == std::string::npos);
    // A name made of two dots alone has no usable folder name and comes back empty, while leading
    // dots before other characters are kept.
    EXPECT_EQ(ScreenPlayback::recordFolderName(".."), "");
}

TEST_F(PlaybackTest, TheMapPageAndBackAndClosing) {
    ScreenPlayback& s = ready();
    EXPECT_EQ(s.page(), 25);
    // The tab switches the same screen object from page 25 to page 19: the view and the list lose
    // their windows and the map gets one.
    s.button(ScreenPlayback::kFilterTab)->setCheck(1, true);
    drain();
    EXPECT_EQ(s.page(), 19);
    EXPECT_FALSE(s.viewWnd().exists());
    EXPECT_NE(s.mapWindow(), nullptr);
    EXPECT_EQ(s.eventsList().window(), nullptr);
    // A visit button on the map page goes back to the playback page first.
    s.onButton(ScreenPlayback::kVisitPlayer, skin::kClicked);
    EXPECT_EQ(s.page(), 25);
    EXPECT_TRUE(s.viewWnd().exists());
    EXPECT_EQ(s.mapWindow(), nullptr);
    // The events are listed again after the return, without loading the recording a second time.
    EXPECT_EQ(s.eventsList().getCount(), 2);
    // The shell's restart action closes the recording.
    rec.calls.clear();
    // Stopping is the first call the services see. With nothing left to stop, stopPlayback then
    // answers false.
    shell->restartMission();
    EXPECT_FALSE(s.loaded());
    EXPECT_EQ(s.speed(), 0.0f);
    EXPECT_FALSE(s.viewWnd().exists());
    EXPECT_EQ(rec.calls.front(), "stop");
    EXPECT_FALSE(s.stopPlayback());
    // Without a recording the view toggle changes nothing.
    s.toggleView();
    EXPECT_EQ(s.page(), 25);
}

TEST_F(PlaybackTest, AnAbandonedLoadGoesBackToLoadOnly) {
    open(0);
    go(25);
    screen().loadRecording("Resource/Recorder/Demo.rec");
    // Progress and then the end, with no onMissionReady between them: the load is over but there
    // is no mission, so the buttons must return to their state before it.
    shell->onLoadProgress(10);
    shell->onLoadEnded();
    drain();
    for (int id : {908, 909, 911, 912, 913, 914, 916, 917, 918, 919}) EXPECT_EQ(enabled(id), id == 908) << id;
    EXPECT_FALSE(screen().loaded());
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the test below a suite name of its own.
class LastMissionTest : public PlaybackTest {};

TEST_F(LastMissionTest, TheReplayOfTheLastMissionOpensItsRecordingAtTheFirstUpdate) {
    open(0);
    // Asked for as 24, the screen reports itself as 25, so both numbers lead to a ScreenPlayback
    // and screen() may be used.
    go(24);
    // The playback screen under its own number: the shell's playback notices reach it.
    ASSERT_EQ(shell->getCurrentScreenId(), 25);
    EXPECT_TRUE(rec.calls.empty());
    shell->update();
    // The second update shows that the file is opened once and not on each pass.
    shell->update();
    // The path is compared as the screen passes it on, with its backslashes and lower-case
    // folders.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"open resource\\recorder\\lastMission.rec"});
    EXPECT_EQ(screen().currentFile(), "resource\\recorder\\lastMission.rec");
    shell->onMissionReady();
    drain();
    EXPECT_TRUE(screen().loaded());
}

}  // namespace
