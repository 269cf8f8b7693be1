/*
 * Checks the renderer's text log: how a line is built, where it goes and what becomes of an
 * overlong one. Each test opens a log in its own temporary folder, writes through the log
 * functions and compares the file read back. The result-code functions take no log argument and
 * write to the shared one, so that has to be opened first. A log opened with false keeps no file,
 * yet its lines still reach the platform log.
 */
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "RendererTestSupport.h"
#include "platform/log.h"
#include "platform/video/results.h"

using RendererLogTest = RendererTest;

TEST_F(RendererLogTest, LinesNameTheSourceFileAndEndAsTheirKindSays) {
    ErrorLog log;
    log.open("error.c", true);
    logError(log, "C:\\src\\x\\Foo.cpp", 12, "a");
    logInfo(log, "rel/Bar.cpp", 3, "b");
    logError(log, "C:Foo.cpp", 1, "%s-%d", "c", 7);
    // The folder is cut off at backslashes, while "rel/" and "C:" stay. An error line ends in two
    // spaces before the newline, an info line does not.
    EXPECT_EQ(read("error.c"), "Foo.cpp (12): a  \nrel/Bar.cpp (3): b\nC:Foo.cpp (1): c-7  \n");
}

TEST_F(RendererLogTest, OpeningTruncatesAndADisabledLogTouchesNoFile) {
    write("error.c", "old\n");
    ErrorLog log;
    log.open("error.c", true);
    EXPECT_EQ(read("error.c"), "");
    ErrorLog off;
    off.open("other.c", false);
    logError(off, "x", 1, "never");
    EXPECT_FALSE(std::filesystem::exists(path("other.c")));
}

TEST_F(RendererLogTest, ResultsAreNamedFromTheTablesOrAsUnknown) {
    theErrorLog().open("error.c", true);
    logDirectDrawError(1, "d", 1);
    logDirectDrawError(plat::surf::DDERR_SURFACELOST, "d", 2);
    logDirect3DError(plat::surf::ddResult(739), "d", 3);
    // DDERR_GENERIC is 0x80004005; an unknown code is printed as a signed 32-bit number, hence
    // -2147467259.
    logDirect3DError(plat::surf::DDERR_GENERIC, "d", 4);
    EXPECT_EQ(read("error.c"),
              "d (1): DirectDraw Error Unknown Error 1  \n"
              "d (2): DirectDraw Error DDERR_SURFACELOST  \n"
              "d (3): Direct3D Error D3DERR_INVALIDRAMPTEXTURE - Must set material  \n"
              "d (4): Direct3D Error Unknown Error -2147467259  \n");
    EXPECT_EQ(plat::surf::directDrawErrorCount(), 100);
    EXPECT_EQ(plat::surf::direct3DErrorCount(), 54);
    EXPECT_STREQ(plat::surf::directDrawErrorName(int32_t(0x887601C2u)), "DDERR_SURFACELOST");
    EXPECT_STREQ(plat::surf::directDrawErrorName(int32_t(0x80070057u)), "DDERR_INVALIDPARAMS");
}

TEST_F(RendererLogTest, LongMessagesAreCutNotOverrun) {
    ErrorLog log;
    log.open("error.c", true);
    const std::string big(5000, 'x');
    logInfo(log, "s", 1, "%s", big.c_str());
    const std::string text = read("error.c");
    // The limit covers the whole line with its prefix, so the cut must fall in the message and
    // leave "s (1):" whole.
    EXPECT_LE(text.size(), 1023u);
    EXPECT_EQ(text.substr(0, 6), "s (1):");
}

TEST_F(RendererLogTest, EveryLineAlsoReachesTheOneLogGradedWhetherOrNotErrorCIsKept) {
    ASSERT_TRUE(plat::log::openFile(path("vexa.log")));
    ErrorLog off;
    off.open("error.c", false);
    logError(off, "C:\\src\\Foo.cpp", 12, "Light list clipped");
    logInfo(off, "Bar.cpp", 3, "TotalVideoMemory = %d", 64);
    ::testing::internal::CaptureStderr();
    // FATAL ERROR in the text raises the grade from warning to error and sends the line to stderr
    // as well, so the capture wraps just this call.
    logError(off, "Baz.cpp", 7, "FATAL ERROR at removeObject");
    const std::string err = ::testing::internal::GetCapturedStderr();
    plat::log::closeFile();
    const std::string log = read("vexa.log");
    EXPECT_NE(log.find("warning renderer: Foo.cpp (12): Light list clipped"), std::string::npos) << log;
    EXPECT_NE(log.find("info    renderer: Bar.cpp (3): TotalVideoMemory = 64"), std::string::npos) << log;
    EXPECT_NE(log.find("error   renderer: Baz.cpp (7): FATAL ERROR at removeObject"), std::string::npos) << log;
    EXPECT_NE(err.find("FATAL ERROR at removeObject"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path("error.c")));
}
