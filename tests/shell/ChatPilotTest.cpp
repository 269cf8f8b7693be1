// The chat window's nine slices, hit test and lines, and the pilot panel's picture.
#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "shell/ChatWnd.h"
#include "shell/PilotWnd.h"

using namespace shelltest;

namespace {

class ChatPilotTest : public ShellFixture {};

TEST_F(ChatPilotTest, NineSlicesLandAtTheirCorners) {
    const ChatWnd::NineSlice n = ChatWnd::nineSlice(200, 150, ui::Rect{20, 30, 180, 120}, 200, 300);
    EXPECT_EQ(n.bottomLeft, (ui::Point{0, 270}));
    EXPECT_EQ(n.topRight, (ui::Point{180, 0}));
    EXPECT_EQ(n.bottomRight, (ui::Point{180, 270}));
    EXPECT_EQ(n.middleWidth, 160);
    EXPECT_EQ(n.middleHeight, 240);
    // An inside rectangle that leaves no middle draws it at 0, not turned over.
    const ChatWnd::NineSlice tight = ChatWnd::nineSlice(200, 150, ui::Rect{20, 30, 180, 120}, 30, 40);
    EXPECT_EQ(tight.middleWidth, 0);
    EXPECT_EQ(tight.middleHeight, 0);
    EXPECT_EQ(tight.topRight, (ui::Point{20, 0}));
}

TEST_F(ChatPilotTest, TheHitTestOfTheBorders) {
    const ui::Rect r{100, 100, 300, 250};
    struct Case {
        int x, y;
        intptr_t hit;
    };
    for (const Case c : {Case{103, 110, ChatWnd::kTopLeft}, Case{103, 150, ChatWnd::kLeft}, Case{103, 248, ChatWnd::kBottomLeft},
                         Case{297, 110, ChatWnd::kTopRight}, Case{297, 150, ChatWnd::kRight}, Case{150, 102, ChatWnd::kTop},
                         Case{150, 150, ChatWnd::kCaption}, Case{150, 247, ChatWnd::kBottom}, Case{99, 150, ChatWnd::kNowhere}})
        EXPECT_EQ(ChatWnd::hitTest(r, ui::Point{c.x, c.y}), c.hit) << c.x << "," << c.y;
}

TEST_F(ChatPilotTest, TheChatDrawsTheNewestLinesThatFitAndMinimises) {
    open(26);
    services.lines = {"first", "second", "third"};
    ASSERT_TRUE(shell->showChatWnd());
    ChatWnd& chat = shell->chatWnd();
    ASSERT_TRUE(chat.exists());
    EXPECT_EQ(chat.linesDrawn(), 3);
    services.lines.assign(40, "line");
    chat.repaint();
    EXPECT_GT(chat.linesDrawn(), 3);
    EXPECT_LT(chat.linesDrawn(), 40);
    chat.toggleMinimised();
    EXPECT_TRUE(chat.minimised());
    EXPECT_FALSE(chat.repaint());
    EXPECT_EQ(ui::getWindowRect(chat.window()).width(), 120);
    // Showing it again restores it.
    shell->showChatWnd();
    EXPECT_FALSE(chat.minimised());
    EXPECT_EQ(ui::getWindowRect(chat.window()).width(), 300);
    // Outside a session a switch closes it.
    go(8);
    EXPECT_FALSE(chat.exists());
}

TEST_F(ChatPilotTest, TheBottomBorderSizesTheHeightWithinItsLimits) {
    open(26);
    ASSERT_TRUE(shell->showChatWnd());
    ChatWnd& chat = shell->chatWnd();
    services.chatActive = true;
    const ui::Rect before = ui::getWindowRect(chat.window());
    const ui::Point origin = ui::clientToScreen(main, ui::Point{0, 0});
    auto mouse = [&](uint32_t msg, int x, int y) {
        ui::dispatch(ui::Message{main, msg, 0, intptr_t((uint32_t(y - origin.y) << 16) | uint32_t(x - origin.x)), 0, {}});
        drain();
    };
    // Pressed 2 above the bottom edge and dragged: 100 down, far up, far down.
    const int x = before.left + before.width() / 2;
    struct Step {
        int dy, height;
    } steps[] = {{100, before.height() + 100}, {-1000, int(before.height() * 0.8)}, {2000, 600}};
    for (const Step& st : steps) {
        const int y = ui::getWindowRect(chat.window()).bottom - 2;
        mouse(ui::WM_LBUTTONDOWN, x, y);
        mouse(ui::WM_MOUSEMOVE, x, y + st.dy);
        mouse(ui::WM_LBUTTONUP, x, y + st.dy);
        const ui::Rect r = ui::getWindowRect(chat.window());
        EXPECT_EQ(r.height(), st.height) << st.dy;
        EXPECT_EQ(r.width(), before.width()) << "only the height changes";
        EXPECT_EQ(r.top, before.top);
        // The minimise button stays flush with the right edge; the picture has the new size.
        EXPECT_EQ(ui::getWindowRect(chat.minimiseButton().window()).right, r.right) << st.dy;
        ASSERT_TRUE(chat.composed());
        EXPECT_EQ(chat.composed()->height(), r.height()) << st.dy;
    }
    // Each drag's end gives the chat line its focus back.
    EXPECT_EQ(services.chatFocuses, 3);
}

TEST_F(ChatPilotTest, ThePilotPanelRedrawsTheSamePicture) {
    services.pilot = ShellPilot{"Demo", "Capt", 1250, "", ""};
    open(8);
    PilotWnd& p = shell->pilotWnd();
    ASSERT_NE(p.picture(), nullptr);
    EXPECT_EQ(p.nameLabel().text(), "Capt Demo");
    const g2::Bitmap first = *p.picture();
    p.refresh();
    const g2::Bitmap& second = *p.picture();
    int differ = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) differ += first.colourAt(x, y) != second.colourAt(x, y);
    EXPECT_EQ(differ, 0);
    // A new score shows: some pixels of the score line change.
    services.pilot.score = 0;
    p.refresh();
    differ = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) differ += first.colourAt(x, y) != p.picture()->colourAt(x, y);
    EXPECT_GT(differ, 0);
}

TEST_F(ChatPilotTest, TheInsigniaComesFromItsFolderAndThePhotoFromTheDossiersPath) {
    plat::fs::makeDirs("Resource");
    plat::fs::makeDirs("Pilots");
    writeBmp("Resource/Capt.bm1", 48, 48, g2::rgb(200, 180, 100));
    writeBmp("Pilots/Demo.bmp", 29, 36, g2::rgb(10, 200, 10));
    writeBmp("Menu/Outside.bmp", 29, 36, g2::rgb(200, 10, 10));
    // The panel's picture: RankPictRect 12 12 60 60, PictRect 170 12 228 84. The photo is the
    // path the dossier stored (a layout picture or an imported file); the insignia a name only.
    struct Case {
        const char* rank;
        const char* photo;
        bool insignia;
        uint32_t photoColour;
    };
    for (const Case c : {Case{"Capt.bmp", "Pilots/Demo.bmp", true, g2::rgb(10, 200, 10)},
                         Case{"..\\Resource\\Capt", "Menu\\Outside.bmp", false, g2::rgb(200, 10, 10)},
                         Case{"Missing", "/etc/hostname", false, 0}, Case{"Capt", "[None]", true, 0}}) {
        services.pilot = ShellPilot{"Demo", "Capt", 0, c.photo, c.rank};
        open(8);
        const g2::Bitmap& p = *shell->pilotWnd().picture();
        EXPECT_EQ(p.colourAt(30, 30) == g2::rgb(200, 180, 100), c.insignia) << c.rank;
        if (c.photoColour) EXPECT_EQ(p.colourAt(200, 40), c.photoColour) << c.photo;
        else EXPECT_TRUE(p.colourAt(200, 40) != g2::rgb(10, 200, 10) && p.colourAt(200, 40) != g2::rgb(200, 10, 10)) << c.photo;
        shell.reset();
    }
}

}  // namespace
