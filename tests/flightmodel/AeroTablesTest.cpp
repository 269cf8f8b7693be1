// Table files: layout, loading, expansion, lookups and the coefficient cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "flightmodel/AeroCoefficients.h"
#include "flightmodel/AeroTables.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using fmtest::LogCapture;

TEST(AtkFile, LengthIsBasePlusTwelvePerEngine) {
    for (int n : {0, 1, 2, 4}) EXPECT_EQ(encodeAtk(fmtest::syntheticFile(n)).size(), 1956u + 12u * unsigned(n)) << n;
    std::string bytes;
    ASSERT_TRUE(plat::fs::readFile("Resource/MD/F15.atk", bytes));
    EXPECT_EQ(bytes.size(), 1980u);  // two engines
}

TEST(AtkFile, FieldsSitAtTheirOffsets) {
    AtkFile f = fmtest::syntheticFile(2);
    f.engineKind = 1;
    f.fuelFlowFactor = 3.25f;
    f.extraFlagA = 7;
    f.windAxisForces = 1;
    f.fixedGear = 9;
    const std::string b = encodeAtk(f);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const size_t e = 128 + 24;
    EXPECT_EQ(plat::le::get32(p + 120), 1u);
    EXPECT_EQ(plat::le::get32(p + 124), 2u);
    EXPECT_EQ(plat::le::getF32(p + e), 3.25f);
    EXPECT_EQ(p[e + 12], 7);
    EXPECT_EQ(p[e + 286], 1);
    EXPECT_EQ(p[e + 383], 9);
    // Trailing tables are stored 0, 6, 1, ...: table 6 follows table 0.
    EXPECT_EQ(plat::le::getF32(p + e + 460 + 36), f.tables[6][0]);
    EXPECT_EQ(plat::le::getF32(p + 84), f.tables[41][0]);
}

TEST(AeroTables, LookupBetweenCellsIsTheMeanOfTheFourAround) {
    AeroTables t = fmtest::loadedTables(fmtest::syntheticFile());
    for (int k : {0, 7, 25, 41}) {
        const float mean = 0.25f * (t.grid[k][2][1] + t.grid[k][2][2] + t.grid[k][3][1] + t.grid[k][3][2]);
        EXPECT_NEAR(t.lookup(k, 0.3f, 4500.0f), mean, 1e-4f) << k;
    }
}

TEST(AeroTables, LookupIsHeldInsideTheGrid) {
    AeroTables t = fmtest::loadedTables(fmtest::syntheticFile());
    // Below -3000 ft the answer is that of -3000 ft: row 0 itself.
    EXPECT_EQ(t.lookup(12, 0.6f, -5000.0f), t.lookup(12, 0.6f, -3000.0f));
    EXPECT_NEAR(t.lookup(12, 0.6f, -3000.0f), t.grid[12][0][3], 1e-5f);
    // Beyond Mach 2.8 and 60000 ft the edges hold; nothing is read past the grid.
    EXPECT_NEAR(t.lookup(12, 3.5f, 70000.0f), t.grid[12][21][14], 1e-5f);
    EXPECT_NEAR(t.lookup(12, 2.8f, 60000.0f), t.grid[12][21][14], 1e-5f);
    EXPECT_TRUE(std::isfinite(t.lookup(12, std::numeric_limits<float>::quiet_NaN(), 1000.0f)));
    EXPECT_EQ(t.lookup(42, 0.5f, 0.0f), 0.0f);
}

TEST(AeroTables, MachOutsideTheKnotsHoldsTheEndValues) {
    AtkFile f = fmtest::syntheticFile();
    for (int i = 0; i < 3; ++i) {
        f.machBreakpoints[3 * i] = 0.4f;
        f.machBreakpoints[3 * i + 1] = 0.8f;
        f.machBreakpoints[3 * i + 2] = 1.2f;
    }
    AeroTables t = fmtest::loadedTables(f);
    // Row 1 of the grid is 0 ft, the first altitude knot: the knot values themselves.
    for (int c = 0; c <= 2; ++c) EXPECT_FLOAT_EQ(t.grid[5][1][c], f.tables[5][0]) << c;
    for (int c = 7; c < AeroTables::kColumns; ++c) EXPECT_FLOAT_EQ(t.grid[5][1][c], f.tables[5][2]) << c;
}

TEST(AeroTables, EqualKnotsStillDefineEveryCell) {
    AtkFile f = fmtest::syntheticFile();
    f.machBreakpoints[0] = f.machBreakpoints[1] = 0.8f;       // row 0: a zero-width interval
    f.altitudeBreakpoints[3] = f.altitudeBreakpoints[6] = 20000;  // altitude knots collapse
    AeroTables t;
    std::memset(t.grid, 0xFF, sizeof t.grid);  // NaN everywhere before the expansion
    t.assign(f);
    for (int k = 0; k < AeroTables::kTableCount; ++k)
        for (int r = 0; r < AeroTables::kRows; ++r)
            for (int c = 0; c < AeroTables::kColumns; ++c) {
                const float v = t.grid[k][r][c];
                ASSERT_TRUE(std::isfinite(v)) << k << " " << r << " " << c;
                // Defined means within reach of the knot values, not left over from before.
                EXPECT_GE(v, float(k) - 3.0f);
                EXPECT_LE(v, float(k + 22) + 3.0f);
            }
}

TEST(AeroCoefficients, RefreshReadsTheTablesOnlyAfterALargeEnoughChange) {
    AeroTables t = fmtest::loadedTables(fmtest::syntheticFile());
    AeroCoefficients c;
    c.tables = &t;
    const float h = 3000.0f;  // m
    c.refresh(0.85f, h);
    const float at085 = c.coef[3];
    EXPECT_FLOAT_EQ(at085, t.lookup(3, 0.85f, h * 3.28084f));
    c.refresh(0.90f, h);
    EXPECT_EQ(c.coef[3], at085);
    EXPECT_FLOAT_EQ(c.mach, 0.90f);
    EXPECT_FLOAT_EQ(c.lastMach, 0.85f);
    c.refresh(0.96f, h);
    EXPECT_FLOAT_EQ(c.coef[3], t.lookup(3, 0.96f, h * 3.28084f));
    EXPECT_NE(c.coef[3], at085);
    // 1000 ft is the altitude step.
    c.refresh(0.96f, h + 300.0f);
    EXPECT_FLOAT_EQ(c.lastAltitudeFt, h * 3.28084f);
    c.refresh(0.96f, h + 310.0f);
    EXPECT_FLOAT_EQ(c.lastAltitudeFt, (h + 310.0f) * 3.28084f);
}

// Aircraft of one type share one table set: what one reads must not move what another gets.
TEST(AeroTables, AircraftSharingTablesReadWhatEachWouldAlone) {
    const AeroTables shared = fmtest::loadedTables(fmtest::syntheticFile());
    struct Point {
        float mach, altitudeM;
    };
    // The first aircraft starts high (50000 ft: 15240 m), the other low and fast; they cross.
    const std::vector<Point> a = {{0.9f, 15240.0f}, {1.3f, 12000.0f}, {0.5f, 3000.0f}, {0.9f, 15240.0f}};
    const std::vector<Point> b = {{1.8f, 300.0f}, {0.9f, 15240.0f}, {0.3f, -500.0f}, {2.6f, 18000.0f}};
    auto alone = [](const std::vector<Point>& path) {
        const AeroTables own = fmtest::loadedTables(fmtest::syntheticFile());
        AeroCoefficients c;
        c.tables = &own;
        std::vector<std::vector<float>> out;
        for (const Point& p : path) {
            c.refresh(p.mach, p.altitudeM);
            out.emplace_back(c.coef, c.coef + AeroTables::kTableCount);
        }
        return out;
    };
    const auto aloneA = alone(a), aloneB = alone(b);
    AeroCoefficients ca, cb;
    ca.tables = cb.tables = &shared;
    for (size_t i = 0; i < a.size(); ++i) {
        ca.refresh(a[i].mach, a[i].altitudeM);
        cb.refresh(b[i].mach, b[i].altitudeM);
        for (int k = 0; k < AeroTables::kTableCount; ++k) {
            EXPECT_EQ(ca.coef[k], aloneA[i][size_t(k)]) << i << " " << k;
            EXPECT_EQ(cb.coef[k], aloneB[i][size_t(k)]) << i << " " << k;
        }
    }
    // And each is the grid's own value: 50000 ft lies 2/3 of the way from row 17 to row 18
    // (16 x 3000 ft above -3000), Mach 0.9 half way from column 4 to 5.
    const AeroTables fresh = fmtest::loadedTables(fmtest::syntheticFile());
    const auto& g = fresh.grid[7];
    const float low = 0.5f * (g[17][4] + g[17][5]), high = 0.5f * (g[18][4] + g[18][5]);
    EXPECT_NEAR(fresh.lookup(7, 0.9f, 50000.0f), low + (high - low) * (2.0f / 3.0f), 1e-3f);
    EXPECT_NEAR(aloneA[0][7], fresh.lookup(7, 0.9f, 15240.0f * 3.28084f), 1e-4f);
}

TEST(AeroTables, ABadFileIsRefusedAndTheTablesStay) {
    const AtkFile good = fmtest::syntheticFile(1);
    const std::string bytes = encodeAtk(good);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    AeroTables t;
    ASSERT_TRUE(t.loadBytes(p, bytes.size(), "good"));
    const float before = t.grid[9][4][4];

    LogCapture log;
    // Every truncation, from the empty file to one byte short.
    for (size_t n = 0; n < bytes.size(); ++n) ASSERT_FALSE(t.loadBytes(p, n, "short")) << n;
    // One byte too many, engine counts that do not fit, a value that is not a number.
    std::string extra = bytes + '\0';
    EXPECT_FALSE(t.loadBytes(reinterpret_cast<const unsigned char*>(extra.data()), extra.size(), "long"));
    for (int32_t n : {-1, 2, 1000, std::numeric_limits<int32_t>::max()}) {
        std::string bad = bytes;
        std::string count;
        plat::le::put32(count, uint32_t(n));
        bad.replace(124, 4, count);
        EXPECT_FALSE(t.loadBytes(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), "count")) << n;
    }
    AtkFile nan = good;
    nan.tables[9][4] = std::numeric_limits<float>::quiet_NaN();
    const std::string nanBytes = encodeAtk(nan);
    EXPECT_FALSE(t.loadBytes(reinterpret_cast<const unsigned char*>(nanBytes.data()), nanBytes.size(), "nan"));

    EXPECT_EQ(t.grid[9][4][4], before);
    EXPECT_TRUE(log.contains("not used"));
    EXPECT_GE(log.lines().size(), bytes.size());  // one line per refused file
}

TEST(AeroTables, AnUnusableFileFliesTheDefaultTables) {
    ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/MD/Broken.atk", std::string(1000, 'x')));
    LogCapture log;
    AeroTables& broken = AeroTables::bind("Broken", AeroTables::kDefaultDirectory);
    AeroTables& missing = AeroTables::bind("NoSuchAircraft", AeroTables::kDefaultDirectory);
    AeroTables& unsafe = AeroTables::bind("..\\Resource\\MD\\F16", AeroTables::kDefaultDirectory);
    AeroTables& fallback = AeroTables::bind("default", AeroTables::kDefaultDirectory);
    ASSERT_TRUE(fallback.hasData());
    for (AeroTables* t : {&broken, &missing, &unsafe}) {
        EXPECT_TRUE(t->hasData());
        EXPECT_EQ(t->wingArea, fallback.wingArea);
        EXPECT_EQ(std::memcmp(t->grid, fallback.grid, sizeof t->grid), 0);
    }
    EXPECT_EQ(broken.name, "Broken");
    EXPECT_TRUE(log.contains("Broken"));
    EXPECT_TRUE(log.contains("NoSuchAircraft"));
    EXPECT_TRUE(log.contains("not a plain table name"));
    // The same entry is found again without another read.
    EXPECT_EQ(&AeroTables::bind("Broken", AeroTables::kDefaultDirectory), &broken);
}

}  // namespace
