#pragma once
// Process and system queries standing in for the Windows kernel services.
#include <cstdint>
#include <string>

namespace plat::sys {

// Absolute path of the running executable (from /proc/self/exe), or the override.
std::string programPath();
// Folder of the program, without its final separator.
std::string programDir();
// Tests point the program folder at a fixture tree; empty restores the real one.
void setProgramPathOverride(const std::string& path);

std::string workingDir();
bool setWorkingDir(const std::string& path);

// _splitpath semantics: dir keeps its trailing separator, ext keeps its dot, drive is empty.
struct SplitPath {
    std::string drive, dir, name, ext;
};
SplitPath splitPath(const std::string& path);

// argv[1..] joined by blanks.
void setCommandLine(int argc, char** argv);
const std::string& commandLine();

// Holds an exclusive lock file for the process; false when another copy of the same user
// holds it, or when no folder of the user's own could be had (problem, when given, says which).
bool acquireSingleInstance(const std::string& name, std::string* problem = nullptr);
void releaseSingleInstance();
// The lock's folder without XDG_RUNTIME_DIR: <tmpRoot>/vexa-<uid>, made 0700; refused unless it
// is a folder (not a link) of that user closed to everyone else.
bool userLockFolder(const std::string& tmpRoot, unsigned uid, std::string& folder, std::string& problem);
// An exclusive lock on <folder>/<name>.lock: its descriptor, or -1 when it is held already.
int lockFileIn(const std::string& folder, const std::string& name);

// Opens a local file with the desktop's handler (xdg-open), the path its one argument and no
// shell between; the handler runs on by itself. False when it could not be started.
bool openWithDesktopHandler(const std::string& path);

// Physical memory in MB (+1, as the callers' thresholds expect).
int64_t physicalMemoryMB();

struct CpuInfo {
    int family = 0;
    bool mmx = false;
    bool sse = false;
};
CpuInfo cpuInfo();
void setCpuInfoOverride(const CpuInfo* info);  // tests; null restores the probe

// Free space of the working folder's disk in KB, clamped to INT32_MAX; -1 when unknown.
int32_t freeDiskKB(const std::string& path = ".");
void setFreeDiskKBOverride(const int32_t* kb);  // tests: the answer for every path; null restores the probe

// Per-thread last-error number in the platform's own numbering.
enum LastError : uint32_t {
    kErrNone = 0, kErrFileNotFound = 2, kErrPathNotFound = 3, kErrTooManyFiles = 4,
    kErrAccessDenied = 5, kErrBadHandle = 6, kErrNoMemory = 8, kErrEof = 38,
    kErrFileExists = 80, kErrInvalidParameter = 87, kErrDiskFull = 112,
    kErrAlreadyExists = 183, kErrFault = 998, kErrGeneral = 31
};
uint32_t lastError();
void setLastError(uint32_t e);
uint32_t fromErrno(int err);  // maps an errno value to the numbering above

}  // namespace plat::sys
