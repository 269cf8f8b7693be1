#pragma once
// Paths and files. Every open, listing, existence test, INI access and library load
// goes through resolve(): "\" and "/" both separate, "X:" and a leading "\" mean the
// virtual drive root (the program folder unless set), components match case-insensitively
// when the exact name is absent.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::fs {

std::string resolve(const std::string& path);

// What one status lookup tells; filled by the resolver on the way, so hot callers
// (the profile cache) need no second lookup.
struct FileInfo {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
};
std::string resolve(const std::string& path, FileInfo& info);
bool fileInfo(const std::string& path, FileInfo& info);
// True for a leading "/" or "\", or a ":" anywhere.
bool isAbsolute(const std::string& path);
void setDriveRoot(const std::string& dir);  // empty: the program folder

bool exists(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// True when the path names a symbolic link itself (whether or not its target exists).
bool isLink(const std::string& path);
// -1 when the file cannot be examined.
int64_t fileLength(const std::string& path);
bool deleteFile(const std::string& path);
bool copyFile(const std::string& from, const std::string& to, bool failIfExists = false);
bool renameFile(const std::string& from, const std::string& to);
// Puts a finished file's bytes on the disk, before it is renamed over one that must outlive a
// crash of the machine.
bool syncFile(const std::string& path);
bool truncateFile(const std::string& path, int64_t length);
bool makeDir(const std::string& path);        // one level; true when it exists afterwards
bool makeDirs(const std::string& path);       // every prefix
bool isReadOnly(const std::string& path);
bool setReadOnly(const std::string& path, bool readOnly);  // keeps the times
// Last-write time in nanoseconds since the epoch; -1 when unknown.
int64_t lastWriteNs(const std::string& path);
bool setLastWriteNs(const std::string& path, int64_t ns);

// Names (not paths) of regular files matching "*"/"?" in the last component,
// case-insensitive, ascending byte order. "*.*" also matches names without a dot.
std::vector<std::string> findFiles(const std::string& pattern);

// fopen through the resolver; "t" in the mode is ignored (no text translation).
FILE* open(const std::string& path, const char* mode);
// Reads one line without its CR/LF; false at end of file. Longer lines are cut at maxLen
// and the rest of the line skipped.
bool readLine(FILE* f, std::string& line, size_t maxLen = 4095);

bool readFile(const std::string& path, std::string& out);
// Writes through a temporary file in the same folder and a rename.
bool writeFileAtomic(const std::string& path, const std::string& data);


// Geometry of the volume that holds path (statvfs): 512 bytes per sector, clusters from
// f_frsize, each count clamped to 32 bits. False (and the last error) when unknown.
struct VolumeGeometry {
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
    uint32_t freeClusters = 0;
    uint32_t totalClusters = 0;
};
bool volumeGeometry(const std::string& path, VolumeGeometry& out);
// Tests: every query answers g (null restores the real query).
void setVolumeGeometryOverride(const VolumeGeometry* g);

// A read-only file read in whole sectors past the system's file cache: O_DIRECT where the
// file system accepts it, else buffered; a direct read refused with EINVAL (a device whose
// sectors are larger than the caller's) falls back to buffered reads for good.
class UnbufferedReader {
public:
    UnbufferedReader() = default;
    ~UnbufferedReader();
    UnbufferedReader(const UnbufferedReader&) = delete;
    UnbufferedReader& operator=(const UnbufferedReader&) = delete;
    bool open(const std::string& path);  // false and the last error on failure
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool direct() const { return direct_; }
    // Reads up to n bytes at pos; the count read (short at the end of the file), or -1 with
    // the last error.
    int64_t readAt(uint64_t pos, void* buf, size_t n);
private:
    int fd_ = -1;
    bool direct_ = false;
    std::string path_;
};
// System reads made by every UnbufferedReader since start (tests and benchmarks).
uint64_t unbufferedReadCount();
// Tests: false opens every reader buffered; an error number other than 0 makes every read
// fail with it.
void setUnbufferedDirectAllowed(bool allowed);
void setUnbufferedReadFault(uint32_t lastErrorNumber);

}  // namespace plat::fs
