// The demo layout's combo and edit sections as uigen writes them, read back through the
// toolkit's styles: the combo opens its 12-item list (upwards near the screen's bottom) and
// picks; two golden pictures (closed with a choice, open upwards).
// VEXA_UPDATE_GOLDENS=1 writes the goldens afresh (then look at them).
#include <gtest/gtest.h>
#include "tests/support/GoldenPicture.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"
#include "platform/time.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "ui/EditStyle.h"
#include "ui/SkinComboBox.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Relative to the working directory; uigen writes the layout there before the styles are read.
const std::string kRoot = "Resource/Menu", kIni = "Resource/Menu/Dat/Toolkit.ini";

class UiComboLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        // With the virtual clock, timing does not depend on how fast the machine runs. It is a
        // process-wide switch, so TearDown turns it off again.
        plat::time::useVirtualClock(true);
        ui::forgetCursorPos();
        // A nonzero exit of uigen ends the setup here, since the steps below read the file it
        // generates.
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Toolkit.ui Resource/Menu >/dev/null"), 0);
        // Must come after uigen has run, or sections cached from an earlier test could be used.
        CachedProfile::instance().clear();
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        // The window's top is at screen row 300, hence the 300 added to expected screen positions
        // in the tests.
        p.rect = {0, 300, 800, 900};
        p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
            if (msg == 1327 || msg == 1328) notes.push_back({msg, wp});
            return 0;
        };
        top = ui::createWindow(p);
        ASSERT_NE(top, nullptr);
        look.load(&cache, kRoot, kIni, "QmeComboListItem");
        // The item count comes from the layout too; without the key it would be 0 and the list
        // would stay empty.
        for (int i = 0; i < skin::readInt(kIni, "QmeComboListItem", "items", 0); ++i) {
            // Combos are given raw pointers. Separate heap objects keep their addresses while the
            // vector grows, and the fixture owns them beyond the life of a test's local combo.
            auto it = std::make_unique<SkinItem>();
            it->assign(look);
            it->text = "Flight " + std::to_string(i + 1);
            items.push_back(std::move(it));
        }
    }
    void TearDown() override {
        ui::destroyWindow(top);
        // Handles messages left in the queue, so that none reaches the next test.
        drain();
        plat::time::useVirtualClock(false);
    }
    static void drain() {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
    }
    void compare(const std::string& name) {
        expectGoldenPicture(g2::composeWindow(top), VEXA_TEST_DATA "/ui/golden", name);
    }
    struct Note {
        uint32_t msg;
        uintptr_t wParam;
    };
    ui::Handle top = nullptr;
    BitmapCache cache;
    SkinItem look;
    std::vector<std::unique_ptr<SkinItem>> items;
    std::vector<Note> notes;
};

TEST_F(UiComboLayoutTest, TheEditLayoutsReadBackAsTheirStyles) {
    EditStyle notes;
    notes.load(&cache, kRoot, kIni, "NotesEdit");
    EXPECT_TRUE(notes.multiline);
    EXPECT_EQ(notes.rectEdit.height(), 64);
    ASSERT_NE(notes.scrollBar, nullptr);
    EXPECT_EQ(notes.scrollBar->length, notes.rect.height());
    // Asserted, not just expected, because the size checks below need a loaded picture.
    ASSERT_TRUE(notes.bmpEditHighlightBack);
    EXPECT_EQ(notes.bmpEditHighlightBack.width(), notes.rectEdit.width());
    EXPECT_EQ(notes.bmpEditHighlightBack.height(), notes.rectEdit.height());
    EditStyle name;
    name.load(&cache, kRoot, kIni, "NameEdit");
    EXPECT_FALSE(name.multiline);
    EXPECT_EQ(name.scrollBar, nullptr);
    EXPECT_TRUE(name.bmpBack);
    EXPECT_EQ(skin::readInt(kIni, "NameEdit", "limit", 0), 20);
}

TEST_F(UiComboLayoutTest, TheComboPicksFromItsTwelveItemList) {
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 20, &cache, kRoot, kIni, "QmeCombo"));
    // Guards the row arithmetic below and ties the test to the layout's own count.
    ASSERT_EQ(items.size(), 12u);
    for (auto& it : items) combo.addItem(it.get());
    ASSERT_NE(combo.style()->editStyle, nullptr);
    ASSERT_NE(combo.button().window(), nullptr);
    combo.dropDown();
    ASSERT_TRUE(combo.isOpen());
    // Eight rows of twenty show; the other four behind the list's scroll bar.
    EXPECT_EQ(ui::getWindowRect(combo.list().window()).top, 300 + 174);
    EXPECT_TRUE(ui::isVisible(combo.list().scrollBar().window()));
    // Forgets what filling and opening the combo may have sent, leaving the messages of the pick.
    notes.clear();
    // A click packs y in the high 16 bits and x in the low: y = 5 * 20 + 10 = 110 is the middle of
    // row 5 counted from 0, so "Flight 6" is picked.
    ui::send(combo.list().window(), ui::WM_LBUTTONDOWN, 0, intptr_t((uint32_t(5 * 20 + 10) << 16) | 30));
    drain();
    EXPECT_FALSE(combo.isOpen());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].msg, 1327u);
    // The picked row is in the high 16 bits, the same in both messages: 5 * 65536 + 1 = 327681.
    EXPECT_EQ(notes[0].wParam, (5u << 16) + 1);
    EXPECT_EQ(notes[1].msg, 1328u);
    EXPECT_EQ(notes[1].wParam, (5u << 16) + 1);
}

TEST_F(UiComboLayoutTest, GoldenClosedWithAChoiceAndOpenUpwards) {
    ComboBoxStyle style;
    style.load(&cache, kRoot, kIni, "QmeCombo");
    // Low in the window, so the list passes the screen's bottom (768) and opens above.
    style.rect = {620, 400, 800, 424};
    // Declared after the style whose address it is given, so it is destroyed first.
    SkinComboBox combo;
    ASSERT_TRUE(combo.createWithStyle(top, 20, &style));
    for (auto& it : items) combo.addItem(it.get());
    combo.setCurSel(2);
    // Lets queued messages be handled before the window is composed into a picture.
    drain();
    compare("combo_closed");
    combo.dropDown();
    drain();
    ASSERT_TRUE(combo.isOpen());
    // Open upwards, the list ends exactly at the combo's top edge, screen row 700.
    EXPECT_EQ(ui::getWindowRect(combo.list().window()).bottom, 300 + 400);
    compare("combo_open_up");
}

}  // namespace
