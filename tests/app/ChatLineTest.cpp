// The chat line typed through its edit control on the null host, with the ring of message lines
// and the multiplayer game manager recording what is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChatEditLine.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {

// The fixture drives the chat line the way a user would, with character and key messages sent to
// its edit control. Results are read back from the ring of lines and from the manager's record of
// sent chat, both reached by the chat code through global pointers.
class ChatLine : public ::testing::Test {
protected:
    void SetUp() override {
        ui::CreateParams p;
        p.rect = ui::Rect{0, 0, 640, 480};
        parent = ui::createWindow(p);
        ASSERT_NE(parent, nullptr);
        theMessageLines = &lines;
        theMultiplayerGameManager = &game;
        ASSERT_TRUE(chat.createWindow(parent));
    }
    void TearDown() override {
        chat.destroyWindow();
        ui::destroyWindow(parent);
        // The pointers would otherwise dangle once the fixture and its members are destroyed at
        // the end of the test.
        theMessageLines = nullptr;
        theMultiplayerGameManager = nullptr;
    }
    void type(const std::string& text) {
        for (unsigned char c : text) ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_CHAR, c, 0);
    }
    void start(int audience) {
        // The line is begun for its audience first and only then given the keyboard focus, which
        // Enter must take away again.
        chat.begin(audience);
        chat.takeFocus();
    }
    // The lines added since the ring was new, oldest first.
    std::vector<std::string> added() const {
        std::vector<std::string> out;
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
    std::string hundred = std::string(35, 'a') + " " + std::string(64, 'b');
    const std::vector<Case> cases = {
        {std::string(39, 'y'), {"Y" + std::string(38, 'y')}},
        {forty, {"X" + std::string(39, 'x')}},
        {hundred, {"A" + std::string(34, 'a') + " ", std::string(40, 'b'), std::string(24, 'b')}},
    };
    for (const Case& c : cases) {
        lines.reset();
        start(0);
        EXPECT_TRUE(chat.active());
        EXPECT_TRUE(lines.typing());
        type(c.typed + "\r");
        EXPECT_EQ(added(), c.lines) << c.typed.size();
        // A fatal check, since back() on an empty list would be undefined.
        ASSERT_FALSE(game.sentChat().empty());
        EXPECT_EQ(game.sentChat().back(), c.typed);
        EXPECT_FALSE(chat.active());
        EXPECT_TRUE(lines.composed().empty());
        EXPECT_NE(ui::getFocus(), static_cast<ui::Handle>(chat.window()));
    }
}

TEST_F(ChatLine, ThePrefixNamesTheAudienceAndTheComposedLineStopsAt127) {
    start(2);
    EXPECT_EQ(lines.composed(), "Enemies: ");
    type("a`b");
    EXPECT_EQ(lines.composed(), "Enemies: ab");
    type(std::string(200, 'c'));
    // Of the 200 typed letters 116 fit, because the 11 characters already composed count towards
    // the 127.
    EXPECT_EQ(lines.composed().size(), 127u);
    EXPECT_EQ(lines.composed().substr(0, 11), "Enemies: ab");
    // An audience outside 0..3 keeps the last one.
    chat.begin(7);
    EXPECT_EQ(chat.prefix(), "Enemies: ");
    // Escape ends the line and sends nothing.
    const size_t sent = game.sentChat().size();
    // Escape arrives as a character message with code 27, the same route as Enter.
    type("\x1b");
    EXPECT_EQ(game.sentChat().size(), sent);
    EXPECT_TRUE(added().empty());
}

TEST_F(ChatLine, AFunctionKeySendsItsPredefinedTextAndADisabledRingStillSends) {
    start(1);
    type("typed away");
    ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_KEYDOWN, 0x74, 0);  // F5
    // Comparing the whole list shows that the key sent one predefined text and no more.
    EXPECT_EQ(game.predefinedChat(), (std::vector<int>{4}));
    EXPECT_TRUE(game.sentChat().empty());
    EXPECT_FALSE(chat.active());
    // Other keys never reach the control.
    start(1);
    ui::send(static_cast<ui::Handle>(chat.window()), ui::WM_KEYDOWN, 0x25, 0);
    EXPECT_EQ(ui::getEditText(static_cast<ui::Handle>(chat.window())), "");

    lines.setEnabled(false);
    type("hello\r");
    EXPECT_EQ(game.sentChat(), (std::vector<std::string>{"hello"}));
    EXPECT_TRUE(added().empty());
}

TEST(MessageLinesRing, ALongChatLineKeeps127Characters) {
    MessageLines lines;
    // Added directly, the text is neither split at forty nor capitalised. It stays one entry in
    // the newest slot and loses its last 16 characters.
    lines.addLine(std::string(143, 'z'));
    EXPECT_EQ(lines.line(MessageLines::kLineCount - 1), std::string(127, 'z'));
}

}  // namespace
