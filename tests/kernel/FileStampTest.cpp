/*
 * Checks the file helpers, temporary files, the Blowfish block cipher and the stamp that marks a
 * file with a 6-byte trailer. The fixture makes a fresh folder the working directory, so a bare
 * name given to a helper and the same name given to path(), writeFile() or readFile() mean one
 * file. A trailer starts with 0x25 0x73 and is left out of the checksum, which is why stamping
 * twice gives the same bytes. Program path, working directory, log sinks and settings are shared
 * by the process, so tests that change them put them back.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "KernelTestUtil.h"
#include "kernel/Blowfish.h"
#include "kernel/FileHelpers.h"
#include "kernel/FileStamp.h"
#include "kernel/SimSettings.h"
#include "kernel/TempFile.h"
#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace {

// Runs each test with its temporary folder as the working directory and keeps the previous one in
// old_ for the tests that follow.
class FileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        old_ = plat::sys::workingDir();
        plat::sys::setWorkingDir(dir_);
    }
    void TearDown() override {
        // The process leaves the folder before the base class removes it; the other order would
        // delete the current directory.
        plat::sys::setWorkingDir(old_);
        TempDirTest::TearDown();
    }
    std::string old_;
};

TEST(FileHelpers, PathPieces) {
    // Both kinds of slash separate, and the last one of either kind decides: mixed/x\y gives y. A
    // name that ends in a separator gives an empty part.
    const struct { const char* in; const char* out; } names[] = {
        {"Resource\\Missions\\Single1.pms", "Single1.pms"}, {"a/b/c.txt", "c.txt"}, {"plain.ini", "plain.ini"},
        {"folder\\", ""}, {"mixed/x\\y", "y"}};
    for (auto& n : names) EXPECT_EQ(fileNamePart(n.in), n.out) << n.in;
    // The cast gives nullptr a pointer type; a null name yields an empty part.
    EXPECT_EQ(fileNamePart(static_cast<const char*>(nullptr)), "");

    EXPECT_TRUE(isRelativePath("Pilots\\Demo.ini"));
    // A leading slash of either kind makes a path absolute, as does a drive letter.
    EXPECT_FALSE(isRelativePath("\\Resource\\x"));
    EXPECT_FALSE(isRelativePath("C:\\Resource\\x"));
    EXPECT_FALSE(isRelativePath("/abs/path"));
    EXPECT_EQ(getScenarioFilePath("C:\\x.pms"), "C:\\x.pms");
    plat::sys::setProgramPathOverride("/opt/vexa/vexa");
    // The program's own name is dropped from the override and the relative path is appended as it
    // stands, with its backslash kept.
    EXPECT_EQ(getScenarioFilePath("Resource\\x.pms"), "/opt/vexa/Resource\\x.pms");
    plat::sys::setProgramPathOverride("");
}

TEST_F(FileTest, ExistenceLengthDeleteAndReadOnly) {
    writeFile("a.bin", "12345");
    EXPECT_TRUE(fileExists("a.bin"));
    EXPECT_TRUE(isFileReadable("A.BIN"));  // resolved without regard to case
    EXPECT_FALSE(fileExists("missing.bin"));
    std::filesystem::create_directory(path("sub"));
    EXPECT_FALSE(fileExists("sub"));
    EXPECT_EQ(getFileLength("a.bin"), 5);
    // A missing file gives -1, which cannot be the length of a real one.
    EXPECT_EQ(getFileLength("missing.bin"), -1);

    // Write permission is taken away by the helper and again by chmod, so the length below is
    // surely read from a read-only file.
    EXPECT_TRUE(setFileWritable("a.bin", false));
    ::chmod(path("a.bin").c_str(), 0444);
    EXPECT_EQ(getFileLength("a.bin"), 5);  // a read-only file still has its length
    EXPECT_TRUE(setFileWritable("a.bin", true));

    EXPECT_TRUE(deleteFile("a.bin"));
    EXPECT_FALSE(std::filesystem::exists(path("a.bin")));
    EXPECT_TRUE(deleteFile("a.bin"));  // nothing there: nothing left
    EXPECT_FALSE(deleteFile("sub"));   // a folder is not removed: not honest to say so

    EXPECT_TRUE(makeDirectories("x\\y\\z"));
    EXPECT_TRUE(std::filesystem::is_directory(path("x/y/z")));
    // Folders that are already there count as success.
    EXPECT_TRUE(makeDirectories("x\\y\\z"));

    writeFile("one.ini", "");
    writeFile("Two.INI", "");
    writeFile("three.txt", "");
    std::vector<std::string> list;
    EXPECT_TRUE(listFilesMatching("*.ini", list));
    // The pattern ignores case, and the comparison fixes the order as well: capital T (0x54) sorts
    // before small o (0x6F).
    EXPECT_EQ(list, (std::vector<std::string>{"Two.INI", "one.ini"}));
    std::set<std::string> set;
    EXPECT_FALSE(listFilesMatching("*.dat", set));
    EXPECT_NE(getFreeDiskSpace(), 0);
}

TEST_F(FileTest, TempFileAndCopy) {
    std::string content(40000, 'q');
    // The alphabet repeats every 26 bytes, so a piece copied from a wrong offset shows unless the
    // shift is a multiple of 26.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
    writeFile("rec.rec", content);
    {
        // With true the object works on a copy named tmp.tmp and deletes it at the end of the
        // block. With false, further down, it works on the named file itself and leaves it there.
        TempFile t("rec.rec", true);
        EXPECT_EQ(t.path(), "tmp.tmp");
        EXPECT_EQ(readFile("tmp.tmp"), content);
        // copyFrom appends to what the temporary file already holds: 40000 + 40000 = 80000 bytes.
        EXPECT_TRUE(t.copyFrom("rec.rec"));
        EXPECT_EQ(readFile("tmp.tmp").size(), 80000u);
        EXPECT_FALSE(t.copyFrom("missing"));
        // The numbers are a start and an end, not a start and a length: 10 to 20 gives the ten
        // bytes at offsets 10 to 19.
        EXPECT_TRUE(t.copyRange("part.bin", 10, 20));
        EXPECT_EQ(readFile("part.bin"), content.substr(10, 10));
        // An end of -1 means up to the end of the file. Offset 79990 lies in the second copy, at
        // 79990 - 40000 = 39990 of the content, so ten bytes remain.
        EXPECT_TRUE(t.copyRange("tail.bin", 79990, -1));
        EXPECT_EQ(readFile("tail.bin"), content.substr(39990));
        EXPECT_TRUE(t.truncate(100));
        EXPECT_EQ(getFileLength("tmp.tmp"), 100);
    }
    EXPECT_FALSE(std::filesystem::exists(path("tmp.tmp")));
    {
        TempFile keep("rec.rec", false);
        EXPECT_EQ(keep.path(), "rec.rec");
    }
    EXPECT_TRUE(std::filesystem::exists(path("rec.rec")));

    EXPECT_TRUE(copyFile("rec.rec", "copy.rec"));
    EXPECT_EQ(readFile("copy.rec"), content);
    EXPECT_FALSE(copyFile("missing", "copy.rec"));
    EXPECT_EQ(readFile("copy.rec"), content);  // unchanged after a failed copy
}

TEST(Blowfish, KnownVectors) {
    // Fixed answers catch a change that still scrambles each block but gives other bytes.
    const struct { uint8_t key[8], plain[8], cipher[8]; } v[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x51, 0x86, 0x6F, 0xD5, 0xB8, 0x5E, 0xCB, 0x8A}},
        {{0x30, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0, 0, 0, 0, 0, 0, 1}, {0x7D, 0x85, 0x6F, 0x9A, 0x61, 0x30, 0x63, 0xF2}},
    };
    for (auto& t : v) {
        Blowfish bf(t.key, 8);
        uint8_t b[8];
        // encryptBlock overwrites the block it is given, so it works on a copy of the constant
        // row.
        std::memcpy(b, t.plain, 8);
        bf.encryptBlock(b);
        EXPECT_EQ(std::memcmp(b, t.cipher, 8), 0);
    }
}

TEST_F(FileTest, StampVerifyTamper) {
    writeFile("pilot.ini", "[Player]\r\nName=Demo\r\n");
    EXPECT_FALSE(verifyStamp("pilot.ini"));  // no trailer
    ASSERT_TRUE(stampFile("pilot.ini"));
    std::string once = readFile("pilot.ini");
    // The text has 10 + 11 = 21 bytes and the trailer adds 6, so the trailer's two marker bytes
    // stand at offsets 21 and 22.
    EXPECT_EQ(once.size(), 27u);
    EXPECT_EQ(uint8_t(once[21]), 0x25);
    EXPECT_EQ(uint8_t(once[22]), 0x73);
    EXPECT_TRUE(verifyStamp("pilot.ini"));
    ASSERT_TRUE(stampFile("pilot.ini"));  // twice: 6 bytes longer, not 12, same trailer
    EXPECT_EQ(readFile("pilot.ini"), once);
    uint8_t t[6];
    // computeStamp ignores the trailer already in the file and therefore gives the same six bytes
    // again.
    ASSERT_TRUE(computeStamp("pilot.ini", t));
    EXPECT_EQ(std::memcmp(t, once.data() + 21, 6), 0);

    std::string tampered = once;
    // Offset 10 is the N of Name. Length and trailer stay as they were, so only the checksum can
    // reveal the change.
    tampered[10] = 'X';
    writeFile("pilot.ini", tampered);
    EXPECT_FALSE(verifyStamp("pilot.ini"));

    // The marker is present, but five bytes are one too few for a trailer.
    writeFile("five.bin", std::string("\x25\x73\x01\x02\x03", 5));
    EXPECT_FALSE(verifyStamp("five.bin"));
    writeFile("empty.bin", "");
    EXPECT_FALSE(verifyStamp("empty.bin"));
    EXPECT_TRUE(stampFile("empty.bin"));
    EXPECT_TRUE(verifyStamp("empty.bin"));
    EXPECT_FALSE(stampFile("missing.ini"));
    EXPECT_FALSE(std::filesystem::exists(path("missing.ini")));
    EXPECT_FALSE(verifyStamp("missing.ini"));
}

TEST(FileStamp, ChecksumWords) {
    // Words at offsets 0, 4 and 8 of a 9-byte file; the last one is the 9th byte and zeros.
    StampKey k = StampKey::builtIn();
    // The checksum adds the plain sum of the words and a sum reduced by the modulus. This modulus
    // is far above the values, so the reduction does nothing and the result is 6 + 6 = 12.
    k.modulus = 0x7FFFFFFF;
    FileStamp s(k);
    const uint8_t d[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    EXPECT_EQ(s.checksum(d, 9), (1u + 2 + 3) + (1u + 2 + 3));
    // A small modulus makes the reduction visible: 7 + 7 % 5 = 7 + 2 = 9.
    k.modulus = 5;
    FileStamp m(k);
    const uint8_t e[4] = {7, 0, 0, 0};
    EXPECT_EQ(m.checksum(e, 4), 7u + 2u);
    // A trailer at the end is left out of the checked bytes.
    const uint8_t t[10] = {7, 0, 0, 0, 0x25, 0x73, 9, 9, 9, 9};
    EXPECT_EQ(m.checksum(t, 10), 7u + 2u);
}

TEST(FileStamp, GoldenFileVerifiesWithTheBuiltInConstants) {
    // Files stamped by earlier builds must keep verifying: the constants never change.
    FileStamp s(StampKey::builtIn());
    EXPECT_TRUE(s.verifyStamp(std::string(VEXA_TEST_DATA) + "/kernel/stamp/golden.ini"));
    StampKey other = StampKey::builtIn();
    // One flipped bit must break the match, which shows that the iv enters the trailer and that
    // finding the marker alone is not enough.
    other.iv[0] ^= 1;
    EXPECT_FALSE(FileStamp(other).verifyStamp(std::string(VEXA_TEST_DATA) + "/kernel/stamp/golden.ini"));
}

TEST_F(FileTest, StampSettingsOverrideAndAreNeverLogged) {
    plat::sys::setProgramPathOverride(path("vexa"));
    // Destroyed here so that fromSettings() reads the sim.ibx written below, and once more
    // afterwards so that later tests do not inherit it.
    SimSettings::destroy();
    // A good key stands beside a malformed IV and a zero modulus: each value is judged by itself,
    // so the key is still taken.
    writeFile("sim.ibx", "[Stamp]\nKey=00112233445566778899AABBCCDDEEFF\nIV=zz\nModulus=0\n");
    std::string log;
    plat::dbg::setSink([&](const char* t) { log += t; });
    plat::log::setCapture([&](plat::log::Level, const std::string& t) { log += t + "\n"; });
    StampKey k = StampKey::fromSettings();
    // Both callbacks refer to the local log string and must be gone before it is.
    plat::log::setCapture({});
    plat::dbg::setSink({});
    plat::sys::setProgramPathOverride("");
    SimSettings::destroy();
    // The second pair of hex digits, 11, becomes byte 1 of the key.
    EXPECT_EQ(k.key[1], 0x11);
    EXPECT_EQ(k.iv, StampKey::builtIn().iv);            // malformed: built-in value
    EXPECT_EQ(k.modulus, StampKey::builtIn().modulus);  // 0 would divide by zero
    EXPECT_EQ(log.find("00112233"), std::string::npos);
    // Said naming the settings file, never with the value.
    EXPECT_NE(log.find("sim.ibx: [Stamp] IV is not 16 hex digits; the built-in value is used"), std::string::npos) << log;
}

}  // namespace
