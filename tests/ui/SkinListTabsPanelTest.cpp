/*
 * Creates list boxes, property tabs, panels and pictures on the fixture's top window and checks
 * what they draw, which notifications they send and which sounds they ask for. The fixtures write
 * small bitmaps with one colour per state and the ini sections that slice them, so a pixel's
 * colour names the state that was drawn. Tests then act through messages or the mouse and read the
 * parent's notes, whose wParam holds an index in the high word and a code in the low. The
 * remaining tests cover file checks, file names and the progress bar inside a list item.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "platform/fs.h"
#include "ui/PanelWnd.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"
#include "ui/SkinStatic.h"

using namespace uitest;

namespace {

const uint32_t kBack = g2::rgb(30, 30, 60), kBackDis = g2::rgb(60, 60, 60), kNormal = g2::rgb(0, 90, 0),
               kHot = g2::rgb(0, 160, 0), kSelected = g2::rgb(0, 250, 0), kDisabled = g2::rgb(120, 120, 120);

class SkinListBoxTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The left half is the enabled background and the right half the disabled one; the ini
        // cuts them apart at x = 100.
        writeBmp("list.bmp", 200, 120, [](int x, int) { return x < 100 ? kBack : kBackDis; });
        writeBmp("rows.bmp", 400, 20, [](int x, int) {
            const uint32_t c[] = {kNormal, kHot, kSelected, kDisabled};
            return c[x / 100];
        });
        writeBmp("bar.bmp", 40, 16, [](int x, int) { return x < 16 ? g2::rgb(50, 50, 50) : g2::rgb(0, 0, 200); });
        // The item area runs from y = 10 to 110 and a row picture is 20 high, so five rows fit
        // exactly. Most numbers in the tests below follow from that.
        writeText("lists.ini",
                  "[List]\r\nrect=0 0 120 120\r\nrectItems=0 10 100 110\r\nbmpBack=list.bmp,0,0,100,120\r\n"
                  "bmpBackDis=list.bmp,100,0,200,120\r\nwavDown=3\r\nScrollBar=Bar\r\n"
                  "[Drop]\r\nrect=0 0 120 120\r\nrectItems=0 10 100 110\r\nstyle=drop\r\n"
                  "[Bar]\r\nlength=120\r\nstyle=left\r\npoint=100,0\r\nbmpBack=bar.bmp,0,0,16,16\r\n"
                  "bmpSliderLeft=bar.bmp,16,0,24,8\r\nbmpSliderRight=bar.bmp,24,0,32,8\r\n"
                  "bmpSliderCenter=bar.bmp,32,0,40,4\r\nLeftTopButton=Arrow\r\nRightBottomButton=Arrow\r\n"
                  "[Arrow]\r\nrect=0,0,16,16\r\nbmpUp=bar.bmp,0,0,16,16\r\n"
                  "[Item]\r\nbmpNormal=rows.bmp,0,0,100,20\r\nbmpHighlighted=rows.bmp,100,0,200,20\r\n"
                  "bmpSelected=rows.bmp,200,0,300,20\r\nbmpDisabled=rows.bmp,300,0,400,20\r\n"
                  "colorText=255,255,255\r\nmarginL=4\r\n");
        look.load(&cache, "", "lists.ini", "Item");
    }
    // The list is given a bare pointer and the fixture keeps the ownership. A test's list is a
    // local and goes before the fixture's items do. Each item is held by its own pointer, so
    // growth of the vector does not move it.
    void fill(SkinListBox& list, int n) {
        for (int i = 0; i < n; ++i) {
            auto item = std::make_unique<SkinItem>();
            item->assign(look);
            item->text = "Mission " + std::to_string(i);
            list.addItem(item.get());
            items.push_back(std::move(item));
        }
    }
    std::vector<uintptr_t> listNotes() const { return codes(skin::kListNotify); }
    SkinItem look;
    std::vector<std::unique_ptr<SkinItem>> items;
};

TEST_F(SkinListBoxTest, RowsPagesAndTheScrollBarsPage) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "List"));
    fill(list, 12);
    EXPECT_TRUE(ui::isVisible(list.scrollBar().window()));
    // Rows 0..4 show: row 4's bottom touches the area's bottom.
    EXPECT_EQ(pixel(50, 10 + 4 * 20 + 10), kNormal);
    // A page moves by four and not by the five rows shown, so the last row of the old page becomes
    // the first of the new one.
    EXPECT_EQ(ui::send(list.window(), skin::kScrollNotify, skin::kPageForward, 0), 4);
    EXPECT_EQ(list.getTopIndex(), 4);
    EXPECT_EQ(list.scrollBar().page(), 5);
    EXPECT_EQ(ui::send(list.window(), skin::kScrollNotify, skin::kPageBack, 0), 0);
    // The last possible top is 7; a proposal past it is held there.
    EXPECT_EQ(ui::send(list.window(), skin::kScrollNotify, uintptr_t(11) << 16, 0), 7);
    list.setTopIndex(0);
    notes.clear();
    EXPECT_EQ(list.setCurSel(9), -1);
    // The list scrolls just far enough to show item 9 as its last row: 9 - 4 = 5.
    EXPECT_EQ(list.getTopIndex(), 5);
    // One note, with item 9 in the high word and 1, the code for a changed selection, in the low.
    EXPECT_EQ(listNotes(), std::vector<uintptr_t>{(9u << 16) + 1});
    EXPECT_EQ(pixel(50, 10 + 4 * 20 + 5), kSelected);  // item 9, the last row shown
}

TEST_F(SkinListBoxTest, TheBarShowsOnlyWhenTheItemsDoNotFit) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "List"));
    // Five rows of 20 fill the area of 100 to the pixel and still need no bar; the sixth is the
    // first that does not fit.
    fill(list, 5);
    EXPECT_FALSE(ui::isVisible(list.scrollBar().window()));
    fill(list, 1);
    EXPECT_TRUE(ui::isVisible(list.scrollBar().window()));
}

TEST_F(SkinListBoxTest, DeletingTheSelectedLastItemLeavesNoSelection) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "List"));
    fill(list, 3);
    list.setCurSel(2);
    notes.clear();
    EXPECT_TRUE(list.deleteItem(2));
    EXPECT_EQ(list.getCurSel(), -1);
    // The missing selection, -1, is cut to 16 bits and travels as 0xFFFF in the high word.
    EXPECT_EQ(listNotes(), std::vector<uintptr_t>{(0xFFFFu << 16) + 1});
    // Two items are left, so 7 lies past the end; it is refused, as the index -1 is below.
    EXPECT_FALSE(list.deleteItem(7));
    EXPECT_EQ(list.getItem(-1), nullptr);
}

TEST_F(SkinListBoxTest, ADoubleClickSelectsFirstAndThenReportsItsItem) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "List"));
    fill(list, 3);
    // y = 35 lies in the second row, 30 to 50, which is item 1.
    mouse(ui::WM_LBUTTONDOWN, 20, 10 + 25);
    mouse(ui::WM_LBUTTONUP, 20, 10 + 25);
    // This press follows the first at the same place with no time between, so it arrives as a
    // double click.
    mouse(ui::WM_LBUTTONDOWN, 20, 10 + 25);
    std::vector<uintptr_t> picks;
    for (uintptr_t c : listNotes())
        if ((c & 0xFFFF) != skin::kHotChanged) picks.push_back(c);
    EXPECT_EQ(picks, (std::vector<uintptr_t>{(1u << 16) + 1, (1u << 16) + 3}));
    // wavDown once: the second press changes no selection (the hot changes play wavHili, -1).
    EXPECT_EQ(std::count(feedback.sounds.begin(), feedback.sounds.end(), 3), 1);
}

TEST_F(SkinListBoxTest, ADisabledListDrawsItsDisabledLooks) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "List"));
    fill(list, 3);
    list.setCurSel(0);
    ui::enable(list.window(), false);
    // The list is painted here on purpose, so that the pixels show the disabled state.
    list.paint();
    // y = 5 lies above the item area, where the background is not covered by rows.
    EXPECT_EQ(pixel(50, 5), kBackDis);
    // A selected row keeps its selected picture in a disabled list; the other rows change to the
    // disabled one. x = 90 is read to stay clear of the text.
    EXPECT_EQ(pixel(90, 10 + 5), kSelected);
    EXPECT_EQ(pixel(90, 10 + 25), kDisabled);
    // The texts in the disabled colour, their shadow below and right.
    bool greyText = false;
    const g2::BitmapPtr b = g2::composeWindow(top);
    for (int y = 30; y < 50; ++y)
        for (int x = 4; x < 60; ++x)
            if (b->colourAt(x, y) == g2::rgb(192, 192, 192)) greyText = true;
    EXPECT_TRUE(greyText);
}

TEST_F(SkinListBoxTest, ADropDownListClosesSilentlyWhenAnotherWindowIsActivated) {
    SkinListBox list;
    ASSERT_TRUE(list.create(top, 5, &cache, "", "lists.ini", "Drop"));
    ui::show(list.window(), ui::SW_SHOW);
    ui::setActiveWindow(list.window());
    notes.clear();
    ui::setActiveWindow(top);
    // The closing may be left to a queued message, so the queue is emptied before the window is
    // looked for.
    drain();
    EXPECT_EQ(list.window(), nullptr);
    EXPECT_TRUE(notes.empty());
}

TEST_F(SkinListBoxTest, AProgressItemsBarTurnsGreenAt20AndScalesWithThePercent) {
    writeBmp("progress.bmp", 100, 20, [](int x, int) {
        return x < 50 ? g2::rgb(255, 0, 0) : g2::rgb(0, 255, 0);
    });
    writeText("progress.ini",
              "[P]\r\nbmpNormal=rows.bmp,0,0,100,20\r\nbmpPercentRed=progress.bmp,0,0,50,20\r\n"
              "bmpPercentGreen=progress.bmp,50,0,100,20\r\nrectPercent=0 0 40 10\r\nrectCount=60 0 100 20\r\n");
    ProgressItem p;
    p.load(&cache, "", "progress.ini", "P");
    // The bar is 40 wide at 100 percent and fractions are cut: 19 gives 40 * 19 / 100 = 7.6, so 7,
    // while 20 gives 8. The pair 19 and 20 also brackets the change of colour.
    const struct {
        int percent;
        uint32_t colour;
        int width;
    } cases[] = {{19, g2::rgb(255, 0, 0), 7}, {20, g2::rgb(0, 255, 0), 8}, {50, g2::rgb(0, 255, 0), 20}};
    for (const auto& c : cases) {
        auto dc = g2::createMemoryDC(100, 20);
        p.percent = c.percent;
        p.draw(*dc, 0, 0, nullptr);
        const g2::Bitmap& b = *dc->bitmap();
        // The last filled column and the one after it are both read, so a bar one pixel too long
        // or too short fails. The count's rectangle starts at x = 60, away from both.
        EXPECT_EQ(b.colourAt(c.width - 1, 5), c.colour) << c.percent;
        EXPECT_EQ(b.colourAt(c.width, 5), kNormal) << c.percent;
    }
}

class SkinPropertyTabTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Three pictures of the strip; masks: tab 1 the left third, tab 3 the right third.
        writeBmp("tabs.bmp", 90, 60, [](int x, int y) { return g2::rgb(80 * (y / 20), x, 0); });
        // Black marks where a tab can be hit. The upper 20 rows are the mask of tab 1 and the
        // lower 20 that of tab 3, so both are measured from their own top.
        writeBmp("masks.bmp", 90, 40, [](int x, int y) {
            return (y < 20 && x < 30) || (y >= 20 && x >= 60) ? 0u : g2::rgb(255, 255, 255);
        });
        writeText("tabs.ini",
                  "[Tabs]\r\nrect=0 0 90 20\r\nwavDown=8\r\nTotal=3\r\n"
                  "bmpImage1=tabs.bmp,0,0,90,20\r\nbmpImage2=tabs.bmp,0,20,90,40\r\nbmpImage3=tabs.bmp,0,40,90,60\r\n"
                  "bmpMask1=masks.bmp,0,0,90,20\r\nbmpMask3=masks.bmp,0,20,90,40\r\n"
                  "TipText1=Graphics\r\nTipText3=Sound\r\n"
                  "[Many]\r\nTotal=257\r\n");
    }
};

TEST_F(SkinPropertyTabTest, MasksPickTabsAndRepeatClicksNotifyAgain) {
    SkinPropertyTab tabs;
    ASSERT_TRUE(tabs.create(top, 9, &cache, "", "tabs.ini", "Tabs"));
    EXPECT_EQ(tabs.hitTest(45, 5), -1);  // the middle tab has no mask
    mouse(ui::WM_LBUTTONDOWN, 75, 5);
    EXPECT_EQ(tabs.getCurTab(), 2);
    // The whole strip is redrawn from the third picture: red is 80 * 2 = 160 and green is the
    // column, 10.
    EXPECT_EQ(pixel(10, 5), g2::rgb(160, 10, 0));
    mouse(ui::WM_LBUTTONDOWN, 75, 5);
    // A second click on the current tab sends the note again, with index 2 in the high word, but
    // plays no second sound.
    EXPECT_EQ(codes(skin::kTabNotify), (std::vector<uintptr_t>{2u << 16, 2u << 16}));
    EXPECT_EQ(feedback.sounds, std::vector<int>{8});
    // The tooltip names the tab under the mouse, and none off the tabs.
    mouse(ui::WM_MOUSEMOVE, 10, 5);
    EXPECT_EQ(tabs.toolTip().text().value_or(""), "Graphics");
    mouse(ui::WM_MOUSEMOVE, 70, 5);
    EXPECT_EQ(tabs.toolTip().text().value_or(""), "Sound");
    mouse(ui::WM_MOUSEMOVE, 45, 5);
    EXPECT_FALSE(tabs.toolTip().text());
    // A tab outside the strip is refused and sends nothing.
    notes.clear();
    // Valid indexes are 0 to 2 here. Both refusals leave the current tab alone, even though a
    // notification was asked for.
    EXPECT_FALSE(tabs.setCurTab(5, true));
    EXPECT_FALSE(tabs.setCurTab(-1, true));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(tabs.getCurTab(), 2);
    // More than 256 tabs are refused.
    PropertyTabStyle many;
    many.load(&cache, "", "tabs.ini", "Many");
    // A total over the limit gives no tabs at all; it is not cut down to 256.
    EXPECT_EQ(many.total, 0);
}

class PanelAndStaticTest : public UiFixture {};

TEST_F(PanelAndStaticTest, AnEmptyPanelShowsItsNameAndFilesAreTold) {
    writeText("panels.ini", "[MedalsWnd]\r\n");
    struct Medals : PanelWnd {
        // Set in the constructor, because create has to find the name already there.
        Medals() { _name = "MedalsWnd"; }
    } panel;
    ASSERT_TRUE(panel.create(top, {10, 10, 210, 60}, "panels.ini"));
    // A second create is refused while the panel still has its window, so the first window is not
    // lost.
    EXPECT_FALSE(panel.create(top, {10, 10, 210, 60}, "panels.ini"));
    EXPECT_FALSE(panel.background());
    EXPECT_FALSE(ui::isVisible(panel.window()));
    // The panel is created hidden and must be shown before anything of it can be composed.
    ui::show(panel.window(), ui::SW_SHOW);
    ui::updateNow(panel.window(), false);
    int inked = 0;
    const g2::BitmapPtr b = g2::composeWindow(top);
    // The panel spans y = 10 to 60, so row 35 is its middle and crosses the letters of the name.
    // White pixels are counted and not compared by place, as glyph shapes may differ.
    for (int x = 10; x < 210; ++x)
        if (b->colourAt(x, 35) == g2::rgb(255, 255, 255)) ++inked;
    EXPECT_GT(inked, 10);
    EXPECT_TRUE(panel.destroy());
    EXPECT_FALSE(panel.destroy());

    plat::fs::makeDir("folder");
    EXPECT_TRUE(isRegularFile("panels.ini"));
    // A folder exists but is no regular file, so this is more than a test for existence.
    EXPECT_FALSE(isRegularFile("folder"));
    EXPECT_FALSE(isRegularFile("missing.ini"));
}

TEST_F(PanelAndStaticTest, FileNamesRefuseWhatAPathWouldRead) {
    // An empty name passes, so a caller that needs one must test for that itself. A single dot
    // inside a name is fine, as in v1.2, but names of dots alone and two dots in a row are
    // refused, and so are separators, colons, control characters and spaces at either end.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"Maverick 2", true}, {"", true},      {"a+b", false},  {"a\\b", false}, {"a/b", false},
                 {"..", false},        {".", false},    {"...", false},  {"a..b", false}, {"c:x", false},
                 {"tab\there", false}, {" lead", false}, {"trail ", false}, {"v1.2", true}, {"50%", false}};
    for (const auto& c : cases) EXPECT_EQ(isFileNameValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST_F(PanelAndStaticTest, APictureIsDraggedAnywhereAndClosingItClosesItsOwner) {
    writeBmp("pic.bmp", 30, 20, [](int, int) { return g2::rgb(0, 0, 255); });
    writeText("static.ini", "[Pic]\r\nrect=100 100 130 120\r\nbmpBack=pic.bmp\r\n");
    int closes = 0;
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = {0, 0, 400, 300};
    p.parent = top;
    p.proc = [&](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        // The comparison adds 1 for a close and 0 for anything else. No message goes on to a
        // default procedure, so the owner survives the close it is sent.
        closes += msg == ui::WM_CLOSE;
        return 0;
    };
    ui::Handle owner = ui::createWindow(p);
    SkinStatic pic;
    ASSERT_TRUE(pic.create(owner, 0, &cache, "", "static.ini", "Pic"));
    EXPECT_EQ(pixel(110, 110), g2::rgb(0, 0, 255));
    // A press anywhere on the picture starts the drag, and the window moves by the mouse's 40 to
    // the right, from 100 to 140.
    mouse(ui::WM_LBUTTONDOWN, 105, 105);
    mouse(ui::WM_MOUSEMOVE, 145, 105);
    mouse(ui::WM_LBUTTONUP, 145, 105);
    EXPECT_EQ(ui::getWindowRect(pic.window()), (ui::Rect{140, 100, 170, 120}));
    EXPECT_EQ(pixel(150, 110), g2::rgb(0, 0, 255));
    ui::send(pic.window(), ui::WM_CLOSE, 0, 0);  // Alt+F4 on the picture
    // The picture passes the close on to its owner and keeps its own window, since what happens
    // next is the owner's decision.
    EXPECT_EQ(closes, 1);
    EXPECT_NE(pic.window(), nullptr);
    ui::destroyWindow(owner);
    EXPECT_EQ(pic.window(), nullptr);  // it went with its owner
}

}  // namespace
