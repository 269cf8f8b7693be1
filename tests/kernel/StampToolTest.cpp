// The stamp tool's output is read back by the program's verifier.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "KernelTestUtil.h"
#include "kernel/FileStamp.h"

namespace {

// Runs the tool through the shell with its output discarded. std::system returns a wait status, so
// the exit code is taken out only after a normal exit; otherwise the result is -1.
int run(const std::string& args) {
    int rc = std::system((std::string(STAMP_TOOL) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class StampTool : public TempDirTest {};

TEST_F(StampTool, RoundTripAndTamper) {
    writeFile("Weapons.ibx", "[WEAPON000]\r\nName=M61\r\n");
    writeFile("admin.ini", "[Tables]\r\n");
    ASSERT_EQ(run(path("Weapons.ibx") + " " + path("admin.ini")), 0);
    EXPECT_TRUE(verifyStamp(path("Weapons.ibx")));
    EXPECT_TRUE(verifyStamp(path("admin.ini")));
    EXPECT_EQ(run("--verify " + path("Weapons.ibx")), 0);

    std::string c = readFile("Weapons.ibx");
    // One byte is overwritten in place, so the file keeps its length and only its content differs.
    c[3] = 'Z';
    writeFile("Weapons.ibx", c);
    EXPECT_EQ(run("--verify " + path("Weapons.ibx")), 1);
    EXPECT_FALSE(verifyStamp(path("Weapons.ibx")));

    // A file that cannot be found gives 1, like a failed check; an unknown option, no arguments or
    // a lone --settings-dir gives 2.
    EXPECT_EQ(run(path("missing.ibx")), 1);
    EXPECT_EQ(run("--bogus"), 2);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--settings-dir"), 2);
}

}  // namespace
