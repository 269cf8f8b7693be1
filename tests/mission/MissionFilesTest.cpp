/*
 * Tests the helpers that missions use for text and files: the keyword dictionary, the checks on
 * file names and paths, the unscrambling of aircraft data, and path geometry. The dictionary, name
 * and geometry tests need no set-up. The aircraft data tests share a fixture that works in a
 * temporary folder, where each test writes settings and sources before calling
 * prepareAircraftDataFiles().
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "MMotion/Path.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/AircraftDataFiles.h"
#include "kernel/AircraftDataScramble.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {

// Lookups ignore case. The size is checked again at the end because an unknown keyword would be
// entered with 0; the unchanged 356 shows that words such as Green and None are real entries whose
// value is 0.
TEST(KeywordDictionary, HoldsEveryKeywordOnceAndTheFirstValueWins) {
    EnumRegistry d;
    d.build();
    EXPECT_EQ(d.size(), 356u);
    const std::pair<const char*, int> cases[] = {
        {"RUNAWAY", 13}, {"runaway", 13}, {"RunAway", 13}, {"Napalm", 520}, {"Naplam", 520}, {"None", 0},
        {"[None]", 0},   {"ResponseVal_10", 540}, {"SWITCHBRAIN", 1000}, {"TARGET_MISSED", 39}, {"GETMISSIONVAR", 41},
        {"Blue", 1},     {"Red", 2}, {"Green", 0}, {"NoneControllable", 8}, {"INDIA", 10}, {"Don't Care", 2},
        {"Chopper Dust", 10}, {"SCORINGSTATUS", 28}, {"PATH", 16}, {"IP", 11}, {"ControlledAircraft", 28}};
    for (auto [k, v] : cases) EXPECT_EQ(d.lookup(k), v) << k;
    EXPECT_EQ(d.size(), 356u);
}

// Three unknown words raise the size from 356 to 359, and the next build removes them. The
// trailing space in one of them counts, so words are not trimmed.
TEST(KeywordDictionary, UnknownKeywordsAreEnteredWithZeroUntilTheNextBuild) {
    EnumRegistry d;
    d.build();
    for (const char* k : {"ResponseVal10", "F16 ", ""}) EXPECT_EQ(d.lookup(k), 0) << k;
    EXPECT_EQ(d.size(), 359u);
    int32_t v = -1;
    EXPECT_TRUE(d.find("F16 ", v));
    d.build();
    EXPECT_EQ(d.size(), 356u);
    EXPECT_FALSE(d.find("F16 ", v));
}

// Separators, colons and control characters go first, then the outer blanks. The test for a bare
// dot name comes after that: two backslashes and two dots shrink to two dots and give an empty
// name.
TEST(FileNameSafety, SafeComponentKeepsOnePlainName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Maverick", "Maverick"}, {"  Ice Man ", "Ice Man"}, {"..\\x", "..x"}, {"a/b\\c:d", "abcd"},
        {"..", ""}, {".", ""}, {"", ""}, {" \t ", ""}, {"\\\\..", ""}, {"x\ny", "xy"}};
    for (auto [in, out] : cases) EXPECT_EQ(safeComponent(in), out) << in;
}

// An empty result means refusal. Going up is allowed as long as the path stays below the root, so
// sub/../a.wav is accepted, while one more step up, an absolute path or a drive letter is not.
TEST(FileNameSafety, ResolveUnderKeepsPathsInsideTheirRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.wav", "R\\a.wav"},         {"sub\\a.wav", "R\\sub\\a.wav"}, {"sub/../a.wav", "R\\a.wav"},
        {".\\a.wav", "R\\a.wav"},      {"..\\a.wav", ""},              {"sub\\..\\..\\a.wav", ""},
        {"\\etc\\passwd", ""},         {"/etc/passwd", ""},            {"C:\\x.wav", ""},
        {"", ""},                      {"..", ""}};
    for (auto [in, out] : cases) EXPECT_EQ(resolveUnder("R\\", in), out) << in;
    EXPECT_EQ(resolveUnder("R", "a"), "R\\a");
}

class AircraftDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into the text it is given, so it needs a string that can
        // be changed.
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_skp_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        plat::sys::setProgramPathOverride(dir + "/vexa");
        plat::ini::clearCache();
        // Drops the settings already read, so the next use reads the file written by the test.
        SimSettings::destroy();
    }
    void TearDown() override {
        // A test's sink refers to a string local to that test, so it is removed before the
        // clean-up can log anything.
        plat::dbg::setSink(nullptr);
        plat::sys::setProgramPathOverride("");
        SimSettings::destroy();
        plat::ini::clearCache();
        std::filesystem::remove_all(dir);
    }
    void settings(const std::string& text) { std::ofstream(dir + "/sim.ibx", std::ios::binary) << text; }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Writes the scrambled sources but the one given (-1: all).
    void sources(int missing) {
        std::filesystem::create_directories(dir + "/data");
        for (int i = 0; i < kAircraftDataFileCount; ++i) {
            if (i == missing) continue;
            std::string text = "aircraft " + std::to_string(i) + std::string(size_t(i) * 300, char('a' + i));
            // Every file starts with a new scrambler, so nothing carries over from the file
            // before. File 2, for example, is its title followed by 600 times the letter c.
            AircraftDataScramble s;
            for (char& c : text) c = char(s.apply(uint8_t(c)));
            std::ofstream(dir + "/data/" + kAircraftDataFiles[i].source, std::ios::binary) << text;
        }
    }
    std::string dir;
};

TEST_F(AircraftDataTest, EveryTargetIsTheUnscrambledSource) {
    settings("[Path]\r\nAircraftDb_Path=" + dir + "/data\r\n");
    sources(-1);
    ASSERT_TRUE(prepareAircraftDataFiles());
    for (int i = 0; i < kAircraftDataFileCount; ++i)
        EXPECT_EQ(read(dir + "/data/" + kAircraftDataFiles[i].target),
                  "aircraft " + std::to_string(i) + std::string(size_t(i) * 300, char('a' + i)));
}

// The files are handled in order and the first missing one ends the work. Only source 7 is
// missing, so targets 0 to 6 exist and the later ones do not, although their sources are there.
TEST_F(AircraftDataTest, AMissingSourceStopsTheRest) {
    settings("[Path]\r\nAircraftDb_Path=" + dir + "/data\r\n");
    sources(7);
    EXPECT_FALSE(prepareAircraftDataFiles());
    for (int i = 0; i < kAircraftDataFileCount; ++i)
        EXPECT_EQ(std::filesystem::exists(dir + "/data/" + kAircraftDataFiles[i].target), i < 7) << i;
}

TEST_F(AircraftDataTest, NoFolderSettingIsReported) {
    settings("[Path]\r\n");
    std::string log;
    plat::dbg::setSink([&](const char* t) { log += t; });
    EXPECT_FALSE(prepareAircraftDataFiles());
    EXPECT_EQ(log, "No vexa.ibx\n");
}

// A path of 1 or 1001 vertices is refused and holds none. In the path of three, the first leg runs
// 0.1 along y with heading 0 and the second 100 along x with heading pi/2. The turn between them
// is split in half, +pi/4 at the end of one leg and -pi/4 at the start of the next.
TEST(PathGeometry, LegsAndLengths) {
    Path bad(1), tooMany(1001);
    EXPECT_FALSE(bad.hasVertices());
    EXPECT_FALSE(tooMany.hasVertices());
    Path p(3);
    p.setVertex(0, Vec3(0, 0, 0));
    p.setVertex(1, Vec3(0, 0, 0));  // a zero leg moves its end 0.1 along y
    p.setVertex(2, Vec3(100, 0.1f, 0));
    p.buildLegs();
    ASSERT_EQ(p.legs().size(), 2u);
    EXPECT_FLOAT_EQ(p.vertex(1).y, 0.1f);
    EXPECT_FLOAT_EQ(p.legs()[0].heading, 0.0f);
    EXPECT_FLOAT_EQ(p.legs()[1].heading, 1.5707964f);
    EXPECT_FLOAT_EQ(p.legs()[1].startHeadingTurn, -0.7853982f);
    EXPECT_FLOAT_EQ(p.legs()[0].endHeadingTurn, 0.7853982f);
    // The indices may be given in falling order; the legs add up to 0.1 + 100.
    EXPECT_NEAR(p.lengthBetween(2, 0), 100.1f, 1e-3f);
    EXPECT_GT(p.pathNumber(), bad.pathNumber());
}

}  // namespace
