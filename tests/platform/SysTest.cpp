#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A runtime folder that is not there is as no variable: the user's own lock folder, not a
// refusal as if another copy ran.
TEST(Sys, SingleInstanceLockWithoutItsRuntimeFolder) {
    TempTree t;
    setenv("XDG_RUNTIME_DIR", t.path("gone").c_str(), 1);
    const std::string name = "vexa_test_" + std::to_string(::getpid());
    std::string problem;
    ASSERT_TRUE(sys::acquireSingleInstance(name, &problem)) << problem;
    const std::string lock = "/tmp/vexa-" + std::to_string(::getuid()) + "/" + name + ".lock";
    EXPECT_TRUE(std::filesystem::exists(lock));
    EXPECT_FALSE(std::filesystem::exists(t.path("gone")));
    sys::releaseSingleInstance();
    std::filesystem::remove(lock);
    // A lock folder that refuses the file is said as such, not as another copy.
    if (::geteuid() != 0) {
        std::filesystem::create_directories(t.path("shut"));
        std::filesystem::permissions(t.path("shut"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        setenv("XDG_RUNTIME_DIR", t.path("shut").c_str(), 1);
        EXPECT_FALSE(sys::acquireSingleInstance(name, &problem));
        EXPECT_NE(problem.find("cannot make the lock file in"), std::string::npos) << problem;
        std::filesystem::permissions(t.path("shut"), std::filesystem::perms::owner_all);
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// Without XDG_RUNTIME_DIR each user's lock lives in a folder of the user's own, so one user's
// copy never refuses another user's, while a second copy of the same user is refused.
TEST(Sys, LockFoldersOfTwoUsersDoNotCollide) {
    TempTree t;
    const unsigned me = unsigned(::getuid());
    // As root the second user's folder is made and handed over as that user would have it;
    // otherwise a second folder root stands in for a second machine account.
    const bool root = ::geteuid() == 0;
    const unsigned other = root ? me + 1001 : me;
    const std::string otherRoot = root ? t.root() : t.path("elsewhere");
    std::filesystem::create_directories(otherRoot);
    if (root) {
        const std::string f = otherRoot + "/vexa-" + std::to_string(other);
        ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
        ASSERT_EQ(::chown(f.c_str(), other, other), 0);
    }
    std::string mine, theirs, problem;
    ASSERT_TRUE(sys::userLockFolder(t.root(), me, mine, problem)) << problem;
    ASSERT_TRUE(sys::userLockFolder(otherRoot, other, theirs, problem)) << problem;
    EXPECT_NE(mine, theirs);
    struct stat st {};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const int a = sys::lockFileIn(mine, "VEXARunningMutex");
    const int b = sys::lockFileIn(theirs, "VEXARunningMutex");
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    // The same user's second copy finds the lock held.
    EXPECT_EQ(sys::lockFileIn(mine, "VEXARunningMutex"), -1);
    ::close(a);
    ::close(b);
}

TEST(Sys, LockFolderNotTheUsersOwnIsRefused) {
    TempTree t;
    const unsigned me = unsigned(::getuid());
    const std::string folder = t.root() + "/vexa-" + std::to_string(me);
    std::string got, problem;
    // Open to others: someone could have made it to hold our lock.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_FALSE(sys::userLockFolder(t.root(), me, got, problem));
    EXPECT_NE(problem.find("not this user's own"), std::string::npos) << problem;
    ::rmdir(folder.c_str());
    // A link in its place.
    std::filesystem::create_directories(t.path("target"));
    ASSERT_EQ(::symlink(t.path("target").c_str(), folder.c_str()), 0);
    EXPECT_FALSE(sys::userLockFolder(t.root(), me, got, problem));
    ::unlink(folder.c_str());
    // Owned by another user (only root can make one).
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), me + 1002, me + 1002), 0);
        EXPECT_FALSE(sys::userLockFolder(t.root(), me, got, problem));
    }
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
