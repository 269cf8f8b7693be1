// The fly-now dialog: the tips and their rotation, the fill bar, the cancel button.
#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "shell/FillBar.h"
#include "shell/FlyNowDialog.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

// Drives the loading dialog through the shell with a tips file and bar layouts written on the
// spot. The dialog's window comes up with load progress and goes when loading ends, while tips can
// be read without it. The fake services hold the tip index, the abort count and the session flag,
// so the tests set the dialog's input and check its effects there.
class FlyNowTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        plat::fs::makeDirs("Menu/Txt");
        // The first line is the number of tips; the tips after it count from 0.
        writeText("Menu/Txt/tips.trx", "5\r\nTip zero\r\nTip one\r\nTip two\r\nTip three\r\nTip four\r\n");
    }
};

TEST_F(FlyNowTest, TipsRotateThroughTheMainSettings) {
    open(8);
    FlyNowDialog& d = shell->flyNowDialog();
    // An index past the end wraps: 7 modulo 5 picks tip 2, and the index stored for next time is
    // 3.
    services.writeTipIndex(7);
    std::string tip;
    ASSERT_TRUE(d.readNextTip(tip));
    EXPECT_EQ(tip, "Tip two");
    EXPECT_EQ(services.readTipIndex(), 3);
    // The stored index wraps too: after tip 4 comes 5, which is written back as 0.
    services.writeTipIndex(4);
    ASSERT_TRUE(d.readNextTip(tip));
    EXPECT_EQ(tip, "Tip four");
    EXPECT_EQ(services.readTipIndex(), 0);
    // A negative index counts as 0.
    services.writeTipIndex(-3);
    ASSERT_TRUE(d.readNextTip(tip));
    EXPECT_EQ(tip, "Tip zero");
}

TEST_F(FlyNowTest, ABadTipsFileGivesNoTipAndKeepsTheIndex) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {{"no count", "many\r\nA\r\n"}, {"zero", "0\r\nA\r\n"}, {"negative", "-2\r\nA\r\n"},
                          {"too few lines", "5\r\nA\r\nB\r\n"}, {"empty", ""}};
    for (const Case& c : cases) {
        const TipPick p = pickTip(c.text.data(), c.text.size(), 3);
        EXPECT_FALSE(p.found) << c.name;
    }
    // The count is read from the first 9 characters only.
    const std::string wide = "         5\r\nA\r\nB\r\nC\r\nD\r\nE\r\n";
    // Nine blanks fill those characters, so the 5 in the tenth place is not seen.
    EXPECT_FALSE(pickTip(wide.data(), wide.size(), 0).found);
    open(8);
    writeText("Menu/Txt/tips.trx", "x\r\n");
    services.writeTipIndex(2);
    std::string tip;
    // With no tip found the index must stay at 2, so a bad file does not lose the place in the
    // rotation.
    EXPECT_FALSE(shell->flyNowDialog().readNextTip(tip));
    EXPECT_EQ(services.readTipIndex(), 2);
}

TEST_F(FlyNowTest, TheDialogShowsTheTipTheBarAndTheCancelButton) {
    open(8);
    shell->onLoadProgress(50);
    FlyNowDialog& d = shell->flyNowDialog();
    ASSERT_TRUE(d.exists());
    EXPECT_EQ(d.tip(), "Tip zero");
    ASSERT_NE(d.picture(), nullptr);
    EXPECT_EQ(d.picture()->width(), 400);
    ASSERT_TRUE(d.hasCancelButton());
    // Cancel abandons the loading.
    ui::send(d.window(), skin::kButtonNotify, skin::kClicked, intptr_t(d.cancelButton().window()));
    EXPECT_EQ(services.aborts, 1);
    shell->onLoadEnded();
    EXPECT_FALSE(d.exists());
    // In a session there is no cancel button.
    services.multiplayer = true;
    // The session flag is set while no dialog is up, so the window made here is built without the
    // button.
    shell->onLoadProgress(1);
    EXPECT_TRUE(d.exists());
    EXPECT_FALSE(d.hasCancelButton());
}

TEST_F(FlyNowTest, TheFillBarClampsSwapsAndNeverDividesByZero) {
    open(8);
    writeText("bars.ini",
              "[Half]\r\nrect=0 0 100 10\r\nlowBound=20\r\nhighBound=120\r\n"
              "[Swapped]\r\nrect=0 0 100 10\r\nlowBound=90\r\nhighBound=10\r\n"
              "[Equal]\r\nrect=0 0 100 10\r\nlowBound=50\r\nhighBound=50\r\n"
              "[Plain]\r\nRECT=0 0 100\r\n");
    clearLayoutCache();
    BitmapCache cache;
    FillBar half, swapped, equal, plain;
    ASSERT_TRUE(half.create(shell->window(), 1, &cache, "", "bars.ini", "Half"));
    half.setValue(70);
    // The fill is the value's share of the range: (70 - 20) / (120 - 20) of 100 is 50.
    EXPECT_EQ(half.fillWidth(100), 50);
    // setValue returns the value it replaces, here 70, and clamps the new one from 150 to 120.
    EXPECT_EQ(half.setValue(150), 70);
    EXPECT_EQ(half.value(), 120);
    EXPECT_EQ(half.fillWidth(100), 100);
    half.setValue(-5);
    EXPECT_EQ(half.fillWidth(100), 0);

    ASSERT_TRUE(swapped.create(shell->window(), 2, &cache, "", "bars.ini", "Swapped"));
    EXPECT_EQ(swapped.style()->lowBound, 10);
    EXPECT_EQ(swapped.style()->highBound, 90);
    // A new bar starts at its low bound, taken after the swap.
    EXPECT_EQ(swapped.value(), 10);

    ASSERT_TRUE(equal.create(shell->window(), 3, &cache, "", "bars.ini", "Equal"));
    equal.setValue(50);
    // The range is 0 here, so the width is given as 0 without a division.
    EXPECT_EQ(equal.fillWidth(100), 0);

    ASSERT_TRUE(plain.create(shell->window(), 4, &cache, "", "bars.ini", "Plain"));
    // Key names ignore case, and the missing fourth number is read as 0.
    EXPECT_EQ(plain.style()->rect, (ui::Rect{0, 0, 100, 0}));
    EXPECT_EQ(plain.style()->highBound, 100);
    FillBar none;
    EXPECT_FALSE(none.create(shell->window(), 5, &cache, "", "bars.ini", "Missing"));
    EXPECT_EQ(none.window(), nullptr);
}

}  // namespace
