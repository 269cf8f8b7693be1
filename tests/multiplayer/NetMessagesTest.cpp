/*
 * Checks the game messages from the bit level up to their effect on a running mission. The first
 * tests pin the header, the field codes and the routing table, then push random bits through the
 * reader and writer of each id and through the registry's shared prototypes. The NetApply tests
 * then build a session, encode a message, decode it into the registry's copy, stamp a sender on it
 * and look at what apply() returns and changes. Expected values are those that survive the codes,
 * so they are slightly smaller than what was put in. The mission, the registry and the multiplayer
 * manager are globals that outlive a test, so tests that need a known state set it first.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "MStatus/StatusEvents.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetFieldCodes.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/TextMessages.h"
#include "multiplayer/WeaponMessages.h"
#include "tests/multiplayer/NetTestSupport.h"
#include "tests/support/RunningMission.h"

using namespace NetFieldCodes;

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Returns a buffer that reads from its first bit, as a received packet would. Only whole bytes are
// loaded, so a 44-bit message arrives as 48 bits and the reader has to stop by its own layout, not
// at the end of the data.
BitPackBuffer bytesOf(const uint8_t* data, int n) {
    BitPackBuffer b;
    b.loadBytes(data, n);
    b.rewind();
    return b;
}

// A message of the id in the layout's bits: random fields, texts of a random length with their
// zero, header sender and flag random too. Returns the bit count.
int randomMessage(int id, const std::vector<int>& layout, std::mt19937& rng, BitPackBuffer& out) {
    out.rewind();
    out.writeInt5(rng()).writeBool(rng()).writeInt6(uint32_t(id));
    for (int w : layout) {
        // Entries from 0x10000 up are values, not widths: kFixed + 3 writes a 3 in 16 bits. This
        // must be tested before the plain widths, or it would ask for a field of 65539 bits.
        if (w >= net_test::kFixed) {
            out.writeInt16(uint32_t(w - net_test::kFixed));
            continue;
        }
        if (w > 0) {
            out.writeInt(rng(), w);
            continue;
        }
        // A negative entry is a text. For -119 the remainder is 0 to 119, so n runs from 1 (just
        // the closing zero) to 120. The characters are drawn from 1 to 255, so no zero turns up
        // before the last byte and the text cannot seem to end early.
        const int n = 1 + int(rng() % uint32_t(-w + 1));
        std::vector<uint8_t> text(size_t(n), 0);
        for (int i = 0; i + 1 < n; ++i) text[size_t(i)] = uint8_t(1 + rng() % 255);
        out.writeString(n, text.data());
    }
    return out.position();
}
}  // namespace

TEST(NetMessage, HeaderIsTwelveBitsLeastSignificantFirst) {
    // The sender takes bits 0 to 4, the flag bit 5 and the id bits 6 to 11. Sender 3 gives 0x03;
    // the low two bits of id 29 (binary 011101) add 0x40, which makes 0x43, and the other four
    // bits are 0x07 in the next byte.
    BitPackBuffer b;
    NetMessage m(29, 0);
    m.setSender(3);
    m.write(b);
    ASSERT_EQ(b.position(), 12);
    EXPECT_EQ(b.data()[0], 0x43);
    EXPECT_EQ(b.data()[1], 0x07);
    NetMessage back;
    ASSERT_TRUE(back.read(b));
    EXPECT_EQ(back.sender(), 3);
    EXPECT_EQ(back.systemFlag(), 0);
    EXPECT_EQ(back.messageId(), 29);

    // The entity id starts in the middle of the second byte: its lowest digit 8 joins the 7 left
    // from the header as 0x87, and the other digits follow as 0x67, 0x45, 0x23, 0x01. The position
    // is 44 and not 56 although b already held a header, so write() starts the buffer afresh.
    NetEntityEventMessage e(29, 17, EntityId::unpack(0x12345678u));
    e.setSender(3);
    e.write(b);
    ASSERT_EQ(b.position(), 44);
    const uint8_t golden[] = {0x43, 0x87, 0x67, 0x45, 0x23, 0x01};
    ASSERT_EQ(b.byteLength(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.data()[i], golden[i]) << i;

    // Wider values keep their low bits; the system flag has no way back.
    NetMessage wide(64 + 29, 0);
    // 35 is 32 + 3 and leaves 3 in five bits; the id 93 is 64 + 29 and leaves 29 in six.
    wide.setSender(35);
    wide.markSystem();
    wide.write(b);
    ASSERT_TRUE(back.read(b));
    EXPECT_EQ(back.sender(), 3);
    EXPECT_EQ(back.systemFlag(), 1);
    EXPECT_EQ(back.messageId(), 29);
}

// Each expected number follows from scale, then cut toward zero, then keep the low bits. For a
// position, 1000 * 1.0485755 is 1048.57, the code is 1048, and dividing back gives 999.451. The
// cut goes toward zero on both sides, so -1000 mirrors this, and anything under one unit, such as
// 0.5, becomes 0.
TEST(NetFieldCodes, EncodeTruncatesAndDecodeFollowsTheConstants) {
    struct Position { float in; int32_t code; float out; };
    for (const Position& c : {Position{1000.0f, 1048, 999.45117f}, {-1000.0f, -1048, -999.45117f}, {0.5f, 0, 0.0f},
                              {-0.5f, 0, 0.0f}, {12345.6f, 12945, 12345.32f}}) {
        // The code comes back as unsigned low bits, -1048 being 4194304 - 1048 = 4193256, so it
        // has to be sign-extended from 22 bits before it can be compared.
        EXPECT_EQ(signExtend(encodePosition(c.in), 22), c.code) << c.in;
        EXPECT_NEAR(decodePosition(encodePosition(c.in)), c.out, 0.005f) << c.in;
    }
    // Out of range wraps within the 22 bits: the far side of the world, not the edge.
    EXPECT_NEAR(decodePosition(encodePosition(2000001.0f)), -2000001.0f, 2.0f);

    // Angles are cut twice, to whole degrees and then to a code: 45 * 1.4194444 is 63.87, code 63,
    // which stands for 44.38 degrees and decodes to 44. Every nonzero angle listed here thus loses
    // exactly one degree, toward zero.
    const int degreesIn[] = {0, 1, 2, 3, 45, 90, 135, 179, 180};
    const int degreesOut[] = {0, 0, 1, 2, 44, 89, 134, 178, 179};
    for (int i = 0; i < 9; ++i) {
        const float out = decodeAngle(encodeAngle(float(degreesIn[i] * kDeg)));
        EXPECT_NEAR(out / kDeg, degreesOut[i], 1e-3) << degreesIn[i];
        EXPECT_NEAR(decodeAngle(encodeAngle(float(-degreesIn[i] * kDeg))) / kDeg, -degreesOut[i], 1e-3);
    }
    EXPECT_EQ(signExtend(encodeAngle(float(90 * kDeg)), 10), 127);
    EXPECT_EQ(signExtend(encodeAngle(float(180 * kDeg)), 10), 255);

    // A time unit is about 6 ms: 100 s becomes 16777 and returns as 99.99872. The loss stays below
    // one unit however late the time is, as the 3600 s case shows.
    EXPECT_EQ(encodeTime(100.0), 16777u);
    EXPECT_NEAR(decodeTime(16777u), 99.99872, 1e-5);
    EXPECT_EQ(encodeTime(3600.0), 603979u);
    EXPECT_NEAR(decodeTime(603979u), 3599.99566, 1e-4);

    // One unit is about 0.0196, so 1.0 gives 51 and returns as 0.99804, never quite whole, and 0.5
    // gives 25 and returns as 0.48924. Anything below one unit, such as 0.019 or one percent, is 0
    // on the wire.
    EXPECT_EQ(encodeFraction(1.0f), 51u);
    EXPECT_NEAR(decodeFraction(51u), 0.99804f, 1e-5f);
    EXPECT_EQ(encodeFraction(0.019f), 0u);
    EXPECT_NEAR(decodeFraction(encodeFraction(0.5f)), 0.48924f, 1e-5f);
    EXPECT_EQ(encodeFraction(0.01f), 0u);
    EXPECT_NEAR(decodeFraction(encodePercent(100)), 0.99804f, 1e-5f);
    EXPECT_NEAR(decodeFraction(encodePercent(2)), 0.01957f, 1e-5f);
    EXPECT_EQ(encodePercent(1), 0u);

    // The low bits of the integer part, toward zero, on both sides of the 64-bit range.
    struct Wide { long double in; int bits; uint32_t code; };
    // 4294967301.7 is cut to 2^32 + 5 and keeps 5; its negative keeps 0xFFFFFFFB, which is -5. The
    // 1.0e19 rows lie outside a signed 64-bit integer, where a plain cast is undefined, so the low
    // bits must be found another way.
    for (const Wide& c : {Wide{-1.9L, 32, 0xFFFFFFFFu}, {4294967301.7L, 32, 5u}, {-4294967301.7L, 32, 0xFFFFFFFBu},
                          {123456789012.9L, 22, 0x191A14u}, {9.0e18L, 32, 0xE2840000u}, {-9.0e18L, 32, 0x1D7C0000u},
                          {1.0e19L, 32, 0x89E80000u}, {-1.0e19L, 32, 0x76180000u}, {-1.0e19L, 22, 0x180000u}})
        EXPECT_EQ(truncateInto(c.in, c.bits), c.code) << double(c.in);
    EXPECT_EQ(encodeAngle(1.0e30f), truncateInto(std::trunc((long double)1.0e30f * 57.295784f) * 1.4194444f, 10));

    // Every code is the extended-precision formula's, on both sides of where double is exact.
    for (float in : {0.0f, -0.0f, 0.7853982f, -3.1415927f, 6.2831855f, 1.0e3f, -2.5e5f, 9.37e6f, 9.3703e6f, -9.3703e6f,
                     5.1e8f, -5.2e8f, 1.0e12f, 3.0e38f, 1.4e-45f}) {
        // The expected value is computed in long double because whole degrees times a 24-bit
        // constant fit the 53 bits of a double only up to 2^29 degrees. 9.37e6 radians is just
        // below that limit and 9.3703e6 just above it, where a double could round the product
        // before the cut.
        const long double degrees = std::trunc((long double)in * 57.295784f);
        EXPECT_EQ(encodeAngle(in), std::isfinite(degrees) ? truncateInto(degrees * 1.4194444f, 10) : 0u) << in;
        EXPECT_EQ(encodePosition(in), truncateInto((long double)in * 1.0485755f, 22)) << in;
    }

    // Nothing that is not a number crosses the wire.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(encodePosition(bad), 0u);
        EXPECT_EQ(encodeAngle(bad), 0u);
        EXPECT_EQ(encodeFraction(bad), 0u);
        EXPECT_EQ(encodeTime(double(bad)), 0u);
    }
    // A sender can put any of the 1024 codes on the wire, while angles within half a turn use only
    // -255 to 255. The codes beyond that, 511 being about 360 degrees, must still decode to an
    // angle within half a turn.
    for (uint32_t code = 0; code < 1024; ++code) {
        const float a = decodeAngle(code);
        EXPECT_TRUE(a > -3.1416f && a <= 3.1416f) << code;
    }
}

TEST(MessageInfoTable, RoutingAndPriorityByIdentifier) {
    struct Row { int id; MessageRouting routing; int priority; };
    for (const Row& r : {Row{0, RouteGame, 1}, {3, RouteWindow, 1}, {4, RouteNone, 0}, {6, RouteGame, 1},
                         {8, RouteEntity, 1}, {15, RouteEntity, 5}, {17, RouteEntity, 2}, {23, RouteEntity, 2},
                         {26, RouteEntity, 3}, {33, RouteScript, 1}, {36, RouteEntity, 1}, {38, RouteEntity, 4},
                         {42, RouteGame, 4}, {43, RouteGame, 4}, {54, RouteEntity, 4}, {55, RouteEntity, 1}}) {
        const MessageInfo* row = MessageInfoTable::row(r.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, r.id);
        EXPECT_EQ(row->routing, r.routing) << r.id;
        EXPECT_EQ(row->priorityClass, r.priority) << r.id;
        EXPECT_EQ(row->transportClass, 1);
    }
    // Valid ids run from 0 to 55. Both neighbours give null, so a caller with an id from the wire
    // has to test the pointer before using the row.
    EXPECT_EQ(MessageInfoTable::row(56), nullptr);
    EXPECT_EQ(MessageInfoTable::row(-1), nullptr);
}

// Every id through its real reader and writer: bit for bit back, every shorter prefix and a
// header of another id refused.
TEST(NetMessageWire, EveryIdRoundTripsBitForBitAndRefusesShortInput) {
    // The fixed seed gives the same messages on each run, so a failure can be repeated.
    std::mt19937 rng(64);
    const char* seeds = std::getenv("VEXA_WRITE_NET_SEEDS");
    for (int id = 0; id < NetMessageRegistry::kIds; ++id) {
        const std::vector<int> layout = net_test::layoutOf(id);
        std::unique_ptr<NetMessage> m = net_test::messageFor(id);
        if (layout.empty()) {
            EXPECT_EQ(m, nullptr) << id;
            continue;
        }
        ASSERT_NE(m, nullptr) << id;
        // One object reads all twenty rounds, and the refused prefixes in between. A field that
        // read() left over from an earlier round would show as a wrong byte in what write() puts
        // out.
        for (int round = 0; round < 20; ++round) {
            BitPackBuffer in;
            const int bits = randomMessage(id, layout, rng, in);
            ASSERT_LE(bits, BitPackBuffer::kBits) << id;
            const int bytes = in.byteLength();
            BitPackBuffer wire = bytesOf(in.data(), bytes);
            ASSERT_TRUE(m->read(wire)) << "id " << id;
            EXPECT_EQ(m->messageId(), id);
            BitPackBuffer out;
            m->write(out);
            ASSERT_EQ(out.position(), bits) << "id " << id;
            // The size depends on the text just read, so it is compared with the bits of this very
            // round, not with a constant for the id.
            EXPECT_EQ(m->sizeInBits(), bits) << "id " << id;
            for (int i = 0; i < bytes; ++i) ASSERT_EQ(out.data()[i], in.data()[i]) << "id " << id << " byte " << i;
            if (round == 0 && seeds) {
                std::filesystem::create_directories(seeds);
                char name[32];
                std::snprintf(name, sizeof name, "%s/id%02d", seeds, id);
                if (FILE* f = std::fopen(name, "wb")) {
                    std::fputc(1, f);  // the fuzz target's sender byte: the host
                    std::fwrite(in.data(), 1, size_t(bytes), f);
                    std::fclose(f);
                }
            }
            // The last byte holds at least one bit of the message, so each cut, even by a single
            // byte, takes away something the reader needs. Cut 0 is the empty packet.
            for (int cut = 0; cut < bytes; ++cut) {
                BitPackBuffer shortWire = bytesOf(in.data(), cut);
                EXPECT_FALSE(m->read(shortWire)) << "id " << id << " cut to " << cut;
            }
        }
        // Another id's header is not this class's message (the generic entity message excepted).
        const NetMessage& held = *m;
        // typeid compares the exact class, so only the plain generic message is skipped; classes
        // derived from it still have to refuse a foreign id.
        if (typeid(held) == typeid(NetEntityEventMessage)) continue;
        BitPackBuffer other;
        // The foreign header is id 9, or 29 when 9 itself is under test. Its 128 bits of fields
        // are enough for the shorter layouts, so those are refused for the id and not for missing
        // data.
        randomMessage(id == 9 ? 29 : 9, {32, 32, 32, 32}, rng, other);
        EXPECT_FALSE(m->read(other)) << id;
    }
}

TEST(NetMessageRegistry, EncodesEventsAndDecodesOnlyRegisteredIds) {
    // Starts with new prototypes, since an encode() in a test that ran earlier leaves its values
    // in the shared ones and the zero checks below would fail.
    NetMessageRegistry::destroy();
    NetMessageRegistry& r = NetMessageRegistry::instance();
    EXPECT_EQ(r.encode(GameEventRecord(7, nullptr)), nullptr);
    int registered = 0;
    for (int id = 0; id < NetMessageRegistry::kIds; ++id) {
        if (NetMessage* p = r.prototype(id)) {
            ++registered;
            EXPECT_EQ(p->messageId(), id);
            EXPECT_EQ(p->sender(), 0);
            EXPECT_EQ(p->destination(), 0);
        }
    }
    EXPECT_EQ(registered, 26);

    // Ids 5 and 33 do have message classes, but decode() knows no prototype for them, so a
    // well-formed header can still give null.
    for (int id : {5, 33, 60}) {
        BitPackBuffer b;
        NetEntityEventMessage(id, 17, EntityId(28, 1)).write(b);
        EXPECT_EQ(r.decode(b), nullptr) << id;
    }
    BitPackBuffer b;
    // The generic message and the class for id 29 share one layout, a header and an entity id, so
    // the id alone decides which class comes back.
    NetEntityEventMessage(29, 17, EntityId::unpack(0x12345678u)).write(b);
    auto* end = dynamic_cast<UncontrolledEndMessage*>(r.decode(b));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->entityId(), 0x12345678u);

    // Both events fill the same prototype. After the second encode(), a reads 55 as well and the
    // 40 is gone, so a caller must write out or copy an encoded message before encoding the next
    // of its kind.
    GameEventRecord first(26, nullptr), second(26, nullptr);
    first.value = 40;
    second.value = 55;
    NetMessage* a = r.encode(first);
    NetMessage* c = r.encode(second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, c);
    EXPECT_EQ(static_cast<EngineSettingMessage*>(c)->value(), 55);
    EXPECT_EQ(c->destination(), 17);

    NetMessageRegistry::destroy();
    auto* fresh = static_cast<EngineSettingMessage*>(NetMessageRegistry::instance().prototype(52));
    EXPECT_EQ(fresh->value(), 0);
    EXPECT_EQ(fresh->destination(), 0);
}

TEST(NetMessageText, TextsAreCutToFitAndOversizedCountsRefused) {
    // textCount() includes the closing zero: a count of 120 is 119 characters.
    ResourceMessage resource;
    resource.set(std::string(150, 'r'), 7);
    EXPECT_EQ(resource.textCount(), 120);
    EXPECT_EQ(std::string(resource.text()), std::string(119, 'r'));

    SkippedEntityMessage skipped;
    skipped.set(std::string(122, 's'));
    EXPECT_EQ(skipped.textCount(), 123);
    skipped.set(std::string(123, 's'));
    EXPECT_EQ(skipped.textCount(), 123);
    EXPECT_EQ(std::string(skipped.text()).size(), 122u);

    // The station text is cut so the whole message stays within the 128-byte buffer.
    LoadoutStationMessage station;
    // The sum behind 117 is 12 bits of header, 16 for the station, 16 for the text's count, 118 *
    // 8 = 944 for the text with its zero and two more 16-bit fields: 1020 of the 1024 bits. One
    // more character would need 1028.
    station.set(10, std::string(119, 'w'), 65535, 65535);
    EXPECT_EQ(std::string(station.text()).size(), 117u);
    BitPackBuffer b;
    station.write(b);
    EXPECT_FALSE(b.isBad());
    EXPECT_LE(b.byteLength(), 128);
    LoadoutStationMessage back;
    ASSERT_TRUE(back.read(b));
    EXPECT_EQ(std::string(back.text()), std::string(117, 'w'));

    // A count beyond the bits held, beyond the message's limit, or not whole bytes: no message.
    NetMessageRegistry& r = NetMessageRegistry::instance();
    // The count on the wire is in bits. 121 * 8 is one character more than id 42 allows, 83 is ten
    // characters and three bits, and 0 leaves no room even for the closing zero.
    for (uint32_t count : {0xFFFFu, 121u * 8u, 8u * 10u + 3u, 0u}) {
        BitPackBuffer w;
        w.writeInt5(1).writeBool(0).writeInt6(42).writeInt16(0).writeInt16(count);
        for (int i = 0; i < 10; ++i) w.writeInt(uint32_t('a'), 8);
        w.writeInt16(0);
        BitPackBuffer wire = bytesOf(w.data(), w.byteLength());
        EXPECT_EQ(r.decodeCopy(wire), nullptr) << count;
    }
}

// Sets this machine up as host and player 1, with one aircraft of its own and one truck that
// player 2 drives. Most tests turn on that split: the same message is applied or ignored depending
// on the sender and on who drives the entity. runningMission() has to come first, as the manager
// and the entities rely on what it starts.
struct NetApply : ::testing::Test {
    NetApply() {
        runningMission();
        mp = theMultiplayerGameManager;
        mp->setInSession(true);
        mp->setHost(true);
        mp->setLocalPlayer(1);
        aircraft = std::make_unique<ControlledAircraft>(EntityId(28, 7));
        truck = std::make_unique<ArmedObject>(EntityId(6, 9));
        for (CEntity* e : {aircraft.get(), truck.get()}) {
            e->status()->setLifeStatus(MStatus::ALIVE);
            e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        }
        // The truck is a copy driven by player 2.
        truck->netControl()->giveRemoteControl(2);
    }
    // The entities are released by hand so that they go while the session is still on; left to the
    // members' own destruction they would go after this body, with the session flags already
    // cleared. The flags are reset because the manager outlives the test.
    ~NetApply() override {
        aircraft.reset();
        truck.reset();
        mp->setInSession(false);
        mp->setHost(false);
    }
    static uint32_t packed(const CEntity* e) { return e->descriptor()->id.packed(); }
    // The bytes of the message, decoded into the registry's copy as from the player.
    static NetMessage* received(const NetMessage& m, int sender) {
        // Goes through real bytes, so the result holds the values the codes allow and not the ones
        // passed in. The sender is set after decoding and replaces the one in the header. The
        // result is null if the bytes are refused, and it belongs to the registry, so tests do not
        // delete it.
        BitPackBuffer b;
        m.write(b);
        BitPackBuffer wire = bytesOf(b.data(), b.byteLength());
        NetMessage* copy = NetMessageRegistry::instance().decodeCopy(wire);
        if (copy) copy->setSender(sender);
        return copy;
    }

    MultiplayerGameManager* mp = nullptr;
    std::unique_ptr<CEntity> aircraft, truck;
};

TEST_F(NetApply, DamageCopyKeepsItsValuesWhenTheApplyReEncodes) {
    NetMessage* copy = received(DamageMessage(packed(truck.get()), 1.0f, MStatus::DAMAGED, 0), 2);
    ASSERT_NE(copy, nullptr);
    // What an apply's damage event does to the shared prototype: a fill with other values.
    DamageEventRecord raised(aircraft.get(), 0.25f, 0, MStatus::ALIVE);
    // The event names another entity and another value. If copy and prototype were one object, the
    // apply below would act on the aircraft with 0.25, which travels as code 12 or about 0.235,
    // instead of on the truck with 0.998.
    NetMessage* proto = NetMessageRegistry::instance().encode(raised);
    ASSERT_NE(proto, copy);
    EXPECT_EQ(copy->apply(), 1);
    EXPECT_NEAR(truck->status()->damage(), 0.99804f, 1e-4f);
    EXPECT_NEAR(static_cast<DamageMessage*>(copy)->damage(), 0.99804f, 1e-4f);
    EXPECT_NEAR(static_cast<DamageMessage*>(proto)->damage(), decodeFraction(encodeFraction(0.25f)), 1e-6f);
}

TEST_F(NetApply, OnlyTheDriverOfACopyMovesOrDamagesIt) {
    // Player 3 does not drive the truck; the aircraft is this machine's own.
    NetMessage* spoofed = received(DamageMessage(packed(truck.get()), 1.0f, MStatus::DESTROYED, 0), 3);
    ASSERT_NE(spoofed, nullptr);
    EXPECT_EQ(spoofed->apply(), 0);
    EXPECT_FLOAT_EQ(truck->status()->damage(), 0.0f);
    // Player 2 drives the truck, but that gives no right over the aircraft: the sender is checked
    // against the driver of the entity named in the message.
    NetMessage* own = received(DamageMessage(packed(aircraft.get()), 1.0f, MStatus::DESTROYED, 0), 2);
    EXPECT_EQ(own->apply(), 0);
    EXPECT_FLOAT_EQ(aircraft->status()->damage(), 0.0f);

    EntityStateMessage state;
    state.setEntityId(packed(aircraft.get()));
    state.setState(1000.0f, -1000.0f, 0.5f, float(90 * kDeg), 0.0f, float(-90 * kDeg), 100.0);
    NetMessage* moved = received(state, 2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->apply(), 0);
    EXPECT_FALSE(aircraft->motion() && aircraft->motion()->isSlave());

    // An unknown entity is ignored.
    state.setEntityId(EntityId(28, 999).packed());
    EXPECT_EQ(received(state, 2)->apply(), 0);

    // A script entry runs only from the host.
    BitPackBuffer b;
    // Read by hand, because the registry's decode() gives null for script entries. Player 3 is a
    // valid sender but not the host, which here is player 1.
    ScriptEntryMessage(5).write(b);
    ScriptEntryMessage entry;
    ASSERT_TRUE(entry.read(b));
    entry.setSender(3);
    EXPECT_EQ(entry.apply(), 0);

    // A window message is read whole, and the simulation's handler delivers nothing of it.
    WindowMessage window(0x0010, 0x12345678u, 0x9ABCDEF0u, 1);
    // The layout has five 16-bit fields, so each 32-bit parameter crosses as two halves. All eight
    // digits differ in both values, so swapped or lost halves would show.
    window.write(b);
    WindowMessage w;
    ASSERT_TRUE(w.read(b));
    EXPECT_EQ(w.wParam(), 0x12345678u);
    EXPECT_EQ(w.lParam(), 0x9ABCDEF0u);
}

TEST_F(NetApply, StateMessageCarriesThePoseAsItsCodesAllow) {
    EntityStateMessage state;
    state.setEntityId(packed(truck.get()));
    state.setState(1000.0f, -1000.0f, 0.5f, float(90 * kDeg), 0.0f, float(-90 * kDeg), 100.0);
    auto* got = static_cast<EntityStateMessage*>(received(state, 2));
    ASSERT_NE(got, nullptr);
    EXPECT_NEAR(got->x(), 999.45117f, 1e-3f);
    EXPECT_NEAR(got->y(), -999.45117f, 1e-3f);
    EXPECT_FLOAT_EQ(got->z(), 0.0f);
    EXPECT_NEAR(got->heading() / kDeg, 89.0, 1e-3);
    EXPECT_NEAR(got->pitch() / kDeg, 0.0, 1e-3);
    EXPECT_NEAR(got->roll() / kDeg, -89.0, 1e-3);
    EXPECT_NEAR(got->time(), 99.99872, 1e-5);
    // 12 for the header, 32 for the entity, three positions of 22, three angles of 10 and 25 for
    // the time make 165.
    EXPECT_EQ(got->sizeInBits(), 165);
}

TEST_F(NetApply, SimHandlerRoutesEntityMessagesByTheirIdWithTheConnectionsSender) {
    BitPackBuffer b;
    DamageMessage damage(packed(truck.get()), 0.5f, MStatus::DAMAGED, 0);
    damage.setSender(2);  // what the header claims counts for nothing
    damage.write(b);
    BitPackBuffer wire = bytesOf(b.data(), b.byteLength());
    // The same buffer is handed over twice: the refusal for player 3 must leave it readable from
    // the start, or the second call would fail for the wrong reason.
    theSimGameEventHandler->handleSimMessage(wire, 3);
    EXPECT_FLOAT_EQ(truck->status()->damage(), 0.0f);
    theSimGameEventHandler->handleSimMessage(wire, 2);
    EXPECT_NEAR(truck->status()->damage(), 0.48924f, 1e-4f);
}

TEST_F(NetApply, HandingAnAircraftAwayMarksItsStoresAsDrivenElsewhere) {
    ASSERT_TRUE(aircraft->cockpit() && aircraft->cockpit()->getSms());
    EXPECT_EQ(aircraft->cockpit()->getSms()->stationsLocal(), 1);
    // The test never touches the stores itself; the change of control has to reach them through
    // the cockpit, and taking control back has to undo it.
    aircraft->netControl()->giveRemoteControl(2);
    EXPECT_EQ(aircraft->cockpit()->getSms()->stationsLocal(), 0);
    aircraft->netControl()->takeLocalControl();
    EXPECT_EQ(aircraft->cockpit()->getSms()->stationsLocal(), 1);
}

TEST_F(NetApply, HitAndDamageCarryTheirFractionsAndAttackers) {
    NetMessageRegistry& r = NetMessageRegistry::instance();
    struct Hit { int percent; float arrives; };
    // The percents become the codes 51, 1 and 0, so a hit of one percent still produces a message,
    // but one that carries no damage.
    for (const Hit& h : {Hit{100, 0.99804f}, {2, 0.01957f}, {1, 0.0f}}) {
        auto* m = static_cast<HitMessage*>(r.encode(HitEventRecord(truck.get(), h.percent, false, aircraft.get())));
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->damage(), h.arrives, 1e-5f) << h.percent;
        EXPECT_EQ(m->attacker(), packed(aircraft.get()));
        EXPECT_EQ(m->sender(), 2);  // the truck's driver
    }
    auto* d = static_cast<DamageMessage*>(r.encode(DamageEventRecord(truck.get(), 1.0f, 0, MStatus::DAMAGED)));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->damage(), 0.99804f, 1e-5f);
    EXPECT_EQ(d->destination(), 17);

    // An attacker that no longer exists: nothing applied.
    NetMessage* gone = received(DamageMessage(packed(truck.get()), 0.5f, MStatus::DAMAGED, EntityId(28, 900).packed()), 2);
    // The sender is the truck's driver and the truck exists, so the missing attacker alone stops
    // the message. An attacker id of 0, as in the damage tests above, means none and does not.
    EXPECT_EQ(gone->apply(), 0);
    EXPECT_FLOAT_EQ(truck->status()->damage(), 0.0f);
}

TEST_F(NetApply, RecordedThreatOfAVanishedMissileChangesNothing) {
    ThreatMessage threat;
    threat.setEntityId(packed(aircraft.get()));
    threat.set(packed(truck.get()), true, true, EntityId(9, 77).packed());
    NetMessage* m = received(threat, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->apply(), 0);
    // From a peer it is never applied: only recordings carry it.
    threat.set(packed(truck.get()), true, false, 0);
    EXPECT_EQ(received(threat, 2)->apply(), 0);
}

TEST_F(NetApply, RecordedRadioPhrasePathsStayBelowTheSoundFolder) {
    RadioPhraseMessage phrase;
    phrase.set("..\\..\\secret.wav", 1);
    EXPECT_EQ(received(phrase, 0)->apply(), 0);
    phrase.set("/etc/passwd", 1);
    EXPECT_EQ(received(phrase, 0)->apply(), 0);
}

TEST_F(NetApply, AResourceFromTheHostMarksResourcesReceivedEvenWhenIgnored) {
    ASSERT_NE(theMissionLoader, nullptr);
    theMissionLoader->setResourcesReceived(false);
    ResourceMessage resource;
    resource.set("F-16", 4);
    EXPECT_EQ(received(resource, 3)->apply(), 0);
    EXPECT_FALSE(theMissionLoader->resourcesReceived());
    // Only the sender differs from the refused call above. The flag lives in the global loader, so
    // it is cleared before the test and again after it.
    EXPECT_EQ(received(resource, 1)->apply(), 1);
    EXPECT_TRUE(theMissionLoader->resourcesReceived());
    theMissionLoader->setResourcesReceived(false);
}

TEST_F(NetApply, ThreatAndStationEventsFillTheirMessages) {
    NetMessageRegistry& r = NetMessageRegistry::instance();
    ArmedObject missile(EntityId(9, 12));
    auto* threat = dynamic_cast<ThreatMessage*>(r.encode(ThreatEventRecord(aircraft.get(), truck.get(), &missile, true)));
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(threat->entityId(), packed(aircraft.get()));
    EXPECT_EQ(threat->threatId(), packed(truck.get()));
    EXPECT_TRUE(threat->added());
    EXPECT_TRUE(threat->missile());
    EXPECT_EQ(threat->missileId(), packed(&missile));
    // This fills the prototype of the first event again, so the missile flag and id must be
    // actively cleared, not just left unset.
    threat = dynamic_cast<ThreatMessage*>(r.encode(ThreatEventRecord(aircraft.get(), truck.get(), nullptr, false)));
    EXPECT_FALSE(threat->added());
    EXPECT_FALSE(threat->missile());
    EXPECT_EQ(threat->missileId(), 0u);

    // Mind the argument orders: the record takes name, quantity, station, formation, while the
    // message's set() takes station, name, quantity, formation.
    auto* station = dynamic_cast<LoadoutStationMessage*>(r.encode(StationLoadRecord("AIM-9M", 2, 4, 3)));
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->station(), 4);
    EXPECT_EQ(station->quantity(), 2);
    EXPECT_EQ(station->formation(), 3);
    EXPECT_STREQ(station->text(), "AIM-9M");
    EXPECT_EQ(station->destination(), 17);

    // A station goes to the loadouts, which take it only from the host or the flight's player.
    std::vector<std::string> lines;
    // The capture holds a reference to the local lines, so it is removed right after the call,
    // before lines goes out of scope.
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    // A 1 here only means the station was handed to the loadouts. Their refusal shows in the log
    // alone, which is why the text is searched for below.
    EXPECT_EQ(received(*station, 3)->apply(), 1);
    plat::log::setCapture({});
    bool refused = false;
    for (const std::string& l : lines) refused = refused || l.find("station message of player 3 for flight 3 refused") != std::string::npos;
    EXPECT_TRUE(refused);
    // Here the message itself refuses the station number, so apply() gives 0 even though the
    // sender is the host.
    station->set(11, "AIM-9M", 2, 3);
    EXPECT_EQ(received(*station, 1)->apply(), 0);  // there is no station 11
}
