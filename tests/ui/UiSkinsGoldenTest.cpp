// The menu layout's frame and scroll skins and the demo's notes field as uigen writes them:
// golden pictures of a framed window (active, inactive, close pressed), a scrolled window with
// both bars and the grip, and the notes field with a selection and its caret.
// VEXA_UPDATE_GOLDENS=1 writes the goldens afresh (then look at them).
#include <gtest/gtest.h>
#include "tests/support/GoldenPicture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"
#include "platform/time.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "ui/FrameHook.h"
#include "ui/ScrollHook.h"
#include "ui/SkinEdit.h"
#include "ui/SkinFrameUser.h"
#include "ui/SkinScrollUser.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

const std::string kRoot = "Resource/Menu";

// The popup top is a flat backdrop of 360 x 260, and the window under test is its child. Pictures
// are composed from top, so they also show what lies around the child.
class UiSkinsGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        ui::forgetCursorPos();
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Toolkit.ui Resource/Menu >/dev/null"), 0);
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Menu.ui Resource/Menu >/dev/null"), 0);
        // The cache is one shared instance and outlives a test, so it is emptied once uigen has
        // rewritten the layouts and before a painter or style reads them.
        CachedProfile::instance().clear();
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 360, 260};
        top = ui::createWindow(p);
        ASSERT_NE(top, nullptr);
        auto dc = g2::getWindowDC(top);
        dc->fillRect(ui::Rect{0, 0, 360, 260}, g2::Brush{g2::rgb(90, 100, 90)});
    }
    void TearDown() override {
        // The child goes before its parent. The notes test never calls makeWindow, so win is still
        // null there.
        if (ui::isWindow(win)) ui::destroyWindow(win);
        ui::destroyWindow(top);
        drain();
        plat::time::useVirtualClock(false);
    }
    static void drain() {
        ui::Message m;
        // The cap of 1000 messages ends the loop even if handling a message keeps posting another.
        for (int i = 0; i < 1000 && ui::peek(m); ++i) ui::dispatch(m);
    }
    void mouse(uint32_t msg, int x, int y) {
        // The casts to 16 bits keep a negative x from spilling into y: -1 becomes 0xFFFF in the
        // low word only.
        ui::Message m{top, msg, 0, intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)), 0, {}};
        ui::dispatch(m);
        drain();
    }
    void makeWindow(const ui::Rect& r) {
        ui::CreateParams p;
        p.style = ui::WS_CHILD | ui::WS_VISIBLE;
        p.rect = r;
        p.parent = top;
        p.proc = [](ui::Handle h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
            // The client area is one flat colour, so whatever else appears in the child's picture
            // comes from the skin. WM_SIZE fills too, which covers a client area whose size has
            // just changed.
            if (msg == ui::WM_PAINT || msg == ui::WM_SIZE) {
                auto dc = g2::getWindowDC(h);
                dc->fillRect(ui::getClientRect(h), g2::Brush{g2::rgb(230, 230, 220)});
                return 0;
            }
            return ui::defWindowProc(h, msg, wp, lp);
        };
        win = ui::createWindow(p);
        ASSERT_NE(win, nullptr);
        ui::updateNow(win, false);
    }
    void compare(const std::string& name) {
        // Pending messages run first, so paints still queued get into the picture.
        drain();
        expectGoldenPicture(g2::composeWindow(top), VEXA_TEST_DATA "/ui/golden", name);
    }

    ui::Handle top = nullptr, win = nullptr;
    BitmapCache cache;
};

TEST_F(UiSkinsGoldenTest, AFramedWindowActiveInactiveAndWithItsClosePressed) {
    makeWindow({30, 30, 330, 230});
    SkinFrameUser painter(kRoot, &cache);
    ASSERT_TRUE(painter.loadTitle(kRoot + "/DAT/Menu.ini", "TitleObjective"));
    // Declared after painter, so it is destroyed first and its pointer to painter stays valid
    // throughout. Both are gone before TearDown destroys win.
    CFrame frame;
    frame.init(win, &painter);
    ui::updateNow(win, false);
    ui::send(win, ui::WM_NCACTIVATE, 1, 0);
    compare("frame_active");
    ui::send(win, ui::WM_NCACTIVATE, 0, 0);
    compare("frame_inactive");
    // Active again, so that the next picture differs from the first only by the pressed box.
    ui::send(win, ui::WM_NCACTIVATE, 1, 0);
    // The close box: the last 16 columns of the caption, 4 in from the right.
    mouse(ui::WM_LBUTTONDOWN, 330 - 4 - 8, 30 + 4 + 8);
    // Taken while the button is still down. The box spans x 310 to 326 and the press was at (318,
    // 42), its middle.
    compare("frame_close_pressed");
    // Released at (20, 20), outside the window that starts at (30, 30), so the press does not end
    // as a click on the close box.
    mouse(ui::WM_LBUTTONUP, 20, 20);
}

TEST_F(UiSkinsGoldenTest, AScrolledWindowWithBothBarsAndTheGrip) {
    makeWindow({40, 40, 296, 216});
    SkinScrollUser painter(kRoot, &cache);
    CScroll scroll;
    scroll.init(win, &painter);
    scroll.showBar(ui::SB_BOTH, 1);
    ui::updateNow(win, false);
    // Range 0 to 29, page 10, position 12: the vertical thumb stands clear of both ends, while the
    // horizontal one below rests at its start.
    ui::ScrollInfo v{ui::SIF_ALL, 0, 29, 10, 12, 0};
    scroll.setInfo(ui::SB_VERT, &v, 1);
    ui::ScrollInfo h{ui::SIF_ALL, 0, 100, 40, 0, 0};
    scroll.setInfo(ui::SB_HORZ, &h, 1);
    // Draws the non-client area once more with both bars' values set; wParam 1 means all of it.
    ui::send(win, ui::WM_NCPAINT, 1, 0);
    compare("scroll_both_grip");
}

TEST_F(UiSkinsGoldenTest, TheNotesFieldWithASelectionAndItsCaret) {
    SkinEdit notes;
    const std::string ini = kRoot + "/Dat/Toolkit.ini";
    // Placed in this small window instead of the demo's place.
    EditStyle style;
    // Loading comes first because the new rectangle takes its width and height from the loaded
    // one.
    style.load(&cache, kRoot, ini, "NotesEdit");
    style.rect = ui::Rect{20, 20, 20 + style.rect.width(), 20 + style.rect.height()};
    ASSERT_TRUE(notes.createWithStyle(top, 30, &style));
    ui::setWindowText(notes.window(), "Take off at 0600, climb to angels twenty and hold over the lake.");
    ui::setFocus(notes.edit());
    // The end is exclusive: characters 9 to 12 are selected, the text "at 0".
    notes.setSel(9, 13);
    ui::send(notes.window(), 1380, 0, 0);  // as after a key: the caret shows
    ui::updateNow(notes.window(), false);
    compare("notes_selection_caret");
    // Destroyed here, while style, whose address it was given, and its parent top both still
    // exist.
    notes.destroy();
}

}  // namespace
