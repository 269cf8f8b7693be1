/*
 * Exercises file access through names with backslashes, drive letters and any letter case, against
 * a temporary tree on a case-sensitive disk. Names are resolved to the spelling on disk first, and
 * the open, query, copy, rename and write calls are then checked both by their results and by what
 * the tree holds. The later tests cover pipes in place of files and writers killed midway, where
 * an atomic write must leave a whole file and clear up stale temporaries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatformTestUtil.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "support/KillWhileWriting.h"

using namespace plat;

namespace {
// Each test gets a fresh tree whose root stands for the root of every drive, with Work as the
// current directory, so "\\x" and "C:\\x" start at the root and a bare name starts in Work. The
// clash directory holds two names that differ only in case, for the tie-breaking rows.
struct FsTree : ::testing::Test {
    TempTree t;
    void SetUp() override {
        t.file("Resource/Recorder/Mission1.REC", "rec");
        t.file("clash/ABC.txt");
        t.file("clash/abc.TXT");
        t.file("Work/Camera.ini", "[Camera]\r\n");
        t.dir("Work/Sub");
        t.dir("DAT");
        fs::setDriveRoot(t.root());
        ASSERT_TRUE(sys::setWorkingDir(t.path("Work")));
    }
    // The drive root is program-wide, so it is reset before the tree it points to is gone.
    void TearDown() override { fs::setDriveRoot(""); }
};
}  // namespace

TEST_F(FsTree, ResolutionTable) {
    struct Row { std::string in, out; };
    // Each part of a path is matched on its own: an exact name first, then one that differs only
    // in case. For "abc.txt" neither clash file is exact, and 'A' (0x41) sorts before 'a' (0x61),
    // so ABC.txt is chosen. After a part that does not exist, the rest is kept as given, which is
    // why "resource" stays in lower case under Missing.
    const Row rows[] = {
        {"\\Resource\\recorder\\MISSION1.rec", "Resource/Recorder/Mission1.REC"},
        {"C:\\resource/RECORDER/mission1.rec", "Resource/Recorder/Mission1.REC"},
        {"d:/resource", "Resource"},
        {"camera.INI", "Work/Camera.ini"},
        {".\\camera.ini", "Work/Camera.ini"},
        {"..\\resource\\recorder", "Resource/Recorder"},
        {"sub\\..\\.\\CAMERA.ini", "Work/Camera.ini"},
        {"SUB\\New\\Thing.TXT", "Work/Sub/New/Thing.TXT"},  // missing part keeps the given case
        {"\\clash\\abc.txt", "clash/ABC.txt"},             // no exact: first in byte order
        {"\\clash\\abc.TXT", "clash/abc.TXT"},             // exact wins
        {"\\dat\\", "DAT"},
        {"\\Missing\\resource", "Missing/resource"},
    };
    for (const Row& r : rows) EXPECT_EQ(fs::resolve(r.in), t.path(r.out)) << r.in;
    // A leading "/" is a Linux path, still matched without regard to case.
    std::string abs = t.root() + "/RESOURCE/recorder";
    EXPECT_EQ(fs::resolve(abs), t.path("Resource/Recorder"));
    EXPECT_EQ(fs::resolve(t.root() + "\\Work\\camera.ini"), t.path("Work/Camera.ini"));
    // Absolute names, clean and not: each the same file, its status filled on the way.
    for (const std::string& in : {t.root() + "/Work/Camera.ini", t.root() + "//Work/./Camera.ini",
                                  t.root() + "/Work/Sub/../Camera.ini", t.root() + "/work/camera.ini"}) {
        fs::FileInfo info;
        EXPECT_EQ(fs::resolve(in, info), t.path("Work/Camera.ini")) << in;
        EXPECT_TRUE(info.exists && info.regular) << in;
        // "[Camera]" and its CR LF make 8 + 2 = 10 bytes.
        EXPECT_EQ(info.size, 10) << in;
    }
    // A missing file still resolves to a usable path, as needed to create it; only the status
    // tells that it is not there.
    fs::FileInfo none;
    EXPECT_EQ(fs::resolve(t.root() + "/Work/none.ini", none), t.path("Work/none.ini"));
    EXPECT_FALSE(none.exists);
}

TEST(Fs, IsAbsolute) {
    EXPECT_TRUE(fs::isAbsolute("/usr"));
    EXPECT_TRUE(fs::isAbsolute("\\Resource"));
    EXPECT_TRUE(fs::isAbsolute("C:\\x"));
    // A drive letter and colon are enough; no separator has to follow.
    EXPECT_TRUE(fs::isAbsolute("a:b"));
    EXPECT_FALSE(fs::isAbsolute("Resource\\x"));
    EXPECT_FALSE(fs::isAbsolute(""));
}

TEST_F(FsTree, NewFilesKeepOnDiskCaseAndAreFoundAgain) {
    FILE* f = fs::open("..\\resource\\recorder\\NEW.rec", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb", f);
    std::fclose(f);
    EXPECT_EQ(t.content("Resource/Recorder/NEW.rec"), "a\nb");  // no text translation
    EXPECT_EQ(fs::resolve("\\RESOURCE\\Recorder\\new.REC"), t.path("Resource/Recorder/NEW.rec"));
    EXPECT_TRUE(fs::makeDirs("\\resource\\Recorder\\Deep\\Er"));
    EXPECT_TRUE(std::filesystem::is_directory(t.path("Resource/Recorder/Deep/Er")));
    EXPECT_TRUE(fs::makeDirs("\\Resource\\Recorder\\Deep\\Er"));  // already there
    // Making a directory that already exists counts as success, here under another spelling.
    // Unlike makeDirs, makeDir creates no missing parents, so the next call fails.
    EXPECT_TRUE(fs::makeDir("\\dat"));
    EXPECT_FALSE(fs::makeDir("\\nothere\\a\\b"));
}

TEST_F(FsTree, LengthExistsDeleteHonest) {
    t.file("Work/ro.bin", "12345");
    ::chmod(t.path("Work/ro.bin").c_str(), 0444);
    EXPECT_EQ(fs::fileLength("RO.BIN"), 5);  // a read-only file still has a length
    EXPECT_TRUE(fs::isReadOnly("ro.bin"));
    fs::FileInfo info;
    ASSERT_TRUE(fs::fileInfo("Ro.Bin", info));
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.mtimeNs, fs::lastWriteNs("ro.bin"));
    // info still holds the previous file's data, so a failed query has to clear exists.
    EXPECT_FALSE(fs::fileInfo("none.bin", info));
    EXPECT_FALSE(info.exists);
    EXPECT_EQ(fs::fileLength("none.bin"), -1);
    // A directory has no file length and gives -1, the same as a missing name.
    EXPECT_EQ(fs::fileLength("Sub"), -1);
    EXPECT_TRUE(fs::exists("SUB"));
    EXPECT_TRUE(fs::isDirectory("sub"));
    EXPECT_FALSE(fs::isRegularFile("sub"));
    EXPECT_TRUE(fs::isRegularFile("camera.ini"));
    EXPECT_FALSE(fs::deleteFile("none.bin"));
    // Read straight after the failed delete, before another call can replace the last error.
    EXPECT_EQ(sys::lastError(), uint32_t(sys::kErrFileNotFound));
    EXPECT_TRUE(fs::deleteFile("Camera.INI"));
    EXPECT_FALSE(fs::exists("camera.ini"));
    EXPECT_FALSE(fs::deleteFile("camera.ini"));
}

TEST_F(FsTree, ReadOnlyAndTimes) {
    t.file("Work/t.dat", "abc");
    const int64_t stamp = 1234567890123456789;
    ASSERT_TRUE(fs::setLastWriteNs("T.DAT", stamp));
    EXPECT_EQ(fs::lastWriteNs("t.dat"), stamp);
    ASSERT_TRUE(fs::setReadOnly("t.dat", true));
    EXPECT_TRUE(fs::isReadOnly("t.dat"));
    EXPECT_EQ(fs::lastWriteNs("t.dat"), stamp);  // the attribute keeps the times
    // Replacing a file by rename needs write permission on the directory, not on the file, so the
    // read-only mark has to be checked explicitly for this to fail.
    EXPECT_FALSE(fs::writeFileAtomic("t.dat", "zzz"));
    EXPECT_EQ(t.content("Work/t.dat"), "abc");
    ASSERT_TRUE(fs::setReadOnly("t.dat", false));
    EXPECT_FALSE(fs::isReadOnly("t.dat"));
    EXPECT_EQ(fs::lastWriteNs("t.dat"), stamp);
    EXPECT_EQ(fs::lastWriteNs("gone.dat"), -1);
    EXPECT_FALSE(fs::setLastWriteNs("gone.dat", 5));
    // -1.5 s has to be split into -2 s and 500000000 ns, because the nanosecond part of a timespec
    // cannot be negative. Plain division and remainder would give -1 s and -500000000 ns.
    ASSERT_TRUE(fs::setLastWriteNs("t.dat", -1500000000));  // before the epoch
    EXPECT_EQ(fs::lastWriteNs("t.dat"), -1500000000);
}

TEST_F(FsTree, FindFilesOrderAndWildcards) {
    for (const char* n : {"b.ini", "A.INI", "c.txt", "noext", "_x.Ini", "a1.ini"}) t.file(std::string("Work/List/") + n);
    // A directory whose name fits the pattern; it must not show up in the lists below, not even
    // for *.*.
    t.dir("Work/List/d.ini");
    using V = std::vector<std::string>;
    struct Row { std::string pattern; V out; };
    // Results come in byte order, 'A' before '_' before 'a', whatever the case of the pattern. As
    // in DOS, *.* also takes names without a dot, and "noext.*" finds noext. A ? stands for
    // exactly one character, so "?.INI" takes A.INI and b.ini but not a1.ini.
    const Row rows[] = {
        {"list\\*.ini", V{"A.INI", "_x.Ini", "a1.ini", "b.ini"}},
        {"LIST/*.*", V{"A.INI", "_x.Ini", "a1.ini", "b.ini", "c.txt", "noext"}},
        {"list\\?.INI", V{"A.INI", "b.ini"}},
        {"list\\noext.*", V{"noext"}},
        {"list\\A*", V{"A.INI", "a1.ini"}},
        {"list\\*.doc", V{}},
        {"nolist\\*.*", V{}},
        {"C:\\Work\\List\\c.*", V{"c.txt"}},
    };
    for (const Row& r : rows) EXPECT_EQ(fs::findFiles(r.pattern), r.out) << r.pattern;
}

TEST_F(FsTree, FileOperations) {
    t.file("Work/src.bin", std::string(40000, 'q'));
    ASSERT_TRUE(fs::setLastWriteNs("src.bin", 1000000000000000001));
    EXPECT_TRUE(fs::copyFile("SRC.bin", "copy.bin"));
    EXPECT_EQ(t.content("Work/copy.bin"), std::string(40000, 'q'));
    // The copy takes over the source's write time, down to the last nanosecond.
    EXPECT_EQ(fs::lastWriteNs("copy.bin"), 1000000000000000001);
    // The third argument makes an existing target a failure, and the target is recognised in
    // another spelling.
    EXPECT_FALSE(fs::copyFile("src.bin", "COPY.bin", true));
    EXPECT_FALSE(fs::copyFile("nosrc.bin", "x.bin"));
    EXPECT_TRUE(fs::truncateFile("copy.bin", 10));
    EXPECT_EQ(fs::fileLength("copy.bin"), 10);
    EXPECT_FALSE(fs::truncateFile("copy.bin", -1));
    EXPECT_FALSE(fs::renameFile("copy.bin", "src.bin"));  // never replaces
    EXPECT_TRUE(fs::renameFile("copy.bin", "moved.bin"));
    EXPECT_FALSE(fs::exists("copy.bin"));
    EXPECT_TRUE(fs::exists("MOVED.BIN"));
    std::string data;
    // The length is given explicitly because the text holds a zero byte, which must survive the
    // write and the read.
    EXPECT_TRUE(fs::writeFileAtomic("sub\\out.txt", std::string("a\0b", 3)));
    EXPECT_TRUE(fs::readFile("Sub/OUT.txt", data));
    EXPECT_EQ(data, std::string("a\0b", 3));
    // Another spelling of an existing name replaces that file and keeps its name on disk, instead
    // of adding a second file beside it.
    EXPECT_TRUE(fs::writeFileAtomic("sub\\OUT.TXT", "second"));
    EXPECT_EQ(t.content("Work/Sub/out.txt"), "second");
    EXPECT_EQ(fs::findFiles("sub\\*.*"), std::vector<std::string>{"out.txt"});  // no temp left
    EXPECT_FALSE(fs::readFile("nothing.txt", data));
    EXPECT_FALSE(fs::writeFileAtomic("nodir\\x.txt", "a"));
}

TEST_F(FsTree, ReadLine) {
    // One CR goes with the line end, so "three\r\r\n" keeps its other one, and the 0x1A byte does
    // not end the text. The 20 L's exceed the limit of 10: the first 10 are returned and the rest
    // of that line is dropped. The literal is split after \x1A because the f of "four" would be
    // read as another hex digit.
    t.file("Work/lines.txt", std::string("one\r\ntwo\nthree\r\r\n\x1A" "four\n") + std::string(20, 'L') + "\r\nlast");
    FILE* f = fs::open("LINES.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    std::string line;
    while (fs::readLine(f, line, 10)) got.push_back(line);
    std::fclose(f);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three\r", "\x1A" "four", std::string(10, 'L'), "last"}));
    // The line has exactly as many characters as the limit. Its CR LF must still be consumed, or
    // the next call would return an empty line instead of "x".
    t.file("Work/cut.txt", "0123456789\r\nx");
    f = fs::open("cut.txt", "r");
    ASSERT_TRUE(fs::readLine(f, line, 10));
    EXPECT_EQ(line, "0123456789");
    ASSERT_TRUE(fs::readLine(f, line, 10));
    EXPECT_EQ(line, "x");
    EXPECT_FALSE(fs::readLine(f, line, 10));
    std::fclose(f);
}

// A pipe named like a data file is refused at once instead of blocking its reader.
TEST_F(FsTree, ReadersRefuseAnythingButARegularFile) {
    const std::string fifo = t.path("Work/sim.ibx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reads on another thread, so that a blocked open shows up as a timeout instead of hanging the
    // test.
    auto reads = std::async(std::launch::async, [&] {
        std::string out;
        FILE* f = fs::open("sim.ibx", "rb");
        if (f) std::fclose(f);
        return !fs::readFile("sim.ibx", out) && f == nullptr;
    });
    // The future from std::async waits for its thread when destroyed, so a blocked reader has to
    // be released before FAIL leaves the test.
    if (reads.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer that opens and closes lets each blocked open and read go.
        do {
            // O_NONBLOCK keeps this side from blocking too: with no reader on the pipe the open
            // fails at once and the loop tries again.
            int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
        } while (reads.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        FAIL() << "a reader blocked on a pipe";
    }
    EXPECT_TRUE(reads.get());
    std::string out;
    EXPECT_FALSE(fs::readFile("Sub", out));
    EXPECT_TRUE(fs::readFile("Camera.ini", out));
    EXPECT_EQ(out, "[Camera]\r\n");
}

// A killed write leaves its temporary; the next write of the same target removes it, and only
// temporaries of that target whose writer is gone.
TEST_F(FsTree, AnAtomicWriteRemovesItsTargetsStaleTemporaries) {
    // A child that exits at once and is waited for supplies a process number that no longer
    // belongs to a running process. Without the wait it would remain as a zombie, which still
    // counts as existing.
    pid_t gone = ::fork();
    // _exit ends the child without running the exit handlers or flushing the buffers it copied
    // from the test program.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // A temporary is named by a dot, the target, the writer's process number and a suffix. Each of
    // the other three names breaks one condition for removal: its writer still runs, it belongs to
    // another target, or it has no process number.
    const std::string dead = "." + std::string("Camera.ini.") + std::to_string(gone) + ".AbC123";
    const std::string live = ".Camera.ini." + std::to_string(::getpid()) + ".XyZ789";
    const std::string other = ".Other.ini." + std::to_string(gone) + ".AbC123";
    const std::string foreign = ".Camera.ini.notours";
    for (const std::string& n : {dead, live, other, foreign}) t.file("Work/" + n, "partial");
    ASSERT_TRUE(fs::writeFileAtomic("Camera.ini", "new"));
    EXPECT_EQ(t.content("Work/Camera.ini"), "new");
    EXPECT_FALSE(std::filesystem::exists(t.path("Work/" + dead)));
    for (const std::string& n : {live, other, foreign}) EXPECT_TRUE(std::filesystem::exists(t.path("Work/" + n))) << n;
    size_t hidden = 0;
    for (auto& e : std::filesystem::directory_iterator(t.path("Work")))
        if (e.path().filename().string().rfind(".Camera.ini.", 0) == 0) ++hidden;
    EXPECT_EQ(hidden, 2u);  // the live one and the foreign name; the write left none of its own
}

// Killed at random moments, a write through a temporary leaves the old or the new file; the
// same kills of a plain rewrite in place tear it, which shows the kills land inside writes.
TEST_F(FsTree, AKilledAtomicWriteLeavesTheOldOrTheNewFileAndAPlainRewriteDoesNot) {
    // Some 64 KB per version, written in 4 KB pieces by the plain rewrite.
    std::string versions[2];
    for (int v = 0; v < 2; ++v)
        for (int i = 0; versions[v].size() < 65536; ++i) versions[v] += "line " + std::to_string(i * (v + 1)) + "\r\n";
    const std::string path = t.path("Work/Pilot.ini");
    auto atomic = [&](int v) { return fs::writeFileAtomic(path, versions[v]); };
    auto inPlace = [&](int v) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = true;
        for (size_t at = 0; ok && at < versions[v].size(); at += 4096) {
            // Flushing after each piece hands it to the system, so a kill between pieces leaves a
            // file cut at a multiple of 4096 bytes.
            ok = std::fwrite(versions[v].data() + at, 1, std::min<size_t>(4096, versions[v].size() - at), f) > 0;
            ok = ok && std::fflush(f) == 0;
        }
        // fclose stands first so that the file is closed even when a write has failed.
        return std::fclose(f) == 0 && ok;
    };
    const KillOutcome plain = killWhileWriting(path, inPlace, 100, 2.0);
    ASSERT_GE(plain.torn, 0) << plain.firstTorn;
    // The control: if no kill tore a plain rewrite, the zero expected of the atomic write below
    // would prove nothing.
    EXPECT_GT(plain.torn, 0) << "no kill of " << plain.rounds << " landed inside a plain rewrite";
    const KillOutcome safe = killWhileWriting(path, atomic, 1000, 3.0, 3);
    ASSERT_GE(safe.torn, 0) << safe.firstTorn;
    EXPECT_EQ(safe.torn, 0) << "first torn file: " << safe.firstTorn;
    // Both versions must have been found on disk; otherwise a write that never replaced the file
    // would pass as untorn.
    EXPECT_GT(safe.seen[0], 0);
    EXPECT_GT(safe.seen[1], 0);
    std::printf("plain rewrite: %d of %d moments (%d kills) tore the file; atomic write: %d of %d (%d kills)\n", plain.torn,
                plain.rounds, plain.kills, safe.torn, safe.rounds, safe.kills);
    // The kills can leave temporaries behind, and one more completed save has to clear them all.
    EXPECT_EQ(temporariesAfterTheNextSave(path, atomic), 0);
}
