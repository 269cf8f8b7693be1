// The reference screen: reading "refrec.ini", the strips by navigation command, categories by
// tab (a fourth tab shows the third category), entries shown once, and the zoom popups.
#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "shell/ReferenceRecord.h"
#include "shell/ScreenReference.h"
#include "ui/SkinNotify.h"

using namespace shelltest;

namespace {

class ReferenceServices : public FakeServices {
public:
    std::string resourcePrefix() override { return "Resource/"; }
};

class ReferenceTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setShellServices(&refServices);
        ASSERT_TRUE(plat::fs::writeFileAtomic("Menu/DAT/refrec.ini",
                                              "[Friend_Air_Fighter]\r\nTotal=2\r\n"
                                              "Item1=Hornet,Ref/hornet.rtf,Ref/hornet.3ds,Ref/hornet.bmp,Ref/hornetL.bmp\r\n"
                                              "Item2=Falcon\tRef/falcon.rtf\r\n"
                                              "[Enemy_Air_Fighter]\r\nTotal=1\r\nItem1=Fulcrum,Ref/fulcrum.rtf,,Ref/m29.3ds\r\n"
                                              "[Enemy_Weapon_Misc]\r\nTotal=1\r\nItem1=Rocket pod\r\n"
                                              "[Enemy_Weapon_AG]\r\nTotal=-4\r\n"));
        plat::fs::makeDirs("Resource/Ref");
        writeBmp("Resource/Ref/hornet.bmp", 40, 30, 0x00305070);
        writeBmp("Resource/Ref/hornetL.bmp", 80, 60, 0x00305070);
        ShellWnd::referenceCommand() = 0;
    }
    ScreenReference& screen() { return *static_cast<ScreenReference*>(shell->currentScreen()); }
    ReferenceServices refServices;
};

TEST(ReferenceRecordTest, FieldsSplitOnCommasTabsAndLineEnds) {
    const struct {
        const char* value;
        ReferenceRecord want;
    } cases[] = {
        {"A,t.rtf,m.3ds,p.bmp,l.bmp", {"A", "R\\t.rtf", "R\\m.3ds", "R\\p.bmp", "R\\l.bmp"}},
        {"A,,m.3ds", {"A", "R\\m.3ds", "", "", ""}},  // an empty field shifts the later ones
        {"A\tt.rtf\r\nm.3ds", {"A", "R\\t.rtf", "R\\m.3ds", "", ""}},
        {"", {"", "", "", "", ""}},
        {"A,1,2,3,4,5,6", {"A", "R\\1", "R\\2", "R\\3", "R\\4"}},
    };
    for (const auto& c : cases) {
        const ReferenceRecord r = ReferenceRecord::parse(c.value, "R\\");
        EXPECT_EQ(r.name, c.want.name) << c.value;
        EXPECT_EQ(r.textFile, c.want.textFile) << c.value;
        EXPECT_EQ(r.modelFile, c.want.modelFile) << c.value;
        EXPECT_EQ(r.pictureFile, c.want.pictureFile) << c.value;
        EXPECT_EQ(r.largePicture, c.want.largePicture) << c.value;
    }
}

TEST(ReferenceRecordTest, TotalsAreBounded) {
    std::string text = "[Friend_Air_Helo]\r\nTotal=99999999\r\nItem1=Apache\r\n[Enemy_Air_Helo]\r\nTotal=abc\r\n";
    ASSERT_TRUE(plat::fs::writeFileAtomic("refrec_big.ini", text));
    const auto all = ReferenceRecord::loadAll("refrec_big.ini", "");
    EXPECT_EQ(all[1].size(), size_t(ReferenceRecord::kMaxEntries));
    EXPECT_EQ(all[1][0].name, "Apache");
    EXPECT_TRUE(all[10].empty());
    EXPECT_TRUE(ReferenceRecord::loadAll("no_such_refrec.ini", "")[0].empty());
}

TEST_F(ReferenceTest, TabsChooseCategoriesAndTheFirstEntryShows) {
    open(0);
    go(18);
    ScreenReference& s = screen();
    // Entered without a reference command: every strip, no category.
    EXPECT_EQ(s.currentCategory(), 18);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ui::isVisible(s.strip(i).window())) << i;
    EXPECT_EQ(s.recordsList().getCount(), 0);
    EXPECT_NE(s.zoomCursor(), nullptr);

    s.strip(0).setCurTab(0, true);
    drain();
    EXPECT_EQ(s.currentCategory(), 0);
    ASSERT_EQ(s.recordsList().getCount(), 2);
    EXPECT_EQ(s.currentRecord(), 0);
    EXPECT_EQ(s.modelView().model(), "Resource/Ref/hornet.3ds");
    EXPECT_EQ(s.pictureShown(), "Resource/Ref/hornet.bmp");
    EXPECT_EQ(s.loads(), 1);
    // The shown row chosen again loads nothing; the other row loads its entry.
    s.recordsList().setCurSel(0);
    drain();
    EXPECT_EQ(s.loads(), 1);
    s.recordsList().setCurSel(1);
    drain();
    EXPECT_EQ(s.loads(), 2);
    EXPECT_EQ(s.modelView().model(), "");

    // The enemy weapons' fourth tab shows the strip's third category.
    s.strip(5).setCurTab(3, true);
    drain();
    EXPECT_EQ(s.currentCategory(), 17);
    ASSERT_EQ(s.recordsList().getCount(), 1);
    EXPECT_EQ(s.recordsList().getItem(0)->text, "Rocket pod");
    // A negative total is an empty category; the views keep the previous entry.
    s.strip(5).setCurTab(1, true);
    drain();
    EXPECT_EQ(s.currentCategory(), 16);
    EXPECT_EQ(s.recordsList().getCount(), 0);
    EXPECT_EQ(s.loads(), 3);
}

TEST_F(ReferenceTest, ACommandShowsOnlyItsStrip) {
    open(0);
    ui::send(shell->window(), ShellWnd::kNavigateMessage, 1, 29);
    drain();
    ASSERT_EQ(shell->getCurrentScreenId(), 18);
    ScreenReference& s = screen();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ui::isVisible(s.strip(i).window()), i == 3) << i;
    EXPECT_EQ(s.currentCategory(), 9);
    ASSERT_EQ(s.recordsList().getCount(), 1);
    // Model path: the resource folder followed directly by the third field.
    EXPECT_EQ(s.modelView().model(), "Resource/Ref/m29.3ds");
    // Another reference command on the same screen activates it again.
    ui::send(shell->window(), ShellWnd::kNavigateMessage, 1, 32);
    drain();
    EXPECT_EQ(&screen(), &s);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ui::isVisible(s.strip(i).window()), i == 0) << i;
    EXPECT_EQ(s.currentCategory(), 0);
}

TEST_F(ReferenceTest, TheZoomPopupsOpenOnceForAShownEntry) {
    open(0);
    go(18);
    ScreenReference& s = screen();
    s.onPictureClick();
    EXPECT_FALSE(s.pictureZoomOpen());  // no entry shown
    s.strip(0).setCurTab(0, true);
    drain();
    s.onPictureClick();
    ASSERT_TRUE(s.pictureZoomOpen());
    s.onModelClick();
    EXPECT_TRUE(s.modelZoomOpen());
    EXPECT_EQ(s.modelZoom().modelFile(), s.modelView().model());
    s.onModelClick();  // already open: nothing
    EXPECT_TRUE(s.modelZoomOpen());
}

}  // namespace
