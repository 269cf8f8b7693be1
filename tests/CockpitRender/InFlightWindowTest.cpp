// The in-flight window's parts: the menu's layout and hit test, the help texts and their box,
// the objectives file's name, the plain text of a briefing, and the window's message map.
#include <gtest/gtest.h>

#include <string>

#include "CockpitRender/CockpitHelp.h"
#include "CockpitRender/InFlightMenu.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "platform/video/gfx2d.h"
#include "shell/BriefingTextView.h"

namespace {

// Pauses for one scope. The destructor sets false instead of the earlier value, so an inner guard
// would end an outer one's pause.
struct PauseGuard {
    explicit PauseGuard(bool on) { pauseState().paused = on; }
    ~PauseGuard() { pauseState().paused = false; }
};

TEST(InFlightMenu, LayoutAndHitTest) {
    InFlightMenu menu;
    // Each button comes out 16 larger than the last two arguments, 60 + 16 = 76 wide and 14 + 16 =
    // 30 tall, and sits 10 inside the frame. Tops are 37 apart, which leaves a gap of 7: button 3
    // starts at 20 + 3 * 37 = 131.
    menu.layout(5, 10, 60, 14);
    const plat::ui::Rect first{15, 20, 91, 50}, last{15, 131, 91, 161}, frame{5, 10, 101, 171};
    EXPECT_EQ(menu.button(0), first);
    EXPECT_EQ(menu.button(3), last);
    EXPECT_EQ(menu.frame(), frame);
    // Right and bottom edges are exclusive: x = 90 hits the first button, x = 91 does not. The
    // point (20, 55) falls in the gap between button 0, which ends at 50, and button 1, which
    // starts at 57.
    const struct {
        int x, y, hit;
    } cases[] = {{15, 20, 0}, {90, 49, 0}, {91, 30, -1}, {20, 55, -1}, {20, 60, 1}, {50, 140, 3}, {4, 4, -1}};
    for (const auto& c : cases) EXPECT_EQ(menu.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    // Paused: nothing is hit.
    PauseGuard paused(true);
    EXPECT_EQ(menu.hitTest(50, 140), -1);
}

TEST(InFlightMenu, OpensOnceAndShowsUpperCaseLabels) {
    auto dc = plat::gfx2d::createMemoryDC(320, 240);
    InFlightMenu menu;
    EXPECT_FALSE(menu.closeMenu());
    ASSERT_TRUE(menu.openMenu(*dc, 5, 10));
    const plat::ui::Rect before = menu.frame();
    // Opening an open menu is refused and must not move it to the new position.
    EXPECT_FALSE(menu.openMenu(*dc, 50, 50));
    EXPECT_EQ(menu.frame(), before);
    // The hover face under the cursor, the normal face elsewhere.
    menu.drawAt(*dc, plat::ui::Point{menu.button(1).left + 2, menu.button(1).top + 2});
    EXPECT_EQ(dc->getPixel(menu.button(1).left + 3, menu.button(1).top + 3), plat::gfx2d::rgb(104, 136, 167));
    EXPECT_EQ(dc->getPixel(menu.button(0).left + 3, menu.button(0).top + 3), plat::gfx2d::rgb(144, 176, 207));
    {
        // The hover face follows the same rule as the hit test: while paused, a cursor over button
        // 1 leaves it with the normal face.
        PauseGuard paused(true);
        menu.drawAt(*dc, plat::ui::Point{menu.button(1).left + 2, menu.button(1).top + 2});
        EXPECT_EQ(dc->getPixel(menu.button(1).left + 3, menu.button(1).top + 3), plat::gfx2d::rgb(144, 176, 207));
    }
    EXPECT_TRUE(menu.closeMenu());
    EXPECT_FALSE(menu.isOpen());
}

TEST(CockpitHelp, ParsesIdsAndTexts) {
    // An entry needs a blank after its id: "IDHelpEmpty " gives an empty text, while a bare
    // "IDHelpHUD" gives no entry. Words before the id are skipped, the line ending is not part of
    // the text, and a repeated id keeps the last text.
    const struct {
        const char* file;
        const char* id;
        const char* text;  // null: no entry
    } cases[] = {
        {"  IDHelpHUD   Head-up display\r\n", "IDHelpHUD", "Head-up display"},
        {"IDHelpHUD\r\n", "IDHelpHUD", nullptr},
        {"IDHelpHUD", "IDHelpHUD", nullptr},
        {"x IDHelpRWR\t\tThreats\n", "IDHelpRWR", "Threats"},
        {"IDHelpA first\nIDHelpA second\n", "IDHelpA", "second"},
        {"IDHelpEmpty \r\n", "IDHelpEmpty", ""},
        {"no id here\n", "no", nullptr},
    };
    for (const auto& c : cases) {
        const auto texts = CockpitHelp::parse(c.file);
        const auto it = texts.find(c.id);
        if (!c.text) {
            EXPECT_EQ(it, texts.end()) << c.file;
        } else {
            ASSERT_NE(it, texts.end()) << c.file;
            EXPECT_EQ(it->second, c.text) << c.file;
        }
    }
    // A long line comes in pieces of 1022 characters, each a line of its own.
    std::string longLine = "IDHelpLong " + std::string(1100, 'a') + "\n";
    // Puts an id exactly where the second piece starts, so it is found as if on a new line. The
    // first piece keeps 1022 - 11 = 1011 characters of text, the 11 being "IDHelpLong" and its
    // blank. More letters follow "zz", hence the check of two characters only.
    longLine.replace(1022, 14, "IDHelpTail  zz");
    const auto texts = CockpitHelp::parse(longLine);
    ASSERT_EQ(texts.count("IDHelpLong"), 1u);
    EXPECT_EQ(texts.at("IDHelpLong").size(), 1022u - 11u);
    ASSERT_EQ(texts.count("IDHelpTail"), 1u);
    EXPECT_EQ(texts.at("IDHelpTail").substr(0, 2), "zz");
}

TEST(CockpitHelp, ShowHideAndTheBoxStaysInside) {
    CockpitHelp help;
    EXPECT_FALSE(help.unload());
    ASSERT_TRUE(help.loadBytes("  IDHelpHUD   Head-up display\r\n"));
    // Both failed loads must leave the texts already loaded in place; the show call after them
    // still finds its entry.
    EXPECT_FALSE(help.loadBytes("x"));
    EXPECT_FALSE(help.loadFile("/nonexistent/CockpitHelp.trx"));
    help.show("IDHelpHUD");
    EXPECT_TRUE(help.shown());
    EXPECT_EQ(help.currentText(), "Head-up display");
    // An unknown id hides the help that was showing instead of leaving the old text up.
    help.show("IDHelpNone");
    EXPECT_FALSE(help.shown());
    help.show("IDHelpHUD");
    auto dc = plat::gfx2d::createMemoryDC(640, 480);
    help.drawAt(*dc, plat::ui::Point{100, 100}, 640, 480);
    EXPECT_EQ(help.lastTextRect().left, 100);
    EXPECT_EQ(help.lastTextRect().top, 100);
    // Near the bottom-right corner the box moves left and up.
    help.drawAt(*dc, plat::ui::Point{636, 476}, 640, 480);
    EXPECT_EQ(help.lastTextRect().right, 640);
    EXPECT_EQ(help.lastTextRect().bottom, 480);
    EXPECT_LT(help.lastTextRect().left, 636);
    EXPECT_EQ(dc->getPixel(help.lastTextRect().left - 2, help.lastTextRect().top - 2), 0u);  // black pen
    // Unloading reports true only when there was something to unload, and it also hides the shown
    // text.
    EXPECT_TRUE(help.unload());
    EXPECT_FALSE(help.shown());
}

TEST(Objectives, FileNameFromTheSideBriefing) {
    // The extension is swapped for .obj and a subfolder in the name is kept. A name that climbs
    // with ".." or starts at the root gives an empty path.
    EXPECT_EQ(SimWindow::objectivesPath("Resource\\Brief", "Brief1.rtf"), "Resource\\Brief\\Brief1.obj");
    EXPECT_EQ(SimWindow::objectivesPath("Resource\\Brief", "Side\\Blue.rtf"), "Resource\\Brief\\Side\\Blue.obj");
    EXPECT_EQ(SimWindow::objectivesPath("Resource\\Brief", "..\\x.rtf"), "");
    EXPECT_EQ(SimWindow::objectivesPath("Resource\\Brief", "/etc/passwd"), "");
}

TEST(BriefingTextView, RichTextToPlainText) {
    // The font table adds no text, \par becomes a newline, and the raw line break in the source is
    // dropped. The blank after \b only ends the control word, while escaped braces come through as
    // plain ones.
    EXPECT_EQ(BriefingTextView::stripRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b Title\\b0\\par\r\n"
                                         "Line \\{two\\}\\par}"),
              "Title\nLine {two}\n");
}

TEST(SimWindowMessages, AnswersClicksAndFreeze) {
    // Stands in for the cockpit and records just the clicks, so the test can see which ones the
    // window passes on through the bridge.
    struct Mouse : CockpitRenderHook {
        bool getViewportRect(int, int*) override { return false; }
        void updateState(const CockpitDisplayData&) override {}
        void setMessageLines(MessageLines&) override {}
        void setFullRedraw() override {}
        void draw(int, int, int) override {}
        bool hudColour(uint32_t&) const override { return false; }
        bool updateCursor(bool) override { return false; }
        void mouseDown(int, int x, int y) override { downs.push_back({x, y}); }
        std::vector<plat::ui::Point> downs;
    } mouse;
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    bridge.setCockpitRender(&mouse);
    SimWindow w;
    // The position is packed with y in the high word and x in the low one, so this is x = 30, y =
    // 40.
    const intptr_t at = (40 << 16) | 30;
    {
        PauseGuard paused(true);
        w.onMessage(plat::ui::WM_LBUTTONDOWN, 1, at);
        EXPECT_TRUE(mouse.downs.empty());  // paused clicks reach nothing
    }
    w.onMessage(plat::ui::WM_LBUTTONDOWN, 1, at);
    ASSERT_EQ(mouse.downs.size(), 1u);
    EXPECT_EQ(mouse.downs[0].x, 30);
    EXPECT_EQ(mouse.downs[0].y, 40);
    // The close code stays 9 until an answer arrives; the answer 7, carried in the last argument,
    // changes it to 3.
    EXPECT_EQ(w.closeCode(), 9);
    w.onMessage(SimWindow::kMessageBoxAnswer, 0, 7);
    EXPECT_EQ(w.closeCode(), 3);
    EXPECT_TRUE(w.canTogglePause());
    // The second argument switches the freeze on or off. While frozen, the pause cannot be toggled
    // and even render(true) returns 0.
    w.onMessage(SimWindow::kFreeze, 1, 0);
    EXPECT_TRUE(w.isFrozen());
    EXPECT_FALSE(w.canTogglePause());
    EXPECT_EQ(w.render(true), 0);
    w.onMessage(SimWindow::kFreeze, 0, 0);
    EXPECT_FALSE(w.isFrozen());
    // Without a window neither the menu nor the objectives open.
    EXPECT_FALSE(w.toggleMenu());
    w.toggleObjectives();
    EXPECT_FALSE(w.objectivesPopup().exists());
    // The bridge is shared through SimGlobals and holds a pointer to the local mouse, so it must
    // let go before mouse is destroyed.
    bridge.setCockpitRender(nullptr);
}

}  // namespace
