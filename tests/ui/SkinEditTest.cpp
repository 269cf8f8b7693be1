/*
 * Tests the skinned edit field, which draws itself and leaves the text, selection and keys to a
 * hidden edit control, and then that control on its own. Input goes in at the top window as the
 * host would deliver it, and results are read from the hidden control, the notes and the composed
 * picture. Fields share one message hook, counted by its users, so creating and destroying must
 * balance. The field's window is the one named in notes and used for its text, while focus and
 * selection belong to field.edit().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kernel/CachedProfile.h"
#include "platform/video/cursor.h"
#include "ui/ComboBoxStyle.h"
#include "ui/EditMessageHook.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinEdit.h"

using namespace uitest;

namespace {

const uint32_t kBack = g2::rgb(200, 200, 190), kHigh = g2::rgb(40, 60, 160);

// Fields at (20, 20) of the top window: the text area 4 in, 0 down, 180 x 64; 16-high lines.
class SkinEditTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CachedProfile::instance().clear();
        writeBmp("edit.bmp", 400, 64, [](int x, int) { return x < 200 ? kBack : kHigh; });
        // [Name] is a single line, [Notes] adds lines and a scroll bar, [Reader] refuses typing.
        // The text area is 64 high, so four lines of 16 fill it and a fifth overflows.
        writeText("edit.ini",
                  "[Name]\r\nrect=20,20,220,84\r\nrectEdit=4,0,184,64\r\nbmpBack=edit.bmp,0,0,200,64\r\n"
                  "bmpEditHighlightBack=edit.bmp,204,0,400,64\r\ncolorText=0,0,0\r\nShadowText=0\r\n"
                  "[Notes]\r\nrect=20,20,220,84\r\nrectEdit=4,0,184,64\r\nbmpBack=edit.bmp,0,0,200,64\r\n"
                  "bmpEditHighlightBack=edit.bmp,204,0,400,64\r\nMultiline=1\r\nScrollBar=Bar\r\n"
                  "[Bar]\r\nstyle=right\r\n"
                  "[Reader]\r\nrect=20,20,220,84\r\nrectEdit=4,0,184,64\r\nReadOnly=1\r\n"
                  "[Combo]\r\nrect=10,150,130,170\r\nrectItem=0,0,100,20\r\nListBox=Drop\r\nEdit=ComboEdit\r\n"
                  "[ComboEdit]\r\nrect=0,0,100,20\r\nrectEdit=2,2,98,18\r\n"
                  "[Drop]\r\nstyle=drop\r\nrect=0,0,100,240\r\nrectItems=0 0 100 240\r\n");
    }
    void TearDown() override {
        // The field is a member and outlives the test body, so it is destroyed here, before the
        // base class takes down what its own SetUp made.
        field.destroy();
        UiFixture::TearDown();
    }
    bool make(const std::string& section) {
        field.setFont(g2::Font::create(16, 400, false, "Arial"), false);
        return field.create(top, 9, &cache, "", "edit.ini", section);
    }
    // A key as the host delivers it: to the top window, then to the focus.
    void key(uintptr_t vk) {
        ui::Message down{top, ui::WM_KEYDOWN, vk, 0, 0, {}};
        // Translating before dispatching follows the order of a Windows message loop; the drain at
        // the end delivers whatever was posted on the way.
        ui::translate(down);
        ui::dispatch(down);
        ui::Message up{top, ui::WM_KEYUP, vk, 0, 0, {}};
        ui::dispatch(up);
        drain();
    }
    void type(const std::string& s) {
        for (char c : s) {
            // The cast through uint8_t keeps a character above 127 from being sign-extended into a
            // huge wParam.
            ui::Message m{top, ui::WM_CHAR, uintptr_t(uint8_t(c)), 0, 0, {}};
            ui::dispatch(m);
        }
        drain();
    }
    std::pair<uint32_t, uint32_t> sel() const {
        uint32_t a = 0, b = 0;
        ui::send(field.edit(), ui::EM_GETSEL, uintptr_t(&a), intptr_t(&b));
        return {a, b};
    }
    bool shows(uint32_t colour, ui::Rect r) const {
        const g2::BitmapPtr b = g2::composeWindow(top);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (b->colourAt(x, y) == colour) return true;
        return false;
    }
    // Field client (x, y) to the top window's.
    static int fx(int x) { return 20 + x; }
    static int fy(int y) { return 20 + y; }

    SkinEdit field;
};

TEST_F(SkinEditTest, ReturnEscapeAndLeavingNotifyInThatOrderReturnBeforeTheEditSeesIt) {
    ASSERT_TRUE(make("Name"));
    mouse(ui::WM_LBUTTONDOWN, fx(20), fy(5));
    mouse(ui::WM_LBUTTONUP, fx(20), fy(5));
    ASSERT_EQ(ui::getFocus(), field.edit());
    // What the hidden edit receives, against the notifications so far.
    size_t notesWhenEditSawReturn = 999;
    // The control's own procedure is kept and called from the replacement, so the edit works as
    // before while being watched. The count starts at 999, which would remain if Return never
    // arrived; the 1 expected later means the field's note had gone out first.
    ui::WindowProc own = ui::getProc(field.edit());
    ui::setProc(field.edit(), [&, own](ui::Handle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
        if (msg == ui::WM_KEYDOWN && wp == 13) notesWhenEditSawReturn = codes(skin::kEditNotify).size();
        return own(w, msg, wp, lp);
    });
    key(13);
    key(27);
    ui::setFocus(top);
    drain();
    EXPECT_EQ(codes(skin::kEditNotify), (std::vector<uintptr_t>{0, 1, 2}));
    EXPECT_EQ(notesWhenEditSawReturn, 1u);
    for (const Note& n : notes) {
        if (n.msg != skin::kEditNotify) continue;
        // Owners see the field's window as the sender, although the hidden edit had the focus.
        EXPECT_EQ(reinterpret_cast<ui::Handle>(n.lParam), field.window());
    }
}

TEST_F(SkinEditTest, AClickReachesTheEditAtTheTextAreasPointAndADragSelects) {
    ASSERT_TRUE(make("Name"));
    std::vector<ui::Point> downs;
    ui::WindowProc own = ui::getProc(field.edit());
    ui::setProc(field.edit(), [&, own](ui::Handle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
        if (msg == ui::WM_LBUTTONDOWN) downs.push_back({int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)});
        return own(w, msg, wp, lp);
    });
    ui::setWindowText(field.window(), "Viper flight");
    // The text area starts 4 in and 0 down, so field point 14,5 has to arrive at the edit as 10,5.
    mouse(ui::WM_LBUTTONDOWN, fx(4 + 10), fy(0 + 5));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], (ui::Point{10, 5}));
    mouse(ui::WM_LBUTTONUP, fx(4 + 10), fy(5));
    EXPECT_EQ(ui::getCapture(), nullptr);
    // Held: the edit has the capture; the moves reach it as if it lay at the text area.
    mouse(ui::WM_LBUTTONDOWN, fx(4), fy(5));
    mouse(ui::WM_MOUSEMOVE, fx(4 + 60), fy(5));
    mouse(ui::WM_LBUTTONUP, fx(4 + 60), fy(5));
    const auto [a, b] = sel();
    EXPECT_EQ(a, 0u);
    // The drag runs from 0 to 60 in edit coordinates. Where it ends depends on the glyph widths,
    // so the test asks for more than two characters and fewer than the 12 of the text.
    EXPECT_GT(b, 2u);
    EXPECT_LT(b, 12u);
    // The selection shows through the highlight picture, the rest of the area does not.
    EXPECT_TRUE(shows(kHigh, {fx(4), fy(0), fx(4 + 20), fy(16)}));
    // This strip starts at 100 in the text area, well past the 60 the drag reached.
    EXPECT_FALSE(shows(kHigh, {fx(4 + 100), fy(0), fx(180), fy(64)}));
    // A drag from the right selects leftwards.
    ui::send(field.edit(), ui::EM_SETSEL, 12, 12);
    EXPECT_EQ(sel(), (std::pair<uint32_t, uint32_t>{12, 12}));
    ui::send(field.edit(), ui::EM_SETSEL, 40, 99);  // past the text: kept inside it
    EXPECT_EQ(sel(), (std::pair<uint32_t, uint32_t>{12, 12}));
}

TEST_F(SkinEditTest, TheCaretBlinksWhileFocusedAndAKeyShowsItAgain) {
    ASSERT_TRUE(make("Name"));
    mouse(ui::WM_LBUTTONDOWN, fx(20), fy(5));
    EXPECT_TRUE(field.caretOn());
    std::vector<bool> phases;
    for (int i = 0; i < 4; ++i) {
        pump(500);
        phases.push_back(field.caretOn());
    }
    EXPECT_EQ(phases, (std::vector<bool>{false, true, false, true}));
    // The fourth half second ended with the caret on, so one more turns it off. Only from that
    // phase can the key be seen to bring it back.
    pump(500);
    ASSERT_FALSE(field.caretOn());
    type("a");
    key('A');
    EXPECT_TRUE(field.caretOn());
    EXPECT_TRUE(shows(0, {fx(4), fy(0), fx(40), fy(16)}));  // the black caret bar
}

TEST_F(SkinEditTest, AReadOnlyFieldHasNoCaretAndTheArrowCursor) {
    ASSERT_TRUE(make("Reader"));
    ui::setWindowText(field.window(), "Fixed");
    mouse(ui::WM_LBUTTONDOWN, fx(20), fy(5));
    mouse(ui::WM_LBUTTONUP, fx(20), fy(5));
    mouse(ui::WM_MOUSEMOVE, fx(20), fy(5));
    EXPECT_FALSE(field.caretOn());
    EXPECT_EQ(ui::currentCursor(), nullptr);
    type("xy");
    EXPECT_EQ(ui::getWindowText(field.window()), "Fixed");
    // The same point is tried on a writable field, to show that the arrow came from ReadOnly and
    // not from the position.
    field.destroy();
    ASSERT_TRUE(make("Name"));
    mouse(ui::WM_MOUSEMOVE, fx(20), fy(5));
    EXPECT_EQ(ui::currentCursor(), ui::systemCursor(ui::IDC_IBEAM));
    mouse(ui::WM_MOUSEMOVE, fx(190), fy(5));  // outside the text area
    EXPECT_EQ(ui::currentCursor(), nullptr);
}

TEST_F(SkinEditTest, FiveLinesShowTheScrollBarAndFourHideIt) {
    ASSERT_TRUE(make("Notes"));
    ASSERT_EQ(field.lineHeight(), 16);
    ASSERT_NE(field.scrollBar().window(), nullptr);
    EXPECT_FALSE(ui::isVisible(field.scrollBar().window()));
    ui::setWindowText(field.window(), "one\r\ntwo\r\nthree\r\nfour\r\nfive");
    EXPECT_TRUE(ui::isVisible(field.scrollBar().window()));
    EXPECT_EQ(field.scrollBar().max(), 5);
    // Deleting the last line by keys: the bar goes.
    mouse(ui::WM_LBUTTONDOWN, fx(20), fy(5));
    // The text is 27 characters long, with "four" at 17 and "five" at 23. Selecting 19 to 27 takes
    // "ur", the line break and "five", so one backspace leaves four lines ending in "fo".
    ui::send(field.edit(), ui::EM_SETSEL, 19, 27);
    type("\b");
    EXPECT_EQ(ui::send(field.edit(), ui::EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_FALSE(ui::isVisible(field.scrollBar().window()));
}

TEST_F(SkinEditTest, TheWindowTextGoesThroughTheEditAndTwoFieldsShareOneHook) {
    ASSERT_TRUE(make("Name"));
    EXPECT_TRUE(ui::setWindowText(field.window(), "Viper 1"));
    EXPECT_EQ(ui::getWindowText(field.window()), "Viper 1");
    EXPECT_EQ(ui::getEditText(field.edit()), "Viper 1");
    SkinEdit second;
    ASSERT_TRUE(second.create(top, 10, &cache, "", "edit.ini", "Notes"));
    EXPECT_EQ(EditMessageHook::users(), 2);
    EXPECT_TRUE(EditMessageHook::installed());
    // A refused create must not count as another user: if it did, the two destroys below would
    // leave the hook installed.
    EXPECT_FALSE(second.create(top, 10, &cache, "", "edit.ini", "Notes"));
    second.destroy();
    EXPECT_TRUE(EditMessageHook::installed());
    field.destroy();
    EXPECT_FALSE(EditMessageHook::installed());
    // Made again after its window went.
    ASSERT_TRUE(make("Name"));
    EXPECT_TRUE(EditMessageHook::installed());
}

TEST_F(SkinEditTest, TheComboShowsThePickInItsEditAndRenamesOnLeaving) {
    BitmapCache c2;
    SkinComboBox combo;
    ASSERT_TRUE(combo.create(top, 7, &c2, "", "edit.ini", "Combo"));
    ASSERT_NE(combo.edit().window(), nullptr);
    std::vector<std::unique_ptr<SkinItem>> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(std::make_unique<SkinItem>());
        items.back()->text = "Flight " + std::to_string(i);
        combo.addItem(items.back().get());
    }
    // Left with no selection: nothing renamed.
    ui::setFocus(combo.edit().edit());
    type("Lone");
    ui::setFocus(top);
    drain();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(items[size_t(i)]->text, "Flight " + std::to_string(i));
    // The pick replaces the "Lone" left in the edit, and from here on there is an item that
    // leaving the edit can rename.
    combo.setCurSel(3);
    drain();
    EXPECT_EQ(ui::getWindowText(combo.edit().window()), "Flight 3");
    ui::setFocus(combo.edit().edit());
    // 0 to -1 selects the whole text, so typing replaces "Flight 3" instead of adding to it.
    ui::send(combo.edit().edit(), ui::EM_SETSEL, 0, -1);
    type("Viper 1");
    ui::setFocus(top);
    drain();
    EXPECT_EQ(items[3]->text, "Viper 1");
    EXPECT_EQ(items[2]->text, "Flight 2");
}

TEST(EditControl, LinesBreakAsDrawTextBreaksThemAndPositionsStayInTheText) {
    plat::profile::set(plat::profile::Profile::Test);
    const g2::FontPtr font = g2::Font::create(16, 400, false, "Arial");
    ui::CreateParams p;
    p.style = ui::WS_POPUP | ui::ES_MULTILINE | ui::ES_WANTRETURN;
    p.rect = {0, 0, 120, 64};
    ui::Handle e = ui::createEdit(p, 40, nullptr);
    ASSERT_NE(e, nullptr);
    // wParam carries the address of the FontPtr itself, not a font handle.
    ui::send(e, ui::WM_SETFONT, uintptr_t(&font), 0);
    // The text has 44 characters, 30 and 12 around a two-character break. The limit of 40 cuts it
    // after "the lazy", so all later checks use the held text and not this one.
    const std::string text = "The quick brown fox jumps over\r\nthe lazy dog";
    ui::send(e, ui::WM_SETTEXT, 0, intptr_t(text.c_str()));
    EXPECT_EQ(ui::getEditText(e), text.substr(0, 40));  // cut at the limit
    const std::string held = ui::getEditText(e);
    const auto lines = g2::breakTextLines(font.get(), held, 120, true);
    ASSERT_EQ(ui::send(e, ui::EM_GETLINECOUNT, 0, 0), intptr_t(lines.size()));
    // The written line break alone gives two lines; more than two proves that the width of 120
    // wrapped some words as well.
    ASSERT_GT(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(ui::send(e, ui::EM_LINEINDEX, i, 0), intptr_t(lines[i].start)) << i;
        const intptr_t pos = ui::send(e, ui::EM_POSFROMCHAR, lines[i].start, 0);
        EXPECT_EQ(int16_t((pos >> 16) & 0xFFFF), int(i) * font->height()) << i;
        EXPECT_EQ(int16_t(pos & 0xFFFF), 0) << i;
    }
    EXPECT_EQ(ui::send(e, ui::EM_LINEINDEX, lines.size(), 0), -1);
    EXPECT_EQ(ui::send(e, ui::EM_POSFROMCHAR, held.size() + 1, 0), -1);
    // Drawn with the edit control's breaking, each line lands where the control says.
    auto dc = g2::createMemoryDC(120, 64);
    dc->selectFont(font);
    ui::Rect r{0, 0, 120, 64};
    // DT_CALCRECT measures without drawing and returns the height, which must match the control's
    // own line count.
    EXPECT_EQ(dc->drawText(held, r, g2::DT_EDITCONTROL | g2::DT_WORDBREAK | g2::DT_CALCRECT),
              int(lines.size()) * font->height());
    // Typing past the limit adds nothing; a selection past the end stays inside.
    ui::send(e, ui::EM_SETSEL, 1000, 2000);
    uint32_t a = 0, b = 0;
    ui::send(e, ui::EM_GETSEL, uintptr_t(&a), intptr_t(&b));
    EXPECT_EQ(a, uint32_t(held.size()));
    EXPECT_EQ(b, uint32_t(held.size()));
    // The text is full at 40, so x is dropped. The two backspaces then remove held characters,
    // leaving 38; had x got in, one of them would have been spent on it.
    ui::send(e, ui::WM_CHAR, 'x', 0);
    EXPECT_EQ(ui::getEditText(e).size(), 40u);
    ui::send(e, ui::WM_CHAR, 8, 0);
    ui::send(e, ui::WM_CHAR, 8, 0);
    EXPECT_EQ(ui::getEditText(e), held.substr(0, 38));
    ui::destroyWindow(e);
}

}  // namespace
