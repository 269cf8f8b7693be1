#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "PlatformTestUtil.h"
#include "platform/fs.h"
#include "platform/sys.h"

using namespace plat;

TEST(Sys, ProgramPathAndOverride) {
    std::string real = sys::programPath();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.front(), '/');
    EXPECT_EQ(sys::programDir() + "/" + real.substr(real.find_last_of('/') + 1), real);
    sys::setProgramPathOverride("/opt/vexa/run/vexa");
    EXPECT_EQ(sys::programDir(), "/opt/vexa/run");
    sys::setProgramPathOverride("");
    EXPECT_EQ(sys::programPath(), real);
}

TEST(Sys, SplitPath) {
    struct Row { const char* in; const char *drive, *dir, *name, *ext; };
    const Row rows[] = {
        {"/opt/run/vexa", "", "/opt/run/", "vexa", ""},
        {"Resource\\Missions\\m1.dll", "", "Resource\\Missions\\", "m1", ".dll"},
        {"a.b.c", "", "", "a.b", ".c"},
        {"dir.x/name", "", "dir.x/", "name", ""},
        {"C:\\x\\y.ini", "", "C:\\x\\", "y", ".ini"},
        {"", "", "", "", ""},
    };
    for (const Row& r : rows) {
        sys::SplitPath s = sys::splitPath(r.in);
        EXPECT_EQ(s.drive, r.drive) << r.in;
        EXPECT_EQ(s.dir, r.dir) << r.in;
        EXPECT_EQ(s.name, r.name) << r.in;
        EXPECT_EQ(s.ext, r.ext) << r.in;
    }
}

TEST(Sys, CommandLineJoinsArguments) {
    char a0[] = "vexa", a1[] = "-window", a2[] = "\"my mission\"";
    char* argv[] = {a0, a1, a2};
    sys::setCommandLine(3, argv);
    EXPECT_EQ(sys::commandLine(), "-window \"my mission\"");
    sys::setCommandLine(1, argv);
    EXPECT_EQ(sys::commandLine(), "");
}

TEST(Sys, SingleInstanceLock) {
    TempTree t;
    setenv("XDG_RUNTIME_DIR", t.root().c_str(), 1);
    ASSERT_TRUE(sys::acquireSingleInstance("vexa_test"));
    EXPECT_TRUE(sys::acquireSingleInstance("vexa_test"));  // held already by this process
    // Another holder of the lock file is seen as another copy.
    int fd = ::open(t.path("vexa_test.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    sys::releaseSingleInstance();
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(sys::acquireSingleInstance("vexa_test"));
    ::close(fd);
    EXPECT_TRUE(sys::acquireSingleInstance("../vexa_test"));  // cannot escape the folder
    EXPECT_TRUE(std::filesystem::exists(t.path(".._vexa_test.lock")));
    sys::releaseSingleInstance();
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(Sys, Queries) {
    EXPECT_GT(sys::physicalMemoryMB(), 32);
    sys::CpuInfo fake;
    fake.family = 6;
    fake.sse = false;
    sys::setCpuInfoOverride(&fake);
    EXPECT_EQ(sys::cpuInfo().family, 6);
    EXPECT_FALSE(sys::cpuInfo().sse);
    sys::setCpuInfoOverride(nullptr);
#if defined(__x86_64__)
    EXPECT_TRUE(sys::cpuInfo().sse);
    EXPECT_TRUE(sys::cpuInfo().mmx);
#endif
    EXPECT_GT(sys::freeDiskKB("."), 0);
    EXPECT_EQ(sys::freeDiskKB("/no/such/folder"), -1);
}

TEST(Sys, LastErrorNumbers) {
    struct Row { int err; uint32_t code; };
    const Row rows[] = {{0, 0},       {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5},
                        {EPERM, 5},   {EROFS, 5},  {EBADF, 6},   {ENOMEM, 8}, {EEXIST, 80},
                        {EINVAL, 87}, {ENOSPC, 112}, {EFAULT, 998}, {EXDEV, 31}};
    for (const Row& r : rows) EXPECT_EQ(sys::fromErrno(r.err), r.code) << r.err;
    sys::setLastError(87);
    uint32_t other = 1;
    std::thread([&] { other = sys::lastError(); }).join();
    EXPECT_EQ(other, 0u);  // per thread
    EXPECT_EQ(sys::lastError(), 87u);
}

// The program's own folder is used as the system names it, backslash and all.
TEST(Sys, AProgramFolderWithABackslashBecomesTheWorkingFolder) {
    TempTree t;
    t.file("run\\one/Resource/x.ini", "x");
    const std::string folder = t.path("run\\one");
    sys::setProgramPathOverride(folder + "/vexa");
    EXPECT_EQ(sys::programDir(), folder);
    ASSERT_TRUE(sys::setWorkingDir(sys::programDir()));
    EXPECT_EQ(sys::workingDir(), folder);
    // A file named from the program folder (the settings file) is found there.
    EXPECT_TRUE(fs::exists(folder + "/Resource\\x.ini"));
    EXPECT_TRUE(fs::exists(folder + "\\Resource/x.ini"));
    sys::setProgramPathOverride("");
    // Data paths still have their backslashes converted.
    EXPECT_TRUE(fs::exists("Resource\\x.ini"));
}
