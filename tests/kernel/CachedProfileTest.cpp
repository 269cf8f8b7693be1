/*
 * Exercises a cache of ini files that holds parsed contents in memory slots and keeps a binary
 * twin of each file on disk. A miss is answered from the ini file and fills a slot by way of the
 * twin; later reads of the same file are answered from the slot. The slots, the platform's own ini
 * cache and the twins hold state separately, so a test that wants a fresh read has to clear both
 * caches. The virtual clock makes the use times, which decide the eviction, move under the test's
 * control.
 */
#include <cstring>
#include <string>

#include "KernelTestUtil.h"
#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/time.h"

namespace {

class CachedProfileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        plat::time::useVirtualClock(true);
        plat::time::advanceVirtualMs(1000);
        CachedProfile::instance().clear();
        CachedProfile::instance().setReloadEveryRead(false);
        plat::ini::clearCache();
    }
    void TearDown() override {
        CachedProfile::instance().clear();
        plat::time::useVirtualClock(false);
        TempDirTest::TearDown();
    }
    std::string read(const char* sec, const char* key, const char* file, const char* def = "dflt") {
        // Values longer than 63 characters would be cut here, so test data has to stay shorter.
        char buf[64];
        getCachedProfileString(sec, key, def, buf, sizeof buf, path(file).c_str());
        return buf;
    }
};

TEST_F(CachedProfileTest, TwinIsCreatedWithTheIniTime) {
    writeFile("Screen.ini", "[Main]\r\nTitle=Hello\r\nEmpty=\r\n[Other]\r\nX=1\r\n");
    EXPECT_TRUE(refreshTwin(path("Screen.ini"), path("Screen.bin")));
    // The twin takes over the ini file's write time, and equal times are what marks it as up to
    // date later.
    EXPECT_EQ(plat::fs::lastWriteNs(path("Screen.bin")), plat::fs::lastWriteNs(path("Screen.ini")));
    CachedProfile::Content c;
    ASSERT_TRUE(CachedProfile::parseTwin(readFile("Screen.bin"), c));
    EXPECT_EQ(c["Main"]["Title"], "Hello");
    EXPECT_EQ(c["Main"]["Empty"], "");
    EXPECT_EQ(c["Other"]["X"], "1");
    // Record layout: length counting the NUL, characters, NUL.
    std::string bytes = readFile("Screen.bin");
    // The first string is the section name: "Main" and its NUL make 5, stored as a little-endian
    // 32-bit number ahead of the characters.
    EXPECT_EQ(plat::le::get32(reinterpret_cast<const unsigned char*>(bytes.data())), 5u);
    EXPECT_EQ(bytes.substr(4, 5), std::string("Main\0", 5));

    writeFile("empty.ini", "");
    // An empty ini file and a missing one both report false.
    EXPECT_FALSE(refreshTwin(path("empty.ini"), path("empty.bin")));
    EXPECT_FALSE(refreshTwin(path("none.ini"), path("none.bin")));
}

TEST_F(CachedProfileTest, HitsMissesAndFallbacks) {
    writeFile("A.ini", "[Main]\r\nTitle=Hello\r\nEmpty=\r\nNum=42\r\nb=2\r\na=1\r\n");
    auto& c = CachedProfile::instance();
    // The counters belong to the singleton and may already have run up in other tests, so the
    // checks use differences.
    uint64_t misses = c.misses(), hits = c.hits();
    EXPECT_EQ(read("Main", "Title", "A.ini"), "Hello");  // miss: answered by the fallback, fills a slot
    EXPECT_EQ(c.misses(), misses + 1);
    EXPECT_TRUE(c.isCached(path("A.ini").c_str()));
    EXPECT_TRUE(c.isCached(path("a.INI").c_str()));  // paths compare without case
    EXPECT_EQ(read("Main", "Title", "A.ini"), "Hello");
    EXPECT_EQ(c.hits(), hits + 1);

    char buf[64];
    EXPECT_EQ(getCachedProfileString("Main", "Empty", "dflt", buf, sizeof buf, path("A.ini").c_str()), 0u);
    EXPECT_STREQ(buf, "");                                   // present but empty: not the default
    EXPECT_EQ(read("MAIN", "TITLE", "A.ini"), "Hello");      // other case: found through the fallback
    EXPECT_EQ(read("Main", "Missing", "A.ini"), "dflt");
    EXPECT_EQ(getCachedProfileInt("Main", "Num", -5, path("A.ini").c_str()), 42);
    EXPECT_EQ(getCachedProfileInt("Main", "Nope", -5, path("A.ini").c_str()), -5);

    // Key list in map order (sorted), first name's length returned.
    EXPECT_EQ(getCachedProfileString("Main", nullptr, "", buf, sizeof buf, path("A.ini").c_str()), 5u);
    EXPECT_STREQ(buf, "Empty");
    const char* p = buf;
    std::string names;
    // The names are each closed by a NUL and the list by one more, so an empty name ends the walk.
    while (*p) { names += std::string(p) + ","; p += std::strlen(p) + 1; }
    // Sorting goes by character code, which puts the capitals before a and b.
    EXPECT_EQ(names, "Empty,Num,Title,a,b,");
    char tiny[8];
    getCachedProfileString("Main", nullptr, "", tiny, sizeof tiny, path("A.ini").c_str());
    // "Empty" and its NUL take 6 of the 8 bytes; "Num" does not fit in the rest, so it is dropped
    // whole and the closing NUL lands at index 6.
    EXPECT_STREQ(tiny, "Empty");  // only whole names
    EXPECT_EQ(tiny[6], '\0');

    // Truncation to size - 1.
    char four[4];
    EXPECT_EQ(getCachedProfileString("Main", "Title", "", four, sizeof four, path("A.ini").c_str()), 3u);
    EXPECT_STREQ(four, "Hel");
}

TEST_F(CachedProfileTest, AHitRefreshesTheUseTime) {
    // Counted from the start, f1 is read at 10 ms, f2 at 20, and f1 again at 30; f3 to f6 follow
    // at 40 to 70 and fill the six slots. When f7 comes at 80, the oldest use is that of f2.
    for (int i = 1; i <= 7; ++i) {
        std::string name = "f" + std::to_string(i) + ".ini";
        writeFile(name, "[S]\r\nK=" + std::to_string(i) + "\r\n");
        plat::time::advanceVirtualMs(10);
        EXPECT_EQ(read("S", "K", name.c_str()), std::to_string(i));
        if (i == 2) {
            plat::time::advanceVirtualMs(10);
            read("S", "K", "f1.ini");  // a hit refreshes the use time of f1 ...
        }
    }
    auto& c = CachedProfile::instance();
    EXPECT_TRUE(c.isCached(path("f1.ini").c_str()));   // ... so f2 was the least recently used
    EXPECT_FALSE(c.isCached(path("f2.ini").c_str()));
    EXPECT_TRUE(c.isCached(path("f7.ini").c_str()));
    plat::time::advanceVirtualMs(10);
    read("S", "K", "f3.ini");
    read("S", "K", "f2.ini");  // miss: takes the slot of f1, now the oldest
    // The isCached() call on f1 above did not count as a use, or f1 would have been newer than f4
    // and kept its slot.
    EXPECT_FALSE(c.isCached(path("f1.ini").c_str()));
    EXPECT_TRUE(c.isCached(path("f3.ini").c_str()));
}

TEST_F(CachedProfileTest, SeventhFileEvictsTheFirst) {
    for (int i = 1; i <= 7; ++i) {
        std::string name = "g" + std::to_string(i) + ".ini";
        writeFile(name, "[S]\r\nK=v\r\n");
        // Without this step the files would share one use time and the oldest would not be defined
        // by the clock.
        plat::time::advanceVirtualMs(5);
        read("S", "K", name.c_str());
    }
    EXPECT_FALSE(CachedProfile::instance().isCached(path("g1.ini").c_str()));
    EXPECT_TRUE(CachedProfile::instance().isCached(path("g2.ini").c_str()));
}

TEST_F(CachedProfileTest, StaleTwinKeepsOldValuesUntilTheTimeChanges) {
    writeFile("s.ini", "[S]\r\nK=old\r\n");
    int64_t t = plat::fs::lastWriteNs(path("s.ini"));
    EXPECT_EQ(read("S", "K", "s.ini"), "old");
    writeFile("s.ini", "[S]\r\nK=new\r\n");
    // Putting the old time back makes the twin look current although the text has changed: times
    // are compared, not contents.
    plat::fs::setLastWriteNs(path("s.ini"), t);
    CachedProfile::instance().clear();
    plat::ini::clearCache();
    read("S", "K", "s.ini");             // miss (answered by the file itself), slot from the old twin
    EXPECT_EQ(read("S", "K", "s.ini"), "old");
    // A shift of 1000 ns is enough for the twin to count as stale and be built again on the next
    // miss.
    plat::fs::setLastWriteNs(path("s.ini"), t + 1000);
    CachedProfile::instance().clear();
    read("S", "K", "s.ini");
    EXPECT_EQ(read("S", "K", "s.ini"), "new");
}

TEST_F(CachedProfileTest, DamagedTwinIsDiscardedAndRebuilt) {
    writeFile("d.ini", "[S]\r\nK=good\r\n");
    ASSERT_TRUE(refreshTwin(path("d.ini"), path("d.bin")));
    int64_t t = plat::fs::lastWriteNs(path("d.ini"));
    std::string bad;
    plat::le::put32(bad, 0x7fffffff);  // a length far beyond the file
    bad += "S";
    writeFile("d.bin", bad);
    // With equal times the twin would be kept, so the damage has to be found by parsing it.
    plat::fs::setLastWriteNs(path("d.bin"), t);  // looks up to date
    read("S", "K", "d.ini");
    EXPECT_TRUE(CachedProfile::instance().isCached(path("d.ini").c_str()));
    EXPECT_EQ(read("S", "K", "d.ini"), "good");
    CachedProfile::Content c;
    EXPECT_TRUE(CachedProfile::parseTwin(readFile("d.bin"), c));
    EXPECT_EQ(c["S"]["K"], "good");

    // In turn: fewer than four length bytes, a length of 2 with one byte left, two characters with
    // no closing NUL, and a length of 0, which cannot even count the NUL. The explicit sizes keep
    // the embedded NULs in the strings.
    const std::string cut[] = {std::string("\x05\0\0", 3), std::string("\x02\0\0\0a", 5),
                               std::string("\x02\0\0\0ab", 6), std::string("\0\0\0\0", 4)};
    for (const std::string& b : cut) EXPECT_FALSE(CachedProfile::parseTwin(b, c));
    // The map held S and K before these calls, so a failed parse must empty it and not leave old
    // or partial content. Empty input, by contrast, is a valid twin.
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(CachedProfile::parseTwin("", c));
}

TEST_F(CachedProfileTest, ReloadEveryReadAndFolderRefresh) {
    std::filesystem::create_directory(path("Dat"));
    writeFile("Dat/one.ini", "[S]\r\nK=1\r\n");
    writeFile("Dat/Two.INI", "[S]\r\nK=2\r\n");
    // A folder with a matching name ending must not upset the refresh, and Two.INI shows that the
    // ending is matched in either case.
    std::filesystem::create_directory(path("Dat/sub.ini"));
    refreshTwinsInFolder(path("Dat"));
    EXPECT_TRUE(std::filesystem::exists(path("Dat/one.bin")));
    EXPECT_TRUE(std::filesystem::exists(path("Dat/Two.bin")));

    auto& c = CachedProfile::instance();
    c.setReloadEveryRead(true);
    read("S", "K", "Dat/one.ini");
    uint64_t misses = c.misses();
    read("S", "K", "Dat/one.ini");
    // The same file was read just before, so without the switch this would have been a hit.
    EXPECT_EQ(c.misses(), misses + 1);
    c.setReloadEveryRead(false);
}

}  // namespace
