/*
 * Sends game messages through a BitPackBuffer and back, then compares the fields a blank message
 * reads with those written. Sizes are pinned too, in bits as the message reports them and in whole
 * bytes as the buffer counts them. One test takes its bytes from PlayerChannelSet instead, holding
 * the class and the channels to one layout. The last test leaves the wire and asks a fresh
 * MultiplayerGameManager about its settings.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/PlayerChannelSet.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/ChannelControlMessage.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetFieldCodes.h"
#include "multiplayer/WaypointEditMessage.h"

namespace {
// Going through raw bytes gives the reader just what was encoded, with none of the writer's own
// position or state.
BitPackBuffer wireOf(const NetMessage& m) {
    BitPackBuffer w;
    m.write(w);
    BitPackBuffer b;
    b.loadBytes(w.data(), w.byteLength());
    b.rewind();
    return b;
}
// A bad buffer counts as 1000 bytes, so the limit of 128 fails instead of passing on a short
// length.
int encodedBytes(const NetMessage& m) {
    BitPackBuffer w;
    m.write(w);
    return w.isBad() ? 1000 : w.byteLength();
}
}  // namespace

TEST(GameManagerMessages, TextsTravelWholeUpToTheirLimitAndFitTheBuffer) {
    struct Case { size_t chars; size_t arrives; };
    for (const Case& c : {Case{118, 118}, {119, 118}, {0, 0}}) {
        // A text of 119 characters loses its last one. With 118 the count is 119, so the message
        // takes 60 + 8 * 119 = 1012 bits, or 127 bytes; with none it still takes 60 + 8 = 68 bits.
        GameTextMessage m(GameTextMessage::kMissionChunk, 17, std::string(c.chars, 'm'), 65535);
        EXPECT_LE(encodedBytes(m), 128);
        BitPackBuffer b = wireOf(m);
        GameTextMessage back;
        ASSERT_TRUE(back.read(b)) << c.chars;
        EXPECT_EQ(back.textKind(), 11);
        EXPECT_EQ(back.index(), 65535);
        EXPECT_EQ(std::string(back.text()), std::string(c.arrives, 'm'));
        EXPECT_EQ(back.textCount(), int(c.arrives) + 1);
        EXPECT_EQ(back.sizeInBits(), 60 + 8 * (int(c.arrives) + 1));
    }

    // The waypoint's name is cut so the fixed fields still fit, and its position takes the codes.
    WaypointEditMessage edit(WaypointEditMessage::kEditKind, 17, 3, 2, -1000.0f, 1000.0f, 12345.6f, std::string(200, 'w'));
    EXPECT_LE(encodedBytes(edit), 128);
    BitPackBuffer b = wireOf(edit);
    WaypointEditMessage back;
    ASSERT_TRUE(back.read(b));
    EXPECT_EQ(std::string(back.name()), std::string(WaypointEditMessage::kMaxChars, 'w'));
    EXPECT_EQ(back.editKind(), 64);
    EXPECT_EQ(back.formation(), 3);
    EXPECT_EQ(back.waypoint(), 2);
    // Coding loses a little: 1000 returns as about 999.45 and 12345.6 as 12345.32, so the
    // tolerances sit around the decoded value, not the one sent.
    EXPECT_NEAR(back.x(), -999.45117f, 1e-3f);
    EXPECT_NEAR(back.y(), 999.45117f, 1e-3f);
    EXPECT_NEAR(back.z(), 12345.32f, 1e-2f);
    // Only the host edits waypoints, and never while the mission flies.
    back.setSender(3);
    EXPECT_EQ(back.apply(), 0);

    PredefinedChatMessage chat(3, 0x12345678u, 2, 0, 17);
    b = wireOf(chat);
    PredefinedChatMessage chatBack;
    ASSERT_TRUE(chatBack.read(b));
    EXPECT_EQ(chatBack.index(), 3);
    EXPECT_EQ(chatBack.value1(), 0x12345678u);
    EXPECT_EQ(chatBack.value2(), 2);
    EXPECT_EQ(chatBack.sizeInBits(), 92);
    EXPECT_EQ(DataCheckMessage(7, 17).sizeInBits(), 44);
}

// The channels write their control messages themselves; the class reads exactly those bytes.
TEST(GameManagerMessages, ChannelControlMessageIsWhatTheChannelsSend) {
    struct Sink {
        std::vector<std::vector<uint8_t>> units;
        // A static function has no object of its own, so the Sink comes in through the void
        // pointer. The bytes are copied, which keeps them usable after the call.
        static bool take(void* c, const uint8_t* u, int n, int) {
            static_cast<Sink*>(c)->units.emplace_back(u, u + n);
            return true;
        }
    } sink;
    PlayerChannelSet set;
    set.setUnitSink(Sink::take, &sink);
    set.setHost(true);
    set.setInSession(true);
    set.setLocalPlayer(1);
    set.addPlayer(2);
    set.requestClockSync(123456, 2);
    ASSERT_EQ(sink.units.size(), 1u);
    const std::vector<uint8_t>& unit = sink.units[0];
    ASSERT_GE(unit.size(), 2u);
    // The first byte holds the number of bytes after it, so the message itself is loaded from the
    // second byte on.
    ASSERT_EQ(size_t(unit[0]) + 1, unit.size());

    BitPackBuffer b;
    b.loadBytes(unit.data() + 1, int(unit.size()) - 1);
    b.rewind();
    ChannelControlMessage m;
    ASSERT_TRUE(m.read(b));
    EXPECT_EQ(m.systemFlag(), 1);
    EXPECT_EQ(m.sender(), 1);
    EXPECT_EQ(m.controlKind(), ChannelControlMessage::kClockSet);
    EXPECT_EQ(m.value(1), 123456u);
    EXPECT_EQ(m.value(3), 0u);  // no delay measured yet

    ChannelControlMessage again(ChannelControlMessage::kClockSet, 123456, 0, 0, 0, 2);
    again.setSender(1);
    BitPackBuffer w;
    again.write(w);
    ASSERT_EQ(w.byteLength(), int(unit.size()) - 1);
    for (int i = 0; i < w.byteLength(); ++i) EXPECT_EQ(w.data()[i], unit[size_t(i) + 1]) << i;

    // Other kinds carry no values.
    ChannelControlMessage bare(9, 1, 2, 3, 4, 2);
    // The 28 bits round up to 4 bytes. The 1 given as first value is not sent, so it reads back as
    // 0.
    EXPECT_EQ(encodedBytes(bare), 4);
    b = wireOf(bare);
    ChannelControlMessage bareBack;
    ASSERT_TRUE(bareBack.read(b));
    EXPECT_EQ(bareBack.controlKind(), 9);
    EXPECT_EQ(bareBack.value(1), 0u);
    EXPECT_EQ(bareBack.sizeInBits(), 28);
}

// The lobby's four settings start at 1, 2, 7, 11 and answer the game's three questions.
TEST(GameManagerMessages, LobbySettingsStartAsTheLobbyOffersThem) {
    MultiplayerGameManager m;
    uint32_t s[4] = {};
    m.getGameSettings(s);
    EXPECT_EQ(s[0], 1u);
    EXPECT_EQ(s[1], 2u);
    EXPECT_EQ(s[2], 7u);
    EXPECT_EQ(s[3], 11u);
    EXPECT_FALSE(m.isGunsOnlySetting());
    EXPECT_TRUE(m.reloadSettingIs7());
    struct Delay { uint32_t setting; int seconds; };
    // The second setting picks the delay. The last pass leaves 0, 0, 3, 11, which turns both
    // earlier answers around.
    for (const Delay& d : {Delay{2, 0}, {3, 10}, {4, 20}, {5, 60}, {9, 0}, {0, 0}}) {
        m.setGameSettings(0, d.setting, 3, 11);
        EXPECT_EQ(m.revivalDelay(), d.seconds) << d.setting;
    }
    EXPECT_TRUE(m.isGunsOnlySetting());
    EXPECT_FALSE(m.reloadSettingIs7());
}
