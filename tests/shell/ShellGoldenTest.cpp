// The shell's pictures on the null host, compared pixel for pixel with their goldens: the
// banner of the single missions, the menu popup, the fly-now dialog at 50 %, the chat window
// with three lines and the pilot panel. VEXA_UPDATE_GOLDENS=1 writes them afresh (then look).
#include <cstdlib>

#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "platform/video/png.h"
#include "multiplayer/MissionRecorder.h"
#include "shell/ResourcesDialog.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenReference.h"
#include "shell/dlgPref.h"
#include "ui/SkinNotify.h"
#include "tests/support/GoldenPicture.h"

using namespace shelltest;

namespace {

// The background: a 24-bit 800 x 600 picture in bands, so that what lies over it shows.
void writeBackground(const std::string& path) {
    const int w = 800, h = 600, stride = w * 3;
    // A row of 800 pixels takes 2400 bytes, already a multiple of four, so the rows need no
    // padding. The zero fill also sets the header fields not written below, among them
    // compression, where 0 means plain pixels.
    std::string f(size_t(54 + stride * h), '\0');
    // Writes the low byte first, as the format wants on any host: 800 (0x320) becomes 20 03 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
    // Planes and bits per pixel are 16-bit fields; their high bytes stay zero from the fill.
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height means the bottom row is stored first, so y = 0 goes to the last
            // row, at 54 + 599 * 2400.
            char* p = f.data() + 54 + size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3;
            // The bytes are blue, green, red. Blue runs from 80 to 154 and green climbs by 6 every
            // 40 rows, from 40 to 124, so no value overflows a byte.
            p[0] = char(80 + y / 8), p[1] = char(40 + (y / 40) * 6), p[2] = char(20);
        }
    // A failure here leaves only this helper and SetUp goes on, but googletest then skips the test
    // body.
    ASSERT_TRUE(plat::fs::writeFileAtomic(path, f));
}

class ShellGoldenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        plat::fs::makeDirs("Menu/Bmp");
        plat::fs::makeDirs("Menu/Txt");
        writeBackground("Menu/Bmp/Back0.bmp");
        writeText("Menu/Txt/tips.trx", "1\r\nKeep your speed up in the turn: an aircraft that slows below its corner speed "
                                       "turns worse, not better.\r\n");
    }
    // Runs the queue first, so that a switch or repaint still posted is in the picture.
    void compare(const std::string& name) {
        drain();
        expectGoldenPicture(g2::composeWindow(main), VEXA_TEST_DATA "/shell/golden", name);
    }
};

TEST_F(ShellGoldenTest, TheBannerOfTheSingleMissions) {
    open(8);
    compare("banner_single");
}

TEST_F(ShellGoldenTest, TheMenuPopup) {
    open(8);
    shell->navigation().opener().setCheck(1, true);
    // The popup has to be up before the message below goes to its window and names its start
    // button.
    drain();
    // Resting on the missions entry opens its group.
    ui::send(shell->navigation().window(), 1325, 0, intptr_t(shell->navigation().startButton(1).window()));
    compare("menu_popup");
}

TEST_F(ShellGoldenTest, TheFlyNowDialogAtHalf) {
    open(8);
    // The first progress report creates the dialog, and with no onMissionReady() after it the
    // dialog stays up for the picture.
    shell->onLoadProgress(50);
    compare("flynow_half");
}

TEST_F(ShellGoldenTest, TheChatWithThreeLines) {
    services.multiplayer = true;
    services.lines = {"Austin: on my way", "Buick: two bandits north", "Corvette: copy"};
    services.chatText = "roger";
    open(26);
    ASSERT_TRUE(shell->showChatWnd());
    compare("chat_three_lines");
}

TEST_F(ShellGoldenTest, ThePilotPanel) {
    services.pilot = ShellPilot{"Demo", "Capt", 1250, "", ""};
    open(8);
    shell->pilotWnd().show();
    compare("pilot_panel");
}

// The screens of recordings, reference, preferences, resources and records.
class GoldenScreenServices : public FakeServices {
public:
    // Accepts any path and names the same mission for it.
    bool openRecording(const std::string&, std::string& m) override { return m = "Single1.pms", true; }
    double recordingLength() override { return 180.0; }
    // Callers ask twice: a null buffer or room for fewer than three gives false with count set to
    // 3, and a second call with that room gets the events and true.
    bool getRecordingEvents(RecordingEvent* out, int& count) override {
        const RecordingEvent events[] = {{12.0, "Austin1 took off"}, {65.7, "Fulcrum1 destroyed by an AIM-9"},
                                         {150.0, "Austin1 landed"}};
        if (!out || count < 3) return count = 3, false;
        for (int i = 0; i < 3; ++i) out[i] = events[i];
        return count = 3, true;
    }
    std::string resourcePrefix() override { return "Resource/"; }
    // Clears the caller's list first, so a category other than Pilots returns 0 and leaves no
    // earlier rows behind.
    int listCampaignResources(const std::string& category, const std::string&, std::vector<Resource>& out) override {
        out.clear();
        if (category == "Pilots") out = {{"Maj. Hale", "ready", 1, 90}, {"Capt. Ruiz", "wounded", 1, 15}};
        return int(out.size());
    }
};

class ShellScreenGoldenTest : public ShellGoldenTest {
protected:
    void SetUp() override {
        ShellGoldenTest::SetUp();
        // From here the shell asks screens, so answers set on the inherited services no longer
        // reach it.
        setShellServices(&screens);
    }
    GoldenScreenServices screens;
};

TEST_F(ShellScreenGoldenTest, PlaybackWithEvents) {
    open(0);
    go(25);
    auto& p = *static_cast<ScreenPlayback*>(shell->currentScreen());
    p.loadRecording("Demo.rec");
    // The fake loads no mission, so the test reports it ready itself, before Play is pressed.
    shell->onMissionReady();
    p.onButton(ScreenPlayback::kPlay, skin::kChecked);
    compare("playback_events");
}

TEST_F(ShellScreenGoldenTest, ReferenceEntry) {
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/refrec.ini",
                                          "[Enemy_Air_Fighter]\r\nTotal=2\r\nItem1=Fulcrum,Ref/f.rtf,Ref/m29.3ds,Ref/f.bmp\r\n"
                                          "Item2=Flanker\r\n"));
    plat::fs::makeDirs("Resource/Ref");
    writeBmp("Resource/Ref/f.bmp", 120, 80, 0x00305878);
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/Ref/f.rtf", "{\\rtf1 Fulcrum\\par A twin-engine fighter.\\par}"));
    // The file was written behind the cache's back; without this an earlier reading could be used.
    clearLayoutCache();
    open(0);
    ui::send(shell->window(), ShellWnd::kNavigateMessage, 1, 29);
    compare("reference_entry");
}

TEST_F(ShellScreenGoldenTest, PreferencesDialog) {
    open(0);
    // The dialog is created without running its own loop, so control returns here for the picture;
    // d must live until compare() is done.
    dlgPref d(*shell);
    ASSERT_TRUE(d.create());
    compare("preferences");
}

TEST_F(ShellScreenGoldenTest, ResourcesAdvanced) {
    open(0);
    ASSERT_TRUE(shell->resourcesDialog().create(*shell, "Future - Germany"));
    shell->resourcesDialog().setExpanded(true);
    compare("resources_advanced");
}

TEST_F(ShellScreenGoldenTest, PilotRecords) {
    std::string strings;
    // Takes the labels from the source tree's own strings, so a change to that file can change
    // this golden.
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", strings));
    ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/strings.ini", strings));
    clearLayoutCache();
    open(17);
    compare("pilot_records");
}

}  // namespace
