#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformTestUtil.h"
#include "platform/fs.h"
#include "platform/ini.h"

using namespace plat;

namespace {
const std::string kFixture = std::string(VEXA_TEST_DATA) + "/platform/profile.ini";

std::string get(const char* sec, const char* key, const char* def, uint32_t size, uint32_t* count,
                const std::string& file = kFixture) {
    std::vector<char> buf(size + 8, '#');
    *count = ini::getString(sec, key, def, buf.data(), size, file.c_str());
    return std::string(buf.data());
}

// A double-NUL list as a vector of names.
std::vector<std::string> list(const std::vector<char>& buf) {
    std::vector<std::string> out;
    for (size_t i = 0; i < buf.size() && buf[i]; i += out.back().size() + 1) out.emplace_back(&buf[i]);
    return out;
}
}  // namespace

TEST(Ini, GetStringSemantics) {
    struct Row { const char *sec, *key, *def; uint32_t size; const char* out; uint32_t count; };
    const Row rows[] = {
        {"Menu", "PlayerMode", "d", 64, "2", 1},
        {"MENU", "playermode", "d", 64, "2", 1},                 // names ignore case
        {"Menu", "Indented ", "d", 64, "spaced value", 12},      // key verbatim, value trimmed
        {"Menu", "Indented", "d", 64, "d", 1},                   // keys are not trimmed
        {"Menu", "Empty", "dflt", 64, "", 0},                    // present but empty: not the default
        {"Menu", "Quoted", "d", 64, "  inside  ", 10},           // one pair of quotes removed
        {"Menu", "Single", "d", 64, "x", 1},
        {"Menu", "HalfQuote", "d", 64, "\"abc", 4},
        {"Menu", "ChangeAltBeta ", "d", 64, "with blank", 10},
        {"Menu", "ChangeAltBeta", "d", 64, "without blank", 13},
        {"Menu", "Dup", "d", 64, "first", 5},                    // first match wins
        {"Menu", "noequals line", "d", 64, "d", 1},
        {"Menu", "; Commented", "d", 64, "d", 1},
        {"Menu", "Eq", "d", 64, "a=b", 3},
        {"Menu", "Missing", "keep blanks  ", 64, "keep blanks  ", 13},  // default verbatim
        {"Menu", "Missing", nullptr, 64, "", 0},
        {"Nowhere", "PlayerMode", "def", 64, "def", 3},
        {"Menu", "Indented ", "d", 5, "spac", 4},                // cut at size-1
        {"Menu", "Missing", "longdefault", 5, "long", 4},
        {"Menu", "PlayerMode", "d", 1, "", 0},
        {"Tables", "t1", "d", 64, "one", 3},                     // text after "]" ignored
        {"[DebriefingStrings]", "d", "d", 64, "bracketed", 9},   // name runs to the last "]"
        {"DebriefingStrings", "d", "d", 64, "plain", 5},
        {"a]b", "k", "d", 64, "lastbracket", 11},
        {"LfOnly", "LF", "d", 64, "unix", 4},                    // LF lines read as well
    };
    const ini::View view(kFixture);  // the same answers from one reading
    for (const Row& r : rows) {
        uint32_t n = 0;
        EXPECT_EQ(get(r.sec, r.key, r.def, r.size, &n), r.out) << r.sec << "/" << r.key;
        EXPECT_EQ(n, r.count) << r.sec << "/" << r.key;
        std::vector<char> buf(r.size + 8, '#');
        EXPECT_EQ(view.getString(r.sec, r.key, r.def, buf.data(), r.size), r.count) << r.sec << "/" << r.key;
        EXPECT_EQ(std::string(buf.data()), r.out) << r.sec << "/" << r.key;
    }
    uint32_t n = 0;
    EXPECT_EQ(get("Menu", "PlayerMode", "missing file", 64, &n, "/no/such/file.ini"), "missing file");
    EXPECT_EQ(n, 12u);
}

TEST(Ini, GetInt) {
    struct Row { const char* key; int32_t def; uint32_t out; };
    const Row rows[] = {
        {"PlayerMode", 5, 2},   {"Number", 5, 12},       {"Negative", 5, uint32_t(-42)},
        {"Plus", 5, 7},         {"BlankNum", 5, 19},     {"Huge", 5, 0xFFFFFFFFu},
        {"Wrap64", 5, 1},       {"Hex", 5, 0},           {"NotNum", 5, 0},
        {"Empty", 5, 0},        {"Missing", -1, 0xFFFFFFFFu}, {"Missing", 999999, 999999},
        {"Quoted", 3, 0},
    };
    const ini::View view(kFixture);
    for (const Row& r : rows) {
        EXPECT_EQ(ini::getInt("menu", r.key, r.def, kFixture.c_str()), r.out) << r.key;
        EXPECT_EQ(view.getInt("menu", r.key, r.def), r.out) << r.key;
    }
    EXPECT_EQ(ini::getInt("Menu", "PlayerMode", -7, "/no/such/file.ini"), uint32_t(-7));
}

TEST(Ini, KeyAndSectionLists) {
    std::vector<char> buf(4000, '#');
    uint32_t n = ini::getString("Tables", nullptr, "", buf.data(), 4000, kFixture.c_str());
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(list(buf), std::vector<std::string>{"t1"});
    EXPECT_EQ(buf[3], '\0');

    n = ini::getSectionNames(buf.data(), 4000, kFixture.c_str());
    std::vector<std::string> secs{"Menu", "Tables", "[DebriefingStrings]", "DebriefingStrings", "a]b", "LfOnly"};
    EXPECT_EQ(list(buf), secs);
    size_t total = 0;
    for (auto& s : secs) total += s.size() + 1;
    EXPECT_EQ(n, total);

    // Too small: cut, double-NUL terminated, size-2.
    std::vector<char> small(12, '#');
    n = ini::getSectionNames(small.data(), 10, kFixture.c_str());
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(small.data(), 10), std::string("Menu\0Tab\0\0", 10));
    n = ini::getString("Menu", nullptr, "", small.data(), 10, kFixture.c_str());
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(small[8], '\0');
    EXPECT_EQ(small[9], '\0');

    n = ini::getString("Nowhere", nullptr, "", buf.data(), 4000, kFixture.c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
    n = ini::getSectionNames(buf.data(), 4000, "/no/such/file.ini");
    EXPECT_EQ(n, 0u);
}

TEST(Ini, WriteStringKeepsLinesAndWritesCrlf) {
    TempTree t;
    t.file("w.ini", "; head comment\n[Menu]\nPlayerMode=1\n; keep me\n\n[Sound]\nVol=3\n");
    std::string f = t.path("W.INI");  // found without regard to case
    EXPECT_TRUE(ini::writeString("menu", "playermode", "2", f.c_str()));
    EXPECT_EQ(ini::getInt("Menu", "PlayerMode", 0, f.c_str()), 2u);  // our write invalidates the cache
    EXPECT_TRUE(ini::writeString("Menu", "New", "v", f.c_str()));
    EXPECT_TRUE(ini::writeString("History1", "PlayMovie", "1", f.c_str()));
    EXPECT_EQ(t.content("w.ini"),
              "; head comment\r\n[Menu]\r\nplayermode=2\r\n; keep me\r\nNew=v\r\n\r\n[Sound]\r\nVol=3\r\n"
              "[History1]\r\nPlayMovie=1\r\n");
    EXPECT_TRUE(ini::writeString("Menu", "New", nullptr, f.c_str()));    // null value: key goes
    EXPECT_TRUE(ini::writeString("Sound", nullptr, nullptr, f.c_str())); // null key: section goes
    EXPECT_TRUE(ini::writeString("Nowhere", nullptr, nullptr, f.c_str()));
    EXPECT_EQ(t.content("w.ini"),
              "; head comment\r\n[Menu]\r\nplayermode=2\r\n; keep me\r\n\r\n[History1]\r\nPlayMovie=1\r\n");
    uint32_t n = 0;
    EXPECT_EQ(get("Sound", "Vol", "gone", 64, &n, f), "gone");

    // A new file is created; line breaks cannot add keys.
    std::string nf = t.path("new.ini");
    EXPECT_TRUE(ini::writeString("Sec", "Key ", "  val  ", nf.c_str()));
    EXPECT_EQ(t.content("new.ini"), "[Sec]\r\nKey =  val  \r\n");
    EXPECT_EQ(get("Sec", "Key ", "d", 64, &n, nf), "val");
    EXPECT_FALSE(ini::writeString("Sec", "Key", "a\r\nInjected=1", nf.c_str()));
    EXPECT_FALSE(ini::writeString("Sec", "K=ey", "a", nf.c_str()));
    EXPECT_FALSE(ini::writeString(nullptr, "K", "a", nf.c_str()));
    EXPECT_FALSE(ini::writeString("Sec", "K", "a", t.path("nodir/x.ini").c_str()));
    EXPECT_EQ(t.content("new.ini"), "[Sec]\r\nKey =  val  \r\n");
}

TEST(Ini, CacheSeesOutsideChanges) {
    TempTree t;
    t.file("c.ini", "[S]\nk=1\n");
    std::string f = t.path("c.ini");
    EXPECT_EQ(ini::getInt("S", "k", 0, f.c_str()), 1u);
    t.file("c.ini", "[S]\nk=22\n");  // a different size is seen at once
    EXPECT_EQ(ini::getInt("S", "k", 0, f.c_str()), 22u);
    t.file("c.ini", "[S]\nk=33\n");  // same size, maybe the same mtime tick
    fs::setLastWriteNs(f, 1000);
    EXPECT_EQ(ini::getInt("S", "k", 0, f.c_str()), 33u);
    std::remove(f.c_str());
    EXPECT_EQ(ini::getInt("S", "k", -1, f.c_str()), 0xFFFFFFFFu);
    ini::clearCache();
}

// Two rewrites the stamps cannot show: forgetting one file, by a name as the readers take it,
// shows its new text while the other still answers from the cache.
TEST(Ini, ForgetDropsOneFile) {
    TempTree t;
    ASSERT_TRUE(sys::setWorkingDir(t.root()));
    for (const char* name : {"a.ini", "b.ini"}) {
        t.file(name, "[S]\nk=1\n");
        fs::setLastWriteNs(t.path(name), 1000);
        EXPECT_EQ(ini::getInt("S", "k", 0, name), 1u);
        t.file(name, "[S]\nk=2\n");
        fs::setLastWriteNs(t.path(name), 1000);
    }
    ini::forget(".\\A.INI");
    EXPECT_EQ(ini::getInt("S", "k", 0, "a.ini"), 2u);
    EXPECT_EQ(ini::getInt("S", "k", 0, "b.ini"), 1u);
    ini::forget(nullptr);
    ini::forget("");
    ini::clearCache();
}

// A view answers from the reading it was made with; the next view sees the file as it is now.
TEST(Ini, ViewKeepsItsReading) {
    TempTree t;
    const std::string longValue(300, 'v');  // the string form is not cut
    t.file("v.ini", "[S]\nk=1\nlong=" + longValue + "\n");
    const std::string f = t.path("v.ini");
    const ini::View before(f);
    ASSERT_TRUE(before.found());
    t.file("v.ini", "[S]\nk=22\n");
    EXPECT_EQ(before.getInt("S", "k", 0), 1u);
    EXPECT_EQ(before.getString("s", "LONG"), longValue);
    const ini::View after(f);
    EXPECT_EQ(after.getInt("S", "k", 0), 22u);
    EXPECT_EQ(after.getString("S", "long", "gone"), "gone");
    EXPECT_EQ(after.getString("S", nullptr, "d"), "d");
    EXPECT_EQ(after.getString(nullptr, "k", "d"), "d");
    std::vector<char> buf(64, '#');
    EXPECT_EQ(after.getSectionNames(buf.data(), 64), 2u);
    EXPECT_EQ(list(buf), std::vector<std::string>{"S"});

    const ini::View missing(t.path("none.ini"));
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.getInt("S", "k", -3), uint32_t(-3));
    EXPECT_EQ(missing.getString("S", "k", "def"), "def");
    ini::clearCache();
}

TEST(Ini, RelativeNamesMeanTheWorkingFolder) {
    TempTree t;
    t.file("Camera.ini", "[Cam]\nzoom=3\n");
    ASSERT_TRUE(sys::setWorkingDir(t.root()));
    EXPECT_EQ(ini::getInt("cam", "ZOOM", 0, ".\\camera.ini"), 3u);
    EXPECT_EQ(ini::getInt("cam", "ZOOM", 0, "CAMERA.INI"), 3u);
}

// A name whose case differs from the folders' is read many times over: each read still follows
// the folders as they are now and the working folder it is read in.
TEST(Ini, AFoldedNameFollowsItsFoldersAndTheWorkingFolder) {
    TempTree a, b;
    a.file("Menu/Dat/s.ini", "[S]\nk=1\n");
    b.file("Menu/Dat/s.ini", "[S]\nk=3\n");
    ASSERT_TRUE(sys::setWorkingDir(a.root()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ini::getInt("S", "k", 0, "Menu/DAT/s.ini"), 1u) << i;
    ASSERT_TRUE(sys::setWorkingDir(b.root()));
    EXPECT_EQ(ini::getInt("S", "k", 0, "Menu/DAT/s.ini"), 3u);
    ASSERT_TRUE(sys::setWorkingDir(a.root()));
    EXPECT_EQ(ini::getInt("S", "k", 0, "Menu/DAT/s.ini"), 1u);
    // The folder it was found in goes; one of another case takes its place.
    std::filesystem::rename(a.path("Menu/Dat"), a.path("Menu/Old"));
    a.file("Menu/dat/s.ini", "[S]\nk=2\n");
    EXPECT_EQ(ini::getInt("S", "k", 0, "Menu/DAT/s.ini"), 2u);
    std::filesystem::remove_all(a.path("Menu/dat"));
    EXPECT_EQ(ini::getInt("S", "k", -1, "Menu/DAT/s.ini"), 0xFFFFFFFFu);
    ini::clearCache();
}
