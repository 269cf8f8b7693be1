/*
 * Checks the skinned combo box as its owner and its user meet it, and the loading of the style
 * sections behind it. The combo tests create one from combo.ini under the fixture's top window,
 * fill it with items, then select, open, disable or destroy it and look at the notes sent and the
 * colours on screen. The selection and the items belong to the combo and not to its windows, so
 * they are expected to survive windows that come and go. The style test works without a window and
 * reads the parsed fields directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "kernel/CachedProfile.h"
#include "ui/ComboBoxStyle.h"
#include "ui/EditStyle.h"
#include "ui/SkinComboBox.h"

using namespace uitest;

namespace {

const uint32_t kBack = g2::rgb(30, 30, 60), kBackDis = g2::rgb(60, 60, 60), kRow = g2::rgb(0, 90, 0),
               kWhite = g2::rgb(255, 255, 255), kShadow = g2::rgb(20, 20, 20);

// A combo at (10, 100) of the top window: its text area the left 100 x 20, the opening button
// the right 20; the drop list 12 rows of 20 high, 5 units right of the combo.
class SkinComboBoxTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CachedProfile::instance().clear();
        writeBmp("combo.bmp", 240, 20, [](int x, int) { return x < 120 ? kBack : kBackDis; });
        writeBmp("rows.bmp", 100, 20, [](int, int) { return kRow; });
        writeBmp("open.bmp", 20, 20, [](int, int) { return g2::rgb(200, 0, 0); });
        // [Bare] is [Combo] without its list, button, disabled picture and shadow. [Drop] is 240
        // high, room for exactly 12 rows of 20, and its rect is an offset: the 5 moves the list
        // right of the combo.
        writeText("combo.ini",
                  "[Combo]\r\nRECT=10,100,130,120\r\nrectItem=0,0,100,20\r\nbmpBack=combo.bmp,0,0,120,20\r\n"
                  "bmpBackDis=combo.bmp,120,0,240,20\r\nListBox=Drop\r\nButton=Open\r\nShadowText=1\r\n"
                  "[Bare]\r\nrect=10,100,130,120\r\nrectItem=0,0,100,20\r\nbmpBack=combo.bmp,0,0,120,20\r\n"
                  "[Drop]\r\nstyle=drop\r\nrect=5,0,105,240\r\nrectItems=0 0 100 240\r\n"
                  "[Open]\r\nrect=100,0,120,20\r\nbmpUp=open.bmp\r\n"
                  "[Item]\r\nbmpNormal=rows.bmp,0,0,100,20\r\nbmpSelected=rows.bmp,0,0,100,20\r\n"
                  "colorText=255,255,255\r\nmarginL=4\r\n");
        look.load(&cache, "", "combo.ini", "Item");
    }
    // The combo is handed a raw pointer while the fixture's vector keeps the item. Each item is a
    // heap object of its own, so its address holds when the vector grows, and the fixture outlives
    // a combo that is local to a test body.
    void fill(SkinComboBox& combo, int n) {
        for (int i = 0; i < n; ++i) {
            auto item = std::make_unique<SkinItem>();
            item->assign(look);
            item->text = "Flight " + std::to_string(i);
            combo.addItem(item.get());
            items.push_back(std::move(item));
        }
    }
    // Whether the colour shows inside the rectangle of the top window's picture.
    bool shows(uint32_t colour, ui::Rect r) const {
        const g2::BitmapPtr b = g2::composeWindow(top);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (b->colourAt(x, y) == colour) return true;
        return false;
    }
    std::vector<Note> comboNotes() const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.msg == skin::kListNotify || n.msg == skin::kComboCommitNotify) out.push_back(n);
        return out;
    }
    SkinItem look;
    std::vector<std::unique_ptr<SkinItem>> items;
};

TEST_F(SkinComboBoxTest, SetCurSelWhileClosedDrawsTheTextAndTellsTheOwner) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    EXPECT_FALSE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    fill(combo, 12);
    const ui::Rect textArea{10, 100, 110, 120};
    EXPECT_FALSE(shows(kWhite, textArea));
    notes.clear();
    EXPECT_EQ(combo.setCurSel(3), -1);
    EXPECT_FALSE(combo.isOpen());
    const std::vector<Note> got = comboNotes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, skin::kListNotify);
    // The high word carries the index and the low word the code 1, so item 3 gives 3 * 65536 + 1 =
    // 196609. The sender named in lParam is the combo, not the list inside it.
    EXPECT_EQ(got[0].wParam, (3u << 16) + 1);
    EXPECT_EQ(got[0].lParam, intptr_t(combo.window()));
    EXPECT_TRUE(shows(kWhite, textArea));
    EXPECT_TRUE(shows(kShadow, textArea));
    EXPECT_EQ(pixel(10 + 2, 100 + 1), kBack);  // left of the text margin
    // No selection: the background alone again.
    combo.setCurSel(-1);
    EXPECT_FALSE(shows(kWhite, textArea));
}

TEST_F(SkinComboBoxTest, PickingItem5ReportsTheChangeThenTheCommitAndCloses) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    fill(combo, 12);
    mouse(ui::WM_LBUTTONDOWN, 10 + 50, 100 + 10);
    ASSERT_TRUE(combo.isOpen());
    EXPECT_TRUE(ui::isVisible(combo.list().window()));
    notes.clear();
    // The point is packed as y in the high word and x in the low: y is 5 * 20 + 10 = 110, the
    // middle of row 5. The drain afterwards delivers whatever the pick posted.
    ui::send(combo.list().window(), ui::WM_LBUTTONDOWN, 0, intptr_t((uint32_t(5 * 20 + 10) << 16) | 30));
    drain();
    EXPECT_FALSE(combo.isOpen());
    EXPECT_EQ(combo.getCurSel(), 5);
    const std::vector<Note> got = comboNotes();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, skin::kListNotify);
    EXPECT_EQ(got[0].wParam, (5u << 16) + 1);
    EXPECT_EQ(got[1].msg, skin::kComboCommitNotify);
    EXPECT_EQ(got[1].wParam, (5u << 16) + 1);
    // The list opens again, scrolled to the selection.
    mouse(ui::WM_LBUTTONDOWN, 10 + 50, 100 + 10);
    ASSERT_TRUE(combo.isOpen());
    EXPECT_EQ(combo.list().getTopIndex(), 0);  // all 12 rows fit: the top stays
    EXPECT_EQ(combo.list().getCurSel(), 5);
}

TEST_F(SkinComboBoxTest, TheListOpensBelowOrAboveWhereTheScreenEnds) {
    const struct {
        int topWindowY;
        int listY;  // screen
    } cases[] = {
        {0, 120},               // below the combo's bottom
        {500, 500 + 100 - 240},  // 620 + 240 passes 768: above its top
        {408, 408 + 120},        // ends exactly at the screen's bottom: still below
    };
    // Each round makes a fresh combo with the same id; the one before is gone at the end of its
    // scope. Only the top window's y changes, so the combo's top is at c.topWindowY + 100 on
    // screen.
    for (const auto& c : cases) {
        ui::setPos(top, nullptr, 0, c.topWindowY, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        SkinComboBox combo;
        ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
        fill(combo, 2);
        combo.dropDown();
        ASSERT_TRUE(combo.isOpen());
        const ui::Rect r = ui::getWindowRect(combo.list().window());
        EXPECT_EQ(r.top, c.listY) << c.topWindowY;
        EXPECT_EQ(r.left, 10 + 5) << c.topWindowY;
        // Two items do not shrink the list: the height is the style's 240, which the choice of
        // side relies on.
        EXPECT_EQ(r.height(), 240) << c.topWindowY;
    }
}

TEST_F(SkinComboBoxTest, TheButtonOpensTheListOnlyWhenPushed) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    ASSERT_NE(combo.button().window(), nullptr);
    EXPECT_EQ(ui::getId(combo.button().window()), SkinComboBox::kButtonId);
    // This is a genuine note from the combo's own button, differing only in its code, so the list
    // stays shut because of kClicked and not because of an unknown sender.
    ui::send(combo.window(), skin::kButtonNotify, skin::kClicked, intptr_t(combo.button().window()));
    EXPECT_FALSE(combo.isOpen());
    // A press on the button itself: it tells the combo 1325 code 4.
    mouse(ui::WM_LBUTTONDOWN, 10 + 110, 100 + 10);
    EXPECT_TRUE(combo.isOpen());
    // Opening twice keeps the one list.
    const ui::Handle list = combo.list().window();
    combo.dropDown();
    EXPECT_EQ(combo.list().window(), list);
}

TEST_F(SkinComboBoxTest, DisablingClosesTheListAndDisablesTheButton) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    fill(combo, 3);
    combo.dropDown();
    ASSERT_TRUE(combo.isOpen());
    ui::enable(combo.window(), false);
    EXPECT_FALSE(combo.isOpen());
    EXPECT_TRUE(combo.button().isDisabled());
    EXPECT_EQ(pixel(10 + 2, 100 + 1), kBackDis);
    mouse(ui::WM_LBUTTONDOWN, 10 + 50, 100 + 10);
    EXPECT_FALSE(combo.isOpen());
    ui::enable(combo.window(), true);
    EXPECT_FALSE(combo.button().isDisabled());
    EXPECT_EQ(pixel(10 + 2, 100 + 1), kBack);
}

TEST_F(SkinComboBoxTest, WithoutAListStyleNothingOpens) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Bare"));
    fill(combo, 3);
    mouse(ui::WM_LBUTTONDOWN, 10 + 50, 100 + 10);
    EXPECT_FALSE(combo.isOpen());
    EXPECT_EQ(combo.button().window(), nullptr);
}

TEST_F(SkinComboBoxTest, ItemsLiveWithoutWindowsAndAcrossARecreate) {
    SkinComboBox combo;
    fill(combo, 4);
    EXPECT_EQ(combo.getCount(), 4);
    EXPECT_EQ(combo.setCurSel(2), -1);
    EXPECT_TRUE(comboNotes().empty());  // no window, no owner yet
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    EXPECT_EQ(combo.getCurSel(), 2);
    EXPECT_TRUE(shows(kWhite, ui::Rect{10, 100, 110, 120}));
    combo.destroy();
    // Destroying drops the style, yet the items and the selection stay with the combo, which is
    // why the create that follows needs no new fill.
    EXPECT_EQ(combo.style(), nullptr);
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    EXPECT_TRUE(combo.deleteItem(0));
    // The index is kept, not the item: with Flight 0 gone, index 2 now means Flight 3 where it
    // meant Flight 2.
    EXPECT_EQ(combo.getCurSel(), 2);  // the list keeps the index
    combo.resetContent();
    EXPECT_EQ(combo.getCount(), 0);
    EXPECT_EQ(combo.getCurSel(), -1);
}

TEST(ComboEditStyleLoad, KeysPartsAndFlags) {
    // This test has no fixture, so it selects the test profile and empties the profile cache
    // itself before writing its files.
    plat::profile::set(plat::profile::Profile::Test);
    CachedProfile::instance().clear();
    writeBmp("edit.bmp", 64, 64, [](int x, int) { return x < 32 ? g2::rgb(1, 2, 3) : g2::rgb(4, 5, 6); });
    writeText("styles.ini",
              "[Q]\r\nrect=5,6\r\nrectitem=1,2,3,4\r\nlistbox=L\r\nEDIT=Notes\r\nShadowText=0\r\n"
              "[L]\r\nstyle=drop\r\nrect=0 0 50 60\r\n"
              "[Notes]\r\nrect=0 0 200 80\r\nrectEdit=4,8,180,72\r\ncolorText=10,20,30\r\nMultiline=1\r\n"
              "readonly=0\r\nShadowText=0\r\nScrollBack=1\r\nbmpBack=edit.bmp,0,0,32,64\r\n"
              "bmpEditHighlightBack=edit.bmp,32,0,64,64\r\nScrollBar=Bar\r\nbogus=1\r\n"
              "[Bar]\r\nlength=64\r\nstyle=right\r\n");
    BitmapCache cache;
    ComboBoxStyle combo;
    // Filled in beforehand to show that a short rect overwrites just the numbers it gives: 5,6
    // replaces left and top, while right and bottom keep their 9. Sections also mix commas with
    // spaces and vary the case of keys.
    combo.rect = {1, 1, 9, 9};
    combo.load(&cache, "", "styles.ini", "Q");
    EXPECT_EQ(combo.rect, (ui::Rect{5, 6, 9, 9}));  // only the two given
    EXPECT_EQ(combo.rectItem, (ui::Rect{1, 2, 3, 4}));
    ASSERT_NE(combo.listStyle, nullptr);
    EXPECT_TRUE(combo.listStyle->dropDown);
    EXPECT_EQ(combo.buttonStyle, nullptr);
    ASSERT_NE(combo.editStyle, nullptr);
    EXPECT_FALSE(combo.shadowText);

    const EditStyle& e = *combo.editStyle;
    EXPECT_EQ(e.rectEdit, (ui::Rect{4, 8, 180, 72}));
    EXPECT_EQ(e.colorText, g2::rgb(10, 20, 30));
    EXPECT_TRUE(e.multiline);
    EXPECT_FALSE(e.readOnly);
    EXPECT_FALSE(e.shadowText);
    EXPECT_TRUE(e.scrollBack);
    // The picture is a cut-out with its own origin: its point 0,0 is x 32 of edit.bmp, the first
    // column of the second colour.
    EXPECT_EQ(e.bmpEditHighlightBack.colourAt(0, 0), g2::rgb(4, 5, 6));
    ASSERT_NE(e.scrollBar, nullptr);
    EXPECT_EQ(e.scrollBar->length, 64);

    // A section that does not exist leaves the defaults. Shadow text is on by default, so the
    // false values above can only come from the ShadowText=0 lines.
    EditStyle plain;
    plain.load(&cache, "", "styles.ini", "Missing");
    EXPECT_TRUE(plain.shadowText);
    EXPECT_EQ(plain.scrollBar, nullptr);
    EditStyle copy;
    copy.load(&cache, "", "styles.ini", "Notes");
    copy.clear();
    EXPECT_FALSE(copy.bmpBack);
    EXPECT_EQ(copy.scrollBar, nullptr);
}

}  // namespace

namespace {

TEST_F(SkinComboBoxTest, DestroyingTheParentWhileOpenLeavesAComboThatCanBeMadeAgain) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    fill(combo, 3);
    combo.dropDown();
    ASSERT_TRUE(combo.isOpen());
    // The parent goes first here, without a call to the combo, so the combo has to learn from its
    // windows' end that its handles are no longer valid.
    ui::destroyWindow(top);
    drain();
    EXPECT_EQ(combo.window(), nullptr);
    EXPECT_FALSE(combo.isOpen());
    EXPECT_EQ(combo.button().window(), nullptr);
    // Run a second time by hand to get a new top window. The three items were added before the old
    // one went and are still counted.
    SetUp();
    ASSERT_TRUE(combo.create(top, 7, &cache, "", "combo.ini", "Combo"));
    EXPECT_EQ(combo.getCount(), 3);
}

}  // namespace
