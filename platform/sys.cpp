/*
 * Answers questions about the process and the machine (paths, memory, processor, disk space) and
 * keeps a second copy of the program from starting. Several queries look first for an override set
 * by tests and only then ask the system. The overrides, the command line and the lock's descriptor
 * are shared under one mutex, while the last-error number belongs to each thread. The
 * single-instance lock is a file lock held through an open descriptor, in the session's runtime
 * folder or else in a private folder under /tmp.
 */
#include "platform/sys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/fs.h"
#include "platform/log.h"

namespace plat::sys {

namespace {
std::mutex g_mutex;
std::string g_programOverride;
std::string g_commandLine;
bool g_cpuOverridden = false;
CpuInfo g_cpuOverride;
int g_instanceFd = -1;
thread_local uint32_t t_lastError = 0;

std::string realProgramPath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, size_t(n));
}
}  // namespace

std::string programPath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_programOverride.empty()) return g_programOverride;
    }
    // The real path is read once, on first need, and kept; the override is looked up at each call,
    // so clearing it brings the real path back.
    static const std::string real = realProgramPath();
    return real;
}

// "/opt/a/prog" gives "/opt/a" and "/prog" gives "/", whose separator has to stay. A path without
// a slash, including an empty one, gives ".".
std::string programDir() {
    std::string p = programPath();
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

void setProgramPathOverride(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_programOverride = path;
}

std::string workingDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return ".";
    return buf;
}

bool setWorkingDir(const std::string& path) {
    // A folder the system named (the program's own) is taken as it is: a backslash in it is part of
    // a name. Paths from data and settings go through the resolver.
    if (!path.empty() && path[0] == '/' && chdir(path.c_str()) == 0) return true;
    // Relative paths arrive here, and so do absolute ones that the direct attempt could not enter.
    // Only a failure of this second attempt sets the last error.
    if (chdir(fs::resolve(path).c_str()) != 0) {
        setLastError(fromErrno(errno));
        return false;
    }
    return true;
}

SplitPath splitPath(const std::string& path) {
    // There are no drives here: a drive letter stays in dir, where the resolver reads it.
    SplitPath sp;
    const std::string& rest = path;
    size_t sep = rest.find_last_of("/\\");
    std::string file = rest;
    if (sep != std::string::npos) {
        sp.dir = rest.substr(0, sep + 1);
        file = rest.substr(sep + 1);
    }
    // The dot is looked for after the last separator only, so dots in folder names do not count.
    // "a.b/file.tar.gz" gives dir "a.b/", name "file.tar" and ext ".gz"; ".profile" gives an empty
    // name and ext ".profile".
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) {
        sp.name = file;
    } else {
        sp.name = file.substr(0, dot);
        sp.ext = file.substr(dot);
    }
    return sp;
}

// The arguments are joined without quoting, so one that contains a blank can no longer be told
// from two.
void setCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line.push_back(' ');
        line += argv[i] ? argv[i] : "";
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_commandLine = line;
}

const std::string& commandLine() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_commandLine;
}

bool userLockFolder(const std::string& tmpRoot, unsigned uid, std::string& folder, std::string& problem) {
    folder = tmpRoot + "/vexa-" + std::to_string(uid);
    // A folder that exists already is no failure: it goes through the same checks as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make the lock folder " + folder;
        return false;
    }
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test. The mask 077
    // below then refuses any right for group or others: mode 0755 leaves 055.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = "the lock folder " + folder + " is not a folder";
        return false;
    }
    // A folder someone else made in the shared /tmp could let them hold or move our lock.
    if (st.st_uid != uid || (st.st_mode & 077) != 0) {
        problem = "the lock folder " + folder + " is not this user's own (owner or access rights)";
        return false;
    }
    return true;
}

// The lock lasts as long as the returned descriptor stays open, and the caller owns it. On -1,
// errno tells a held lock (EWOULDBLOCK) from a file that could not be opened.
int lockFileIn(const std::string& folder, const std::string& name) {
    // The name only labels the lock: it must not be able to point elsewhere.
    std::string safe;
    // Separators and null characters become underscores, so "../x" turns into ".._x" and stays
    // inside the folder.
    for (char c : name) safe.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
    if (safe.empty() || safe == "." || safe == "..") safe = "instance";
    const std::string lockPath = folder + "/" + safe + ".lock";
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock after this process ends. O_NOFOLLOW makes the open fail if the last part of the
    // path is a link.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, and acquireSingleInstance() needs the value left by flock.
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool acquireSingleInstance(const std::string& name, std::string* problem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A process that holds the lock already succeeds at once, whatever name it passes.
    if (g_instanceFd >= 0) return true;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = dir && *dir ? dir : "";
    struct stat st {};
    if (!base.empty() && (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        // A runtime folder that is not there (a session's variable outliving its folder) is no
        // reason to refuse the program: the user's own lock folder serves as without the variable.
        plat::log::warning("XDG_RUNTIME_DIR names %s, which is not a folder; the lock goes to /tmp/vexa-%u",
                           base.c_str(), unsigned(::getuid()));
        // The emptied base leads into the branch below, as if the variable had not been set.
        base.clear();
    }
    if (base.empty()) {
        std::string why;
        if (!userLockFolder("/tmp", unsigned(::getuid()), base, why)) {
            if (problem) *problem = why;
            return false;
        }
    }
    const int fd = lockFileIn(base, name);
    if (fd < 0) {
        // Held by another copy, or the folder refused the lock file: only the first is "one copy".
        const int why = errno;
        // An empty problem text is the sign that another copy holds the lock; other failures carry
        // a message.
        if (problem)
            *problem = why == EWOULDBLOCK ? std::string()
                                          : "cannot make the lock file in " + base + ": " + std::strerror(why);
        return false;
    }
    g_instanceFd = fd;
    return true;
}

// Only the lock is given up; the file stays in its folder for the next start. Without a held lock
// the call does nothing.
void releaseSingleInstance() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_instanceFd >= 0) {
        flock(g_instanceFd, LOCK_UN);
        ::close(g_instanceFd);
        g_instanceFd = -1;
    }
}

int64_t physicalMemoryMB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 1;
    // The operands are widened before the product, which could overflow a 32-bit long. 2,097,152
    // pages of 4096 bytes are 8192 MB, so the result is 8193; an unknown size gives 1.
    return int64_t(pages) * int64_t(pageSize) / 1048576 + 1;
}

CpuInfo cpuInfo() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_cpuOverridden) return g_cpuOverride;
    }
    CpuInfo info;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        // Only the four base family bits are read, without the extended family: a signature of
        // 0x906EA gives 6. If the processor lacks this leaf, the defaults of 0 and false remain.
        info.family = int((a >> 8) & 0xF);
        info.mmx = (d >> 23) & 1;
        info.sse = (d >> 25) & 1;
    }
#endif
    return info;
}

void setCpuInfoOverride(const CpuInfo* info) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cpuOverridden = info != nullptr;
    if (info) g_cpuOverride = *info;
}

namespace {
bool g_diskOverridden = false;
int32_t g_diskOverride = 0;
}  // namespace

void setFreeDiskKBOverride(const int32_t* kb) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_diskOverridden = kb != nullptr;
    if (kb) g_diskOverride = *kb;
}

int32_t freeDiskKB(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_diskOverridden) return g_diskOverride;
    }
    struct statvfs st{};
    if (statvfs(fs::resolve(path).c_str(), &st) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The 128-bit product
    // cannot overflow. 3 TB come to 3,221,225,472 KB, above the 2,147,483,647 limit, so INT32_MAX
    // is returned.
    unsigned __int128 kb = (unsigned __int128)st.f_bavail * st.f_frsize / 1024;
    if (kb > (unsigned __int128)INT32_MAX) return INT32_MAX;
    return int32_t(kb);
}

uint32_t lastError() { return t_lastError; }
void setLastError(uint32_t e) { t_lastError = e; }

// An errno value without a case of its own becomes kErrGeneral, so a failure is not reported as
// kErrNone.
uint32_t fromErrno(int err) {
    switch (err) {
    case 0: return kErrNone;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE: case ENFILE: return kErrTooManyFiles;
    case EACCES: case EPERM: case EROFS: return kErrAccessDenied;
    case EBADF: return kErrBadHandle;
    case ENOMEM: return kErrNoMemory;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    case ENOSPC: case EDQUOT: return kErrDiskFull;
    case EFAULT: return kErrFault;
    default: return kErrGeneral;
    }
}

bool openWithDesktopHandler(const std::string& path) {
    if (path.empty()) return false;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns its error number directly, not through errno.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open hands the file on and ends at once; waiting for it leaves no zombie.
    int status = 0;
    waitpid(pid, &status, 0);
    // Success needs a normal exit with status 0; an end by signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plat::sys
