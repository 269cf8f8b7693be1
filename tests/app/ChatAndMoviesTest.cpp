// The chat line typed through its edit control on the null host, with the ring of message lines
// and the multiplayer game manager recording what is sent; and the shell's movie calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChatEditLine.h"
#include "app/MoviePlayerThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {

// Each test types into a chat line whose edit control is a child of a plain parent window, then
// reads what reached the message lines and the game manager. Both are fixture members published
// through the global pointers, so every test starts with new objects and empty records.
class ChatLine : public ::testing::Test {
protected:
    void SetUp() override {
        ui::CreateParams p;
        p.rect = ui::Rect{0, 0, 640, 480};
        parent = ui::createWindow(p);
        ASSERT_NE(parent, nullptr);
        // The globals are set before the chat window exists and cleared again in TearDown, because
        // they point at members that die with the fixture.
        theMessageLines = &lines;
        theMultiplayerGameManager = &game;
        ASSERT_TRUE(chat.createWindow(parent));
    }
    void TearDown() override {
        // The chat control goes before its parent window, the reverse of the order in SetUp.
        chat.destroyWindow();
        ui::destroyWindow(parent);
        theMessageLines = nullptr;
        theMultiplayerGameManager = nullptr;
    }
    void type(const std::string& text) {
        // The unsigned loop variable keeps bytes above 127 from being sign-extended when they
        // become the message parameter.
        for (unsigned char c : text) ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_CHAR, c, 0);
    }
    void start(int audience) {
        chat.begin(audience);
        chat.takeFocus();
    }
    // The lines added since the ring was new, oldest first.
    std::vector<std::string> added() const {
        std::vector<std::string> out;
        // The highest index holds the newest line. Empty slots are skipped, so an added blank line
        // would not show up here.
        for (int i = 0; i < MessageLines::kLineCount; ++i)
            if (!lines.line(i).empty()) out.push_back(lines.line(i));
        return out;
    }
    ui::Handle parent = nullptr;
    MessageLines lines;
    MultiplayerGameManager game;
    ChatEditLine chat;
};

TEST_F(ChatLine, EnterAddsTheLineSplitAtFortyAndSendsTheTypedText) {
    struct Case {
        std::string typed;
        std::vector<std::string> lines;
    };
    const std::string forty(40, 'x');
    // The 100 characters break at the space: 35 letters plus the space make a first piece of 36.
    // The 64 that follow have no space, so they are cut into 40 and 24.
    std::string hundred = std::string(35, 'a') + " " + std::string(64, 'b');
    const std::vector<Case> cases = {
        {std::string(39, 'y'), {"Y" + std::string(38, 'y')}},
        {forty, {"X" + std::string(39, 'x')}},
        {hundred, {"A" + std::string(34, 'a') + " ", std::string(40, 'b'), std::string(24, 'b')}},
    };
    for (const Case& c : cases) {
        // Clearing the ring leaves only this case's lines for added(). The game manager is not
        // cleared, hence the look at back() below.
        lines.reset();
        start(0);
        EXPECT_TRUE(chat.active());
        EXPECT_TRUE(lines.typing());
        type(c.typed + "\r");
        EXPECT_EQ(added(), c.lines) << c.typed.size();
        ASSERT_FALSE(game.sentChat().empty());
        // The sent text is whole and keeps its small first letter; the split and the capital
        // belong only to the ring.
        EXPECT_EQ(game.sentChat().back(), c.typed);
        EXPECT_FALSE(chat.active());
        EXPECT_TRUE(lines.composed().empty());
        EXPECT_NE(ui::getFocus(), static_cast<ui::Handle>(chat.window()));
    }
}

TEST_F(ChatLine, ThePrefixNamesTheAudienceAndTheComposedLineStopsAt127) {
    start(2);
    EXPECT_EQ(lines.composed(), "Enemies: ");
    // The backtick is dropped, while the letters on either side of it are kept.
    type("a`b");
    EXPECT_EQ(lines.composed(), "Enemies: ab");
    type(std::string(200, 'c'));
    // The limit counts the prefix: 9 characters of "Enemies: " and "ab" leave room for 116 of the
    // 200 typed.
    EXPECT_EQ(lines.composed().size(), 127u);
    EXPECT_EQ(lines.composed().substr(0, 11), "Enemies: ab");
    // An audience outside 0..3 keeps the last one.
    chat.begin(7);
    EXPECT_EQ(chat.prefix(), "Enemies: ");
    // Escape ends the line and sends nothing.
    const size_t sent = game.sentChat().size();
    type("\x1b");
    EXPECT_EQ(game.sentChat().size(), sent);
    EXPECT_TRUE(added().empty());
}

TEST_F(ChatLine, AFunctionKeySendsItsPredefinedTextAndADisabledRingStillSends) {
    start(1);
    type("typed away");
    ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_KEYDOWN, 0x74, 0);  // F5
    // The recorded number counts from zero, so F5 gives 4. The half-typed text is dropped and not
    // sent.
    EXPECT_EQ(game.predefinedChat(), (std::vector<int>{4}));
    EXPECT_TRUE(game.sentChat().empty());
    EXPECT_FALSE(chat.active());
    // Other keys never reach the control.
    start(1);
    ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_KEYDOWN, 0x25, 0);
    // The empty control also shows that "typed away" did not carry over into the newly begun line.
    EXPECT_EQ(ui::getEditText(static_cast<ui::Handle>(chat.window())), "");

    // The ring is disabled while a line is already being typed. Enter must still send that line,
    // though nothing is added to the ring.
    lines.setEnabled(false);
    type("hello\r");
    EXPECT_EQ(game.sentChat(), (std::vector<std::string>{"hello"}));
    EXPECT_TRUE(added().empty());
}

TEST(MessageLinesRing, ALongChatLineKeeps127Characters) {
    MessageLines lines;
    lines.addLine(std::string(143, 'z'));
    EXPECT_EQ(lines.line(MessageLines::kLineCount - 1), std::string(127, 'z'));
}

TEST(ShellMovies, StoppingWithoutAMovieAndAMissingFileDoNothing) {
    stopMoviePlayback();
    stopMoviePlayback();
    EXPECT_FALSE(isMoviePlaying());
    // Playback must already be reported as off when the call returns, with no wait for a failure
    // to show.
    startMoviePlayback(nullptr, 0, 0, 320, 240, "/no/such/movie.wve");
    EXPECT_FALSE(isMoviePlaying());
    stopMoviePlayback();
}

TEST(ShellMovies, AKeySkipsTheIntroMovieThatPlaysAndOtherMessagesAreDispatched) {
    int seen = 0;
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 320, 240};
    // The window procedure holds a reference to the counter, so the counter has to outlive the
    // window.
    p.proc = [&](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_USER + 5) ++seen;
        return 0;
    };
    ui::Handle w = ui::createWindow(p);
    ASSERT_NE(w, nullptr);
    int32_t rc = 0;
    auto dd = plat::surf::DirectDraw::create(nullptr, rc);
    plat::surf::SurfaceDesc sd;
    sd.width = 32, sd.height = 24, sd.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN;
    sd.format = plat::surf::formatX888(), sd.formatGiven = true;
    std::shared_ptr<plat::surf::Surface> movie;
    ASSERT_EQ(dd->createSurface(sd, movie), plat::surf::DD_OK);
    // The surface fill has red in the high byte, while the window colour read below has it in the
    // low byte, so the comparison goes through rgb().
    movie->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0x3366CC);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    // The frame is stretched over the window's client area.
    auto picture = plat::gfx2d::existingWindowBuffer(w);
    ASSERT_TRUE(picture);
    // This point lies far outside the 32 by 24 surface, so it has the colour only if the frame was
    // stretched.
    EXPECT_EQ(picture->colourAt(300, 200), plat::gfx2d::rgb(0x33, 0x66, 0xCC));
    ui::post(w, ui::WM_USER + 5, 0, 0);
    ui::post(w, ui::WM_KEYDOWN, 0x20, 0);
    ui::post(w, ui::WM_KEYDOWN, 0x20, 0);
    // Each call takes one message from the queue. This one dispatches the user message and returns
    // 0, leaving both keys for the next two calls; the last call finds none.
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    EXPECT_EQ(seen, 1);
    // One key for the logo, the next for the intro.
    EXPECT_EQ(introMovieFrame(w, *movie, "Tolan.wve"), 1);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 1);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    ui::destroyWindow(w);
}

TEST(ShellMovies, AScreenMoviePlaysIntoItsRectangleUntilStopped) {
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 640, 480};
    ui::Handle w = ui::createWindow(p);
    ASSERT_NE(w, nullptr);
    // The four numbers are edges, not a size: x runs from 100 up to but not including 420, as the
    // checks at 99 and 420 show.
    startMoviePlayback(w, 100, 50, 420, 290, std::string(VEXA_MOVIES) + "/intro.wve");
    EXPECT_TRUE(isMoviePlaying());
    auto picture = plat::gfx2d::existingWindowBuffer(w);
    ASSERT_TRUE(picture);
    // The movie's gradient runs from deep blue at the top to orange at the bottom.
    uint32_t top = 0, bottom = 0;
    // Frames arrive while this thread sleeps, so the loop polls until both points are painted,
    // giving up after 400 waits of 10 ms, about four seconds.
    for (int i = 0; i < 400 && (top == 0 || bottom == 0); ++i) {
        plat::time::sleepMs(10);
        top = picture->colourAt(110, 52);
        bottom = picture->colourAt(110, 287);
    }
    EXPECT_GT(top >> 16 & 0xFF, top & 0xFF);        // more blue than red
    EXPECT_GT(bottom & 0xFF, bottom >> 16 & 0xFF);  // more red than blue
    EXPECT_EQ(picture->colourAt(99, 100), 0u);      // outside the rectangle nothing is drawn
    EXPECT_EQ(picture->colourAt(420, 100), 0u);
    const uint32_t asked = plat::time::tickMs();
    // Stopping has to finish within a second, and it comes before the window that playback draws
    // into is destroyed.
    stopMoviePlayback();
    EXPECT_LT(plat::time::tickMs() - asked, 1000u);
    EXPECT_FALSE(isMoviePlaying());
    ui::destroyWindow(w);
}

}  // namespace
