/*
 * Drives skinned buttons built from sections of a generated ini file, with mouse messages or
 * direct calls, and checks them by the pixel shown, the codes sent to the parent and the sounds
 * played. Each face is painted in one flat colour of its own, so a single point tells which
 * picture is up. Notes and sounds pile up in the fixture until a test clears them, so an expected
 * list covers everything since the last clear. The bare numbers in those lists are notification
 * codes in order of arrival.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/SkinButton.h"

using namespace uitest;

namespace {

// Six 20 x 10 faces side by side, then frames 1..4 of the push animation.
const uint32_t kFaces[] = {g2::rgb(200, 0, 0),   g2::rgb(0, 200, 0),   g2::rgb(0, 0, 200), g2::rgb(200, 200, 0),
                           g2::rgb(90, 90, 90),  g2::rgb(40, 40, 40),  g2::rgb(1, 2, 3),   g2::rgb(4, 5, 6),
                           g2::rgb(7, 8, 9),     g2::rgb(10, 11, 12)};
// The order is that of the first six kFaces and of the keys list in SetUp, so the three must
// change together. The animation frames have no names here: frame n is kFaces[5 + n].
enum { Up, Down, HiUp, HiDown, DisUp, DisDown };

class SkinButtonTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        writeBmp("btn.bmp", 200, 10, [](int x, int) { return kFaces[x / 20]; });
        // A 20 x 10 hot zone black only in its left 4 x 4 corner; a region black at the ends of
        // rows 2..3 only.
        writeBmp("zone.bmp", 20, 10, [](int x, int y) { return x < 4 && y < 4 ? 0u : g2::rgb(255, 255, 255); });
        writeBmp("region.bmp", 20, 10,
                 [](int x, int y) { return (y == 2 || y == 3) && (x == 1 || x == 18) ? 0u : g2::rgb(255, 255, 255); });
        std::string faces;
        const char* keys[] = {"bmpUp", "bmpDown", "bmpHiLiUp", "bmpHiLiDown", "bmpDisUp", "bmpDisDown"};
        for (int i = 0; i < 6; ++i)
            faces += std::string(keys[i]) + "=btn.bmp," + std::to_string(i * 20) + ",0," + std::to_string(i * 20 + 20) +
                     ",10\r\n";
        std::string frames = "animPushTotal=4\r\n";
        // Frames count from 1 and follow the six faces, so frame 1 is cut at 120 to 140 and frame
        // 4 at 180 to 200.
        for (int i = 1; i <= 4; ++i)
            frames += "bmpAnimPush" + std::to_string(i) + "=btn.bmp," + std::to_string(100 + i * 20) + ",0," +
                      std::to_string(120 + i * 20) + ",10\r\n";
        writeText("buttons.ini", "[Check]\r\nRECT=10,10,30,20\r\nstyle=Check\r\nwavDown=5\r\nwavUp=6\r\nwavHiLi=7\r\n" +
                                     faces + "[Push]\r\nrect=10,10,30,20\r\nunknownKey=1\r\n" + faces + frames +
                                     "[Zone]\r\nrect=10,10,30,20\r\nbmpHotZone=zone.bmp\r\n" + faces +
                                     "[Region]\r\nrect=10,10,30,20\r\nbmpRegion=region.bmp\r\n" + faces +
                                     "[Radio3]\r\nrect=0,0,20,10\r\nstyle=radio\r\ngroupId=3\r\n" + faces +
                                     "[Radio4]\r\nrect=0,0,20,10\r\nstyle=radio\r\ngroupId=4\r\n" + faces);
    }
    // The button's look at its top-left point.
    uint32_t look(const SkinButton& b) const {
        const ui::Rect r = ui::getWindowRect(b.window());
        return pixel(r.left + 2, r.top + 2);
    }
    std::vector<uintptr_t> buttonCodes() const { return codes(skin::kButtonNotify); }
};

TEST_F(SkinButtonTest, AKeyInCapitalsIsFoundAndUnknownKeysAreSkipped) {
    EXPECT_EQ(styleKeyId("BMPUP"), 10);
    EXPECT_EQ(styleKeyId("animDisTotal"), 32);
    EXPECT_EQ(styleKeyId("unknownKey"), -1);
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
    EXPECT_EQ(b.style()->rect, (ui::Rect{10, 10, 30, 20}));
    EXPECT_EQ(b.style()->kind, ButtonStyle::Check);
    EXPECT_FALSE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
}

TEST_F(SkinButtonTest, OversizedCountsAndRectanglesAreRefused) {
    writeText("bad.ini",
              "[Frames]\r\nrect=0,0,20,10\r\nanimPushTotal=2\r\nbmpAnimPush1=btn.bmp\r\nanimPushTotal=257\r\n"
              "[Huge]\r\nrect=0,0,16385,10\r\n[Far]\r\nrect=-99999,0,10,10\r\n");
    ButtonStyle frames;
    frames.load(&cache, "", "bad.ini", "Frames");
    // The file's second count is the one kept: the reader takes the first of a repeated key.
    EXPECT_EQ(frames.animPushTotal, 2);
    writeText("bad2.ini", "[Frames]\r\nanimPushTotal=300\r\nanimDisTotal=257\r\n");
    ButtonStyle big;
    // One frame is held beforehand so that a refusal can be told from a reset: storing 300 or
    // clearing the style would both lose the 1 checked below.
    big.animPushTotal = 1;
    big.pushFrames.resize(1);
    big.load(&cache, "", "bad2.ini", "Frames");
    EXPECT_EQ(big.animPushTotal, 1);  // refused: the frames held stay
    EXPECT_EQ(big.pushFrames.size(), 1u);
    EXPECT_EQ(big.animDisTotal, 0);
    for (const char* section : {"Huge", "Far"}) {
        SkinButton b;
        EXPECT_FALSE(b.create(top, 1, &cache, "", "bad.ini", section)) << section;
        EXPECT_EQ(b.window(), nullptr);
    }
}

TEST_F(SkinButtonTest, TheMouseOnTheButtonHighlightsItAndRestingReportsAfter200ms) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
    EXPECT_EQ(look(b), kFaces[Up]);
    mouse(ui::WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(look(b), kFaces[HiUp]);
    EXPECT_EQ(feedback.sounds, std::vector<int>{7});
    EXPECT_EQ(buttonCodes(), std::vector<uintptr_t>{skin::kHighlighted});
    // 190 ms falls short of the resting time and the further 30 make 220, so the two pumps bracket
    // the 200 ms without relying on the exact tick.
    pump(190);
    EXPECT_EQ(buttonCodes().size(), 1u);
    pump(30);
    EXPECT_EQ(buttonCodes(), (std::vector<uintptr_t>{skin::kHighlighted, skin::kRested}));
    mouse(ui::WM_MOUSEMOVE, 50, 50);  // over the parent: the hook's 1375 is what un-highlights
    ui::send(b.window(), skin::kMouseLeft, 0, 0);
    EXPECT_EQ(look(b), kFaces[Up]);
    EXPECT_EQ(buttonCodes().back(), uintptr_t(skin::kHighlightEnded));
}

TEST_F(SkinButtonTest, ACheckButtonTogglesOnlyWhenReleasedOnIt) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
    mouse(ui::WM_MOUSEMOVE, 15, 15);
    notes.clear();
    mouse(ui::WM_LBUTTONDOWN, 15, 15);
    EXPECT_EQ(look(b), kFaces[Down]);  // the last frame drawn, no animation: bmpDown
    mouse(ui::WM_MOUSEMOVE, 60, 60);   // dragged off: the old look again
    // Going down sends 3 and 4, coming up sends 5 and 6; dragging off counts as coming up although
    // the mouse button is still held.
    EXPECT_EQ(buttonCodes(), (std::vector<uintptr_t>{3, 4, 5, 6}));
    mouse(ui::WM_MOUSEMOVE, 15, 15);   // and back
    mouse(ui::WM_MOUSEMOVE, 60, 60);
    mouse(ui::WM_LBUTTONUP, 60, 60);
    EXPECT_FALSE(b.isChecked());
    // Released off the button: no toggle, no click, the highlight ends.
    EXPECT_EQ(buttonCodes(), (std::vector<uintptr_t>{3, 4, 5, 6, 3, 4, 5, 6, 2}));
    notes.clear();
    mouse(ui::WM_LBUTTONDOWN, 15, 15);
    mouse(ui::WM_LBUTTONUP, 15, 15);
    EXPECT_TRUE(b.isChecked());
    // The click is posted: the highlight coming back (0) is sent before it arrives.
    EXPECT_EQ(buttonCodes(), (std::vector<uintptr_t>{3, 4, 8, 0, 7}));
    // The sounds were not cleared with the notes, so the list starts at the first hover: 7, then 5
    // and 6 for each of the two times it went down and was dragged off, 5 for the last press and 7
    // as the highlight returned. That release plays no 6, since a checked button stays down.
    EXPECT_EQ(feedback.sounds, (std::vector<int>{7, 5, 6, 5, 6, 5, 7}));
    notes.clear();
    mouse(ui::WM_LBUTTONDOWN, 15, 15);
    mouse(ui::WM_LBUTTONUP, 15, 15);
    EXPECT_FALSE(b.isChecked());
    // The button was already down, so no 3 and 4 are sent; 5 and 6 tell that it came up, 9 that
    // the check went and 7 the click.
    EXPECT_EQ(buttonCodes(), (std::vector<uintptr_t>{5, 6, 9, 7}));
}

TEST_F(SkinButtonTest, SilentChecksNeitherSoundNorNotify) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
    feedback.sounds.clear();
    // The second argument decides whether sounds and notes go out; the checked state and the
    // pushed look change without them.
    b.setCheck(1, false);
    EXPECT_TRUE(b.isChecked());
    EXPECT_TRUE(b.pushedLook());
    EXPECT_TRUE(feedback.sounds.empty());
    EXPECT_TRUE(notes.empty());
}

TEST_F(SkinButtonTest, ClicksOutsideTheHotZoneAreIgnored) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Zone"));
    EXPECT_TRUE(b.hitTest(3, 3));
    EXPECT_FALSE(b.hitTest(4, 3));
    // Points are written as the button's origin plus a client point. 8,2 lies inside the window
    // but on white, beyond the black corner.
    mouse(ui::WM_LBUTTONDOWN, 10 + 8, 10 + 2);
    mouse(ui::WM_LBUTTONUP, 10 + 8, 10 + 2);
    EXPECT_TRUE(codes(skin::kButtonNotify).empty());
    mouse(ui::WM_LBUTTONDOWN, 10 + 1, 10 + 1);
    mouse(ui::WM_LBUTTONUP, 10 + 1, 10 + 1);
    EXPECT_EQ(codes(skin::kButtonNotify).front(), uintptr_t(skin::kAboutToPush));
}

TEST_F(SkinButtonTest, TheSoundsLengthSpreadsThePushFramesAndTheIntervalStays) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Push"));
    ASSERT_EQ(b.style()->pushFrames.size(), 4u);
    EXPECT_EQ(b.frameInterval(), 20);
    // [Push] names no sound, so one is set in the live style. Its length of 400 over 4 frames
    // gives 100 ms a frame instead of the 20 before.
    b.style()->wavDown = 9;
    feedback.soundLength = 400;
    const uint32_t t0 = plat::time::tickMs();
    mouse(ui::WM_LBUTTONDOWN, 15, 15);
    // The clock has moved by the full 4 * 100 ms when the press returns, so the animation has run
    // to its end by then and is not left to later timers.
    EXPECT_EQ(plat::time::tickMs() - t0, 400u);
    EXPECT_EQ(b.frameInterval(), 100);
    EXPECT_EQ(look(b), kFaces[9]);  // frame 4 stays until the next paint
    feedback.soundLength = 0;
    const uint32_t t1 = plat::time::tickMs();
    mouse(ui::WM_LBUTTONUP, 15, 15);  // no sound this time: the interval stays
    // Four frames at the kept 100 ms take 400 again; an interval fallen back to 20 would give 80.
    EXPECT_EQ(plat::time::tickMs() - t1, 400u);
    EXPECT_EQ(look(b), kFaces[HiUp]);  // frames 4 down to 1, then the highlight paints
    EXPECT_EQ(b.frameInterval(), 100);
}

TEST_F(SkinButtonTest, RadioButtonsClearTheirGroupOnly) {
    SkinButton a, b, c, other;
    ASSERT_TRUE(a.create(top, 1, &cache, "", "buttons.ini", "Radio3"));
    ASSERT_TRUE(b.create(top, 2, &cache, "", "buttons.ini", "Radio3"));
    ASSERT_TRUE(c.create(top, 3, &cache, "", "buttons.ini", "Radio3"));
    ASSERT_TRUE(other.create(top, 4, &cache, "", "buttons.ini", "Radio4"));
    // The radio sections share one rectangle, so the buttons are spread by id: a at 0, b at 30, c
    // at 60, other at 90. With a width of 20 none overlap, and the press at 5,5 lands on a.
    for (SkinButton* r : {&a, &b, &c, &other})
        ui::setPos(r->window(), nullptr, 30 * (ui::getId(r->window()) - 1), 0, 0, 0, ui::SWP_NOSIZE);
    c.setCheck(1, true);
    other.setCheck(1, true);
    // A press on a, as the user does it.
    notes.clear();
    mouse(ui::WM_LBUTTONDOWN, 5, 5);
    mouse(ui::WM_LBUTTONUP, 5, 5);
    EXPECT_TRUE(a.isChecked());
    EXPECT_FALSE(c.isChecked());
    EXPECT_TRUE(other.isChecked());
    // All four buttons notify the same parent, so the sender is told apart by the window in
    // lParam. Losing the check to another radio reports as coming up, without a click.
    std::vector<uintptr_t> fromC;
    for (const Note& n : notes)
        if (n.msg == skin::kButtonNotify && ui::Handle(n.lParam) == c.window()) fromC.push_back(n.wParam);
    EXPECT_EQ(fromC, (std::vector<uintptr_t>{5, 6}));
    // A checked radio does not highlight, and pressing it again changes nothing.
    notes.clear();
    EXPECT_FALSE(a.setHot(true));
    mouse(ui::WM_LBUTTONDOWN, 5, 5);
    mouse(ui::WM_LBUTTONUP, 5, 5);
    EXPECT_TRUE(a.isChecked());
    // The click is still reported for a radio already checked, but no push, release or check code
    // goes with it.
    EXPECT_EQ(codes(skin::kButtonNotify), std::vector<uintptr_t>{skin::kClicked});
}

TEST_F(SkinButtonTest, DisablingTheWindowShowsTheDisabledLook) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Check"));
    ui::enable(b.window(), false);
    EXPECT_TRUE(b.isDisabled());
    EXPECT_EQ(look(b), kFaces[DisUp]);
    EXPECT_FALSE(b.setHot(true));
    EXPECT_FALSE(b.enable(true));  // already so
    // The argument is the disabled state: true was refused above as no change, and false makes the
    // window usable again. ui::enable takes its flag the other way round.
    EXPECT_TRUE(b.enable(false));
    EXPECT_TRUE(ui::isEnabled(b.window()));
    EXPECT_EQ(look(b), kFaces[Up]);
}

TEST_F(SkinButtonTest, ARegionRunsFromTheFirstToTheLastBlackPointOfEachRow) {
    SkinButton b;
    ASSERT_TRUE(b.create(top, 4, &cache, "", "buttons.ini", "Region"));
    const auto region = ui::getWindowRegion(b.window());
    ASSERT_NE(region, nullptr);
    // Black at x 1 and 18 in rows 2 and 3 gives 1 to 19 by 2 to 4, right and bottom exclusive. The
    // white points between the two ends belong to the region as well.
    EXPECT_EQ(region->bounds(), (ui::Rect{1, 2, 19, 4}));
    EXPECT_TRUE(region->contains(10, 2));
    EXPECT_FALSE(region->contains(10, 4));
    // Outside the region the parent shows, and the mouse goes to the parent.
    EXPECT_EQ(pixel(10 + 10, 10 + 3), kFaces[Up]);
    EXPECT_NE(pixel(10 + 10, 10 + 6), kFaces[Up]);
    mouse(ui::WM_MOUSEMOVE, 10 + 10, 10 + 6);
    // Had the move reached the button, its highlight code would be among the notes.
    EXPECT_TRUE(notes.empty());
    // A picture without black makes an empty region; none at all keeps the old one.
    SkinControl c;
    auto white = std::make_shared<g2::Bitmap>(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white->setColourAt(x, y, g2::rgb(255, 255, 255));
    EXPECT_TRUE(c.makeRegionFromBitmap(white, ui::Rect{0, 0, 4, 4}));
    EXPECT_TRUE(c.region()->empty());
    EXPECT_FALSE(c.makeRegionFromBitmap(nullptr, ui::Rect{0, 0, 4, 4}));
    EXPECT_NE(c.region(), nullptr);
}

}  // namespace
