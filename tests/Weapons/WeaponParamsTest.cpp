// The weapon parameters from Weapons.ibx: sections read up to the first gap, lookups by variant
// with their fallbacks and the override record, the file name from the folder setting, bad
// values kept in range, and the registration and event records.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CEntity/CEntity.h"
#include "Weapons/EntityEventFilter.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileStamp.h"
#include "platform/ini.h"

namespace {

// The temporary stream closes at the end of its statement, so the whole text is on disk before the
// cache is cleared; otherwise a later load could be answered from an earlier reading of the same
// name. Binary mode keeps the line ends exactly as each test spells them.
std::string writeFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
    plat::ini::clearCache();
    return name;
}

struct ParamsTest : ::testing::Test {
    // The parameters are static and so outlive a test. Clearing them in the destructor also covers
    // a test that a failed ASSERT leaves early.
    ~ParamsTest() override { WeaponMotionParams::clear(); }
};

TEST_F(ParamsTest, SectionsStopAtTheFirstGapAndLookupsFallBack) {
    const std::string f = writeFile("gap.ibx",
                                    "[WEAPON000]\r\ntype=540\r\n_limitVel=20\r\n"
                                    "[WEAPON001]\r\ntype=1540\r\n_limitVel=30\r\n_maxNumInAir=3\r\n"
                                    "[WEAPON003]\r\ntype=565\r\n_limitVel=1000\r\n"
                                    "[DEBUGDATA]\r\n_debugParam010=30\r\n");
    ASSERT_TRUE(WeaponMotionParams::loadFile(f));
    EXPECT_TRUE(WeaponMotionParams::has(540));
    EXPECT_TRUE(WeaponMotionParams::has(1540));
    EXPECT_FALSE(WeaponMotionParams::has(565));  // after the missing WEAPON002
    // Variant 1 of 540 is looked up as 1 * 1000 + 540 = 1540, which has a record of its own.
    EXPECT_FLOAT_EQ(WeaponMotionParams::lookup(540, 1).limitVel, 30.0f);
    EXPECT_EQ(WeaponMotionParams::lookup(540, 1).maxNumInAir, 3);
    // Variant 2 would be 2540, which has no record, so the plain 540 answers with its 20.
    EXPECT_FLOAT_EQ(WeaponMotionParams::lookup(540, 2).limitVel, 20.0f);
    EXPECT_FLOAT_EQ(WeaponMotionParams::value(10), 30.0f);
    // The file was written without a stamp: it loads all the same, but does not count as verified.
    EXPECT_FALSE(WeaponMotionParams::isVerified());
    // A subtype without a record answers the keys' defaults; indices outside 0..19 answer 0.
    const WeaponMotionParams::Record& none = WeaponMotionParams::lookup(565, 0);
    EXPECT_EQ(none.chaseType, 1);
    EXPECT_EQ(none.maxNumInAir, 1);
    EXPECT_FLOAT_EQ(none.limitVel, 0.0f);
    // 19 is the last valid index; 20 and -1 are the nearest ones outside on either side.
    WeaponMotionParams::setValue(19, 4.0f);
    EXPECT_FLOAT_EQ(WeaponMotionParams::value(19), 4.0f);
    EXPECT_FLOAT_EQ(WeaponMotionParams::value(20), 0.0f);
    EXPECT_FLOAT_EQ(WeaponMotionParams::value(-1), 0.0f);
}

TEST_F(ParamsTest, DebugParameterTwoSendsEveryLookupToRecord800) {
    const std::string f = writeFile("override.ibx",
                                    "[WEAPON000]\ntype=570\n_limitVel=800\n[WEAPON001]\ntype=800\n_limitVel=5\n"
                                    "[DEBUGDATA]\n_debugParam002=1.0\n");
    ASSERT_TRUE(WeaponMotionParams::loadFile(f));
    // Type 570 has a limit of 800 in its own record, yet the 5 of record 800 comes back while
    // parameter 2 is 1.0.
    EXPECT_FLOAT_EQ(WeaponMotionParams::lookup(570, 0).limitVel, 5.0f);
    // The override also comes before the fallbacks: 630 has no record at all and still gets record
    // 800.
    EXPECT_FLOAT_EQ(WeaponMotionParams::lookup(630, 7).limitVel, 5.0f);
    // 0.5 is too low to switch the override on. The change takes effect at the next lookup,
    // without loading the file again.
    WeaponMotionParams::setValue(2, 0.5f);
    EXPECT_FLOAT_EQ(WeaponMotionParams::lookup(570, 0).limitVel, 800.0f);
}

TEST_F(ParamsTest, BadValuesAreKeptInRangeAndAStampedFileVerifies) {
    const std::string f = writeFile("bad.ibx",
                                    "[WEAPON000]\ntype=500\n_maxNumInAir=0\n_limitVel=inf\n_limitDist=nan\n"
                                    "_rollRate=1e300\n_absAcceleration=12abc\n"
                                    "[WEAPON001]\ntype=510\n_maxNumInAir=100000\n[WEAPON002]\ntype=500\n_maxNumInAir=7\n");
    ASSERT_TRUE(WeaponMotionParams::loadFile(f));
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(500, 0);
    // The 0 in the first section is raised to 1, and the 7 in the third section does not replace
    // it.
    EXPECT_EQ(r.maxNumInAir, 1);  // the first of a repeated type is kept
    // Infinity, NaN and 1e300, which is too large for a float, each end as 0 and do not reach the
    // motion as non-finite numbers.
    EXPECT_FLOAT_EQ(r.limitVel, 0.0f);
    EXPECT_FLOAT_EQ(r.limitDist, 0.0f);
    EXPECT_FLOAT_EQ(r.rollRate, 0.0f);
    // The leading number counts and the letters after it are dropped.
    EXPECT_FLOAT_EQ(r.absAcceleration, 12.0f);
    // 100000 is cut to the upper limit, as 0 was raised to the lower one.
    EXPECT_EQ(WeaponMotionParams::lookup(510, 0).maxNumInAir, WeaponMotionParams::kMaxNumInAirLimit);
    ASSERT_TRUE(stampFile(f));
    // Stamping changes the file behind the cache, so the cached text has to go before the second
    // load.
    plat::ini::clearCache();
    ASSERT_TRUE(WeaponMotionParams::loadFile(f));
    EXPECT_TRUE(WeaponMotionParams::isVerified());
    EXPECT_TRUE(WeaponMotionParams::has(510));
    // A missing file: an empty table.
    EXPECT_FALSE(WeaponMotionParams::loadFile("no-such-folder\\Weapons.ibx"));
    // A failed load does not leave the previous table in place: the records and the verified mark
    // from the stamped file are both gone.
    EXPECT_FALSE(WeaponMotionParams::has(500));
    EXPECT_FALSE(WeaponMotionParams::isVerified());
}

TEST(WeaponParamsPath, TheFolderWithOrWithoutItsBackslashGivesOneName) {
    EXPECT_EQ(WeaponMotionParams::fileNameFor("Resource\\WeaponsMotion"), "Resource\\WeaponsMotion\\Weapons.ibx");
    EXPECT_EQ(WeaponMotionParams::fileNameFor("Resource\\WeaponsMotion\\"), "Resource\\WeaponsMotion\\Weapons.ibx");
}

class Noop : public RegistrationAction {
public:
    void run(const GameEventRecord&) override {}
    RegistrationAction* clone() const override { return new Noop; }
};

class Subject : public CEntity {
public:
    explicit Subject(const EntityId& id) { _descriptor = new EntityDescriptor(this, id); }
    ~Subject() override { deleteComponents(); }
};

TEST(EventRecords, IdsCopiesFiltersAndEmptyTexts) {
    // The second id follows the first directly because no other registration is made in between.
    SimRegistration a(3), b(4);
    EXPECT_EQ(b.id(), a.id() + 1);
    a.setAction(new Noop);
    // The two subjects differ only in the second number of their ids, 7 and 8.
    Subject me(EntityId(3, 7, 0, 0)), other(EntityId(3, 8, 0, 0));
    a.setFilter(new EntityEventFilter(&me));
    SimRegistration copy(a);
    EXPECT_EQ(copy.id(), a.id());
    ASSERT_NE(copy.filter(), nullptr);
    // The copy shares the id but holds a filter object of its own, which must still accept the
    // same entity.
    EXPECT_NE(copy.filter(), a.filter());
    EXPECT_TRUE(copy.filter()->accept(GameEventRecord(3, &me)));
    EXPECT_FALSE(copy.filter()->accept(GameEventRecord(3, &other)));
    // An event without an entity is refused by a filter that waits for a particular one.
    EXPECT_FALSE(copy.filter()->accept(GameEventRecord(3, nullptr)));
    // Copying must also cope with a registration that has neither action nor filter; both stay
    // null.
    SimRegistration bare(b);
    EXPECT_EQ(bare.action(), nullptr);
    EXPECT_EQ(bare.filter(), nullptr);
    // Null texts are stored as empty ones, so readers can compare them without a null check.
    GameEventRecord r(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.extra, "");
}

}  // namespace
