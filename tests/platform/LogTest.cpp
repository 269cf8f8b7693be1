// The one log: level filters, the file sink, errors on stderr, the debugger output routed in.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/log_limited.h"
#include "platform/time.h"

namespace lg = plat::log;

namespace {

// A file that cannot be opened reads as an empty string, so searches for a line that should be
// there fail, while searches for one that should be absent pass.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A log file in a fresh folder, closed and the levels restored at the end.
struct LogFile : ::testing::Test {
    void SetUp() override {
        // The process id and the test name go into the folder name, so test processes running side
        // by side do not share a log.
        dir = std::filesystem::temp_directory_path() /
              ("vexa_log_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended without TearDown can leave this folder behind, and a later process may
        // get the same id.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "vexa.log").string();
    }
    void TearDown() override {
        // The levels and the open file belong to the whole process, not to the fixture. Without
        // this reset the next test would start with the last level set here.
        lg::closeFile();
        lg::setFileLevel(lg::Level::Info);
        lg::setStderrLevel(lg::Level::Error);
        std::filesystem::remove_all(dir);
    }
    // Closing comes first, so filePath() is empty after this call and a test must call openFile()
    // again before it logs more to the file.
    std::string text() {
        lg::closeFile();  // writes a pending repeat count
        return readFile(path);
    }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(LogFile, TheFileLevelKeepsThatLevelAndTheMoreSevere) {
    struct Case {
        lg::Level level;
        std::vector<bool> kept;  // error, warning, info, debug
    };
    const std::vector<Case> cases = {{lg::Level::Error, {true, false, false, false}},
                                     {lg::Level::Warning, {true, true, false, false}},
                                     {lg::Level::Info, {true, true, true, false}},
                                     {lg::Level::Debug, {true, true, true, true}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(lg::openFile(path));
        lg::setFileLevel(c.level);
        // Keeps stderr at Error, so the file level alone decides the answer of wanted(Debug)
        // below.
        lg::setStderrLevel(lg::Level::Error);
        ::testing::internal::CaptureStderr();
        lg::error("e-line");
        lg::warning("w-line %d", 2);
        lg::info("i-line");
        lg::debug("d-line");
        ::testing::internal::GetCapturedStderr();
        // A level is wanted if some output takes it: with the file at Info and stderr at Error,
        // Debug is not.
        EXPECT_EQ(lg::wanted(lg::Level::Debug), c.level == lg::Level::Debug);
        const std::string t = text();
        // The level name is padded to seven characters plus a space, so "info" is followed by four
        // spaces and "warning" by one.
        const char* lines[] = {"error   e-line", "warning w-line 2", "info    i-line", "debug   d-line"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.find(lines[i]) != std::string::npos, bool(c.kept[size_t(i)]))
                << lg::levelName(c.level) << ": " << lines[i] << "\n" << t;
    }
    // Starts at a level other than the expected one, so the change shows. The refused name further
    // down must leave the earlier result untouched.
    lg::Level parsed = lg::Level::Error;
    EXPECT_TRUE(lg::parseLevel("Debug", parsed));
    EXPECT_EQ(parsed, lg::Level::Debug);
    EXPECT_FALSE(lg::parseLevel("loud", parsed));
    EXPECT_EQ(parsed, lg::Level::Debug);
}

TEST_F(LogFile, TheFileTakesEveryLineOnceCountsRepeatsAndKeepsTheRunBefore) {
    ASSERT_TRUE(lg::openFile(path));
    EXPECT_EQ(lg::filePath(), path);
    lg::info("first\n");
    // The first of the 40 equal lines is written and the rest are only counted, hence the 39
    // expected below.
    for (int i = 0; i < 40; ++i) lg::warning("restored the last finite state");
    // A line break inside the text is kept as it is; the second part gets no time or level of its
    // own.
    lg::info("two\nlines");
    const std::string first = text();
    EXPECT_EQ(lg::filePath(), "");
    EXPECT_NE(first.find("info    first\n"), std::string::npos) << first;
    EXPECT_NE(first.find("warning restored the last finite state\n"), std::string::npos) << first;
    EXPECT_NE(first.find("(the line before came 39 more times)"), std::string::npos) << first;
    EXPECT_NE(first.find("info    two\nlines\n"), std::string::npos) << first;
    // A line is "HH:MM:SS.mmm level text".
    EXPECT_EQ(first[2], ':');
    // HH:MM:SS fills positions 0 to 7, which puts the dot before the milliseconds at 8.
    EXPECT_EQ(first[8], '.');

    // Opening the same path again moves the finished log to ".old" and starts an empty one.
    ASSERT_TRUE(lg::openFile(path));
    lg::info("second run");
    EXPECT_EQ(text().find("first"), std::string::npos);
    EXPECT_EQ(readFile(path + ".old"), first);

    // Missing parent folders are not created, and a failed open leaves no file path set.
    EXPECT_FALSE(lg::openFile((dir / "no" / "such" / "folder" / "vexa.log").string()));
    EXPECT_EQ(lg::filePath(), "");
}

TEST_F(LogFile, ErrorsReachStderrWithOrWithoutAFile) {
    // The pass without a file must come first, while nothing has been opened yet.
    for (bool withFile : {false, true}) {
        if (withFile) {
            ASSERT_TRUE(lg::openFile(path));
        }
        ::testing::internal::CaptureStderr();
        lg::error("cannot open %s: no such file; flying without terrain", "terrain.ini");
        lg::warning("a warning stays out of stderr");
        const std::string err = ::testing::internal::GetCapturedStderr();
        // On stderr a line has the program prefix in place of time and level. Comparing the whole
        // text also proves that the warning did not get there.
        EXPECT_EQ(err, "vexa: cannot open terrain.ini: no such file; flying without terrain\n");
        if (withFile) {
            EXPECT_NE(text().find("warning a warning stays out of stderr"), std::string::npos);
        }
    }
}

TEST_F(LogFile, TheDebuggerOutputReachesTheLogUnlessATestCapturesIt) {
    ASSERT_TRUE(lg::openFile(path));
    plat::dbg::debugOut("RenderBridge::init()\n");
    // The level comes from the argument, not from the word ERROR in the text; the call above
    // passes none and is logged as info.
    plat::dbg::debugOut("tables: ERROR: bad record\n", lg::Level::Warning);
    std::string captured;
    plat::dbg::setSink([&](const char* t) { captured += t; });
    plat::dbg::debugOut("captured only\n");
    // The sink holds a reference to a local string, so it has to be removed before the test
    // returns.
    plat::dbg::setSink({});
    const std::string t = text();
    EXPECT_NE(t.find("info    RenderBridge::init()\n"), std::string::npos) << t;
    EXPECT_NE(t.find("warning tables: ERROR: bad record\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("captured only"), std::string::npos) << t;
    EXPECT_EQ(captured, "captured only\n");
}

TEST_F(LogFile, ThePlayersLogIsBesideTheProgramOrInTheStateFolder) {
    EXPECT_EQ(lg::defaultFilePath(dir.string()), (dir / "vexa.log").string());
    const std::filesystem::path state = dir / "state";
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    // A folder the program cannot write to (root writes anywhere: an absent folder stands in).
    EXPECT_EQ(lg::defaultFilePath((dir / "absent").string()), (state / "vexa" / "vexa.log").string());
    // Neither folder existed before, so asking for the default path also creates it.
    EXPECT_TRUE(std::filesystem::is_directory(state / "vexa"));
    if (old) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

}  // namespace

// A kind is said at most once a second, whatever the number of calls; the held-back lines are
// counted into its next line, and other kinds are not held back by it.
TEST(LogLimited, AKindIsSaidOnceASecondWithTheLinesHeldBackCounted) {
    std::vector<std::string> lines;
    plat::time::useVirtualClock(true);
    lg::setCapture([&](lg::Level, const std::string& t) { lines.push_back(t); });
    // Call 0 is said and 1 to 999 are held back. Call 1000, at 999 ms, is held back too, so call
    // 1001, at 1000 ms, reports 1000.
    for (int i = 0; i < 1000; ++i) lg::warningLimited("forged 5", "forgery %d refused", i);
    lg::warningLimited("forged 6", "another kind");
    plat::time::advanceVirtualMs(999);
    lg::warningLimited("forged 5", "forgery %d refused", 1000);
    plat::time::advanceVirtualMs(1);
    lg::warningLimited("forged 5", "forgery %d refused", 1001);
    lg::warningLimited("forged 5", "forgery %d refused", 1002);
    plat::time::advanceVirtualMs(5000);
    // The count starts again after each line that is said, so only call 1002 is reported here.
    lg::warningLimited("forged 5", "forgery %d refused", 1003);
    lg::setCapture({});
    plat::time::useVirtualClock(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"forgery 0 refused", "another kind",
                                               "forgery 1001 refused (1000 more like it held back)",
                                               "forgery 1003 refused (1 more like it held back)"}));
}
