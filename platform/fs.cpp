/*
 * Maps paths written with backslashes, drive letters and any letter case onto real files, and does
 * the file work on the result. The operations pass their path through resolve, which tries the
 * exact spelling first and then matches component by component against cached folder listings.
 * Code that creates, removes or renames an entry must call changedIn with the resolved path
 * afterwards, or a later lookup may trust an old listing. Where a system call's failure is
 * reported, its errno is translated into the last-error value by failWith. The drive root and the
 * listing cache are shared by all threads, each under its own mutex.
 */
#include "platform/fs.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/sys.h"

namespace plat::fs {

namespace {

std::mutex g_rootMutex;
std::string g_driveRoot;

// Until setDriveRoot is given a folder, the program folder serves as the root of every drive. The
// lock is dropped before asking for it.
std::string driveRoot() {
    {
        std::lock_guard<std::mutex> lock(g_rootMutex);
        if (!g_driveRoot.empty()) return g_driveRoot;
    }
    return sys::programDir();
}

void failWith(int err) { sys::setLastError(sys::fromErrno(err)); }

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Purely textual. "/a" gives "/" and so does "/", so climbing with ".." stops at the root; a bare
// name gives ".".
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

int64_t mtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// Directory listings used by the case-insensitive lookup, sorted in byte order. Revalidated by
// the directory's mtime and inode; our own changes drop the entry, because mtime can be too
// coarse to show a change made a moment after the listing.
struct Listing {
    int64_t mtime = 0;
    ino_t ino = 0;
    std::vector<std::string> names;
};
std::mutex g_listMutex;
std::map<std::string, Listing> g_listings;
constexpr size_t kMaxListings = 512;

bool readDirectory(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'))) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

// The first name in byte order that equals `want` ignoring ASCII case; empty when none.
std::string findFolded(const std::string& dir, const std::string& want) {
    // The status is taken before the folder is read. A change that falls between the two leaves an
    // older mtime on the listing, so the next lookup reads the folder again.
    struct stat st{};
    if (!statPath(dir, st) || !S_ISDIR(st.st_mode)) return std::string();
    std::lock_guard<std::mutex> lock(g_listMutex);
    auto it = g_listings.find(dir);
    if (it == g_listings.end() || it->second.mtime != mtimeNs(st) || it->second.ino != st.st_ino) {
        Listing l;
        l.mtime = mtimeNs(st);
        l.ino = st.st_ino;
        if (!readDirectory(dir, l.names)) return std::string();
        // The cache has no order of use: once it holds 512 folders it is emptied whole and fills
        // again on demand.
        if (g_listings.size() >= kMaxListings) g_listings.clear();
        it = g_listings.insert_or_assign(dir, std::move(l)).first;
    }
    // Names are in byte order, so of "README" and "Readme" the first is chosen on every run,
    // whatever order the filesystem lists them in.
    for (const std::string& n : it->second.names)
        if (n.size() == want.size() && crt::strnicmp(n.c_str(), want.c_str(), n.size()) == 0) return n;
    return std::string();
}

// Takes the path of the entry that changed, not its folder. The path must be resolved, since the
// cache is keyed by the folder's resolved spelling.
void changedIn(const std::string& resolvedPath) {
    std::string dir = parentOf(resolvedPath);
    std::lock_guard<std::mutex> lock(g_listMutex);
    g_listings.erase(dir);
}

// Matches '*' and '?' without recursion by remembering only the latest star. On a mismatch that
// star swallows one more character and matching resumes after it: "*ab" against "aab" fails at the
// second 'a', restarts there and succeeds. ASCII case is ignored.
bool matchWild(const char* p, const char* s) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || (*p != '*' && crt::toLower(*p) == crt::toLower(*s))) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// A write may take only part of the data, so it goes on from where the last one stopped. On false,
// errno still holds the reason for the caller.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

void setDriveRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    // Separators at the end are dropped, but a root of "/" is kept, since the loop stops at one
    // character.
    g_driveRoot = dir;
    while (g_driveRoot.size() > 1 && (g_driveRoot.back() == '/' || g_driveRoot.back() == '\\')) g_driveRoot.pop_back();
}

// A colon anywhere makes the path absolute, so "C:name" counts too, although resolve starts that
// one from the working folder.
bool isAbsolute(const std::string& path) {
    if (path.empty()) return false;
    return path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos;
}

namespace {
void fill(const struct stat& st, FileInfo& info) {
    info.exists = true;
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.size = int64_t(st.st_size);
    info.mtimeNs = mtimeNs(st);
    info.inode = uint64_t(st.st_ino);
    info.device = uint64_t(st.st_dev);
}
}  // namespace

namespace {
// "/a/b": no backslash, no empty, "." or ".." part, no slash at the end.
bool isCleanAbsolute(const std::string& p) {
    if (p.size() < 2 || p[0] != '/' || p.back() == '/' || p.find('\\') != std::string::npos) return false;
    // Runs one step past the end so that the last part is tested too: in "/a/b" the parts start at
    // 1 and 3, and i ends at 5.
    for (size_t i = 1; i <= p.size();) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const size_t len = j - i;
        if (len == 0 || (len == 1 && p[i] == '.') || (len == 2 && p[i] == '.' && p[i + 1] == '.')) return false;
        i = j + 1;
    }
    return true;
}
}  // namespace

std::string resolve(const std::string& input) {
    FileInfo info;
    return resolve(input, info);
}

bool fileInfo(const std::string& path, FileInfo& info) {
    resolve(path, info);
    return info.exists;
}

// Turns a path as the program spells it into the name on disk. When nothing matches, it still
// returns a usable path for creating the file, with info.exists false. info is filled from the
// status of the final target, following links.
std::string resolve(const std::string& input, FileInfo& info) {
    info = FileInfo();
    // A clean absolute name (what the program builds from its own folder) that exists is its own
    // resolution: one status call, none of the splitting and joining below.
    struct stat quick{};
    if (isCleanAbsolute(input) && ::stat(input.c_str(), &quick) == 0) {
        fill(quick, info);
        return input;
    }
    std::string p = input;
    // The program folder as the system names it may hold a backslash in a name: a path
    // inside it keeps that part as it is; only the rest is converted.
    std::string literalBase;
    // Only an input with a backslash can lie inside such a program folder, so other paths skip the
    // query.
    if (input.find('\\') != std::string::npos) {
        const std::string program = sys::programDir();
        if (program.size() > 1 && program.find('\\') != std::string::npos && input.size() > program.size() &&
            input.compare(0, program.size(), program) == 0 && (input[program.size()] == '/' || input[program.size()] == '\\')) {
            literalBase = program;
            p = input.substr(program.size());
        }
    }
    std::replace(p.begin(), p.end(), '\\', '/');
    bool driveRooted = false;
    // The letter is dropped, as all drives share one root. "C:\Data" starts at the drive root;
    // "C:Data" has no slash after the colon and starts at the working folder.
    if (literalBase.empty() && p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        p.erase(0, 2);
        driveRooted = !p.empty() && p[0] == '/';
    } else if (literalBase.empty() && !input.empty() && input[0] == '\\') {
        // A leading backslash means the drive root, while a leading '/' means the real root. The
        // original input is tested because p has had its backslashes converted.
        driveRooted = true;
    }
    std::string base;
    if (!literalBase.empty()) base = literalBase;
    else if (driveRooted) base = driveRoot();
    else if (!p.empty() && p[0] == '/') base = "/";
    else base = sys::workingDir();

    std::vector<std::string> comps;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string c = p.substr(i, j - i);
        // Doubled slashes and "." add nothing.
        if (c.empty() || c == ".") {
        } else if (c == "..") {
            // ".." cancels the part before it without looking at the disk: "a/../b" is "b" even
            // when there is no "a". With nothing left to cancel it is kept, so any such parts
            // stand at the front of the list.
            if (!comps.empty() && comps.back() != "..") comps.pop_back();
            else comps.push_back(c);
        } else {
            comps.push_back(c);
        }
        i = j + 1;
    }
    // ".." above the base climbs out of it lexically.
    std::string current = base;
    size_t first = 0;
    while (first < comps.size() && comps[first] == "..") {
        current = parentOf(current);
        ++first;
    }
    // One status call settles a correctly spelt path, before any folder has to be listed.
    std::string exact = current;
    for (size_t k = first; k < comps.size(); ++k) exact = join(exact, comps[k]);
    struct stat st{};
    if (::stat(exact.c_str(), &st) == 0) {  // every component matched exactly
        fill(st, info);
        return exact;
    }

    bool missing = false;
    // Walks down from the base, replacing each misspelt part by the name found on disk. With only
    // a folder "Save" present, "save/Slot1.dat" becomes "Save/Slot1.dat": the first part is
    // matched by folding, the second is missing and stays as spelt.
    for (size_t k = first; k < comps.size(); ++k) {
        const std::string& c = comps[k];
        std::string candidate = join(current, c);
        if (!missing) {
            // lstat, so that a link whose target is gone still counts as a present name.
            if (::lstat(candidate.c_str(), &st) == 0) {
                current = candidate;
                continue;
            }
            std::string found = findFolded(current, c);
            if (!found.empty()) {
                current = join(current, found);
                continue;
            }
            // Nothing can exist below a missing part, so the rest is appended without further
            // lookups.
            missing = true;
        }
        current = candidate;
    }
    if (!missing && ::stat(current.c_str(), &st) == 0) fill(st, info);
    return current;
}

bool exists(const std::string& path) {
    struct stat st{};
    return statPath(resolve(path), st);
}

bool isRegularFile(const std::string& path) {
    struct stat st{};
    return statPath(resolve(path), st) && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return statPath(resolve(path), st) && S_ISDIR(st.st_mode);
}

bool isLink(const std::string& path) {
    struct stat st{};
    return ::lstat(resolve(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t fileLength(const std::string& path) {
    struct stat st{};
    if (!statPath(resolve(path), st)) {
        failWith(errno);
        return -1;
    }
    // A folder or device has no length here and gives -1 as well, without touching the last error.
    if (!S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

bool deleteFile(const std::string& path) {
    std::string r = resolve(path);
    if (::unlink(r.c_str()) != 0) {
        failWith(errno);
        return false;
    }
    changedIn(r);
    return true;
}

// Copies bytes, permission bits for a new target, and the last-write time. The source must be a
// regular file. With failIfExists an existing target is refused with kErrFileExists.
bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    std::string src = resolve(from);
    std::string dst = resolve(to);
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failWith(errno);
        return false;
    }
    struct stat sst{};
    if (::fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        failWith(errno ? errno : EINVAL);
        ::close(in);
        return false;
    }
    struct stat dst0{};
    if (statPath(dst, dst0)) {
        if (failIfExists) {
            sys::setLastError(sys::kErrFileExists);
            ::close(in);
            return false;
        }
        // Two names for one file: opening the target with O_TRUNC would empty the source before it
        // was read, so the copy counts as done.
        if (dst0.st_dev == sst.st_dev && dst0.st_ino == sst.st_ino) {
            ::close(in);
            return true;
        }
        if (!(dst0.st_mode & S_IWUSR)) {  // a read-only target is refused even for root
            sys::setLastError(sys::kErrAccessDenied);
            ::close(in);
            return false;
        }
    }
    // O_EXCL makes the open itself fail if the target has appeared since the check above. The
    // source's mode matters only when the file is created, and the umask is applied to it.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = ::open(dst.c_str(), flags, sst.st_mode & 0777);
    if (out < 0) {
        failWith(errno);
        ::close(in);
        return false;
    }
    changedIn(dst);
    char buf[16384];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failWith(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!writeAll(out, buf, size_t(n))) {
            failWith(errno);
            ok = false;
            break;
        }
    }
    if (ok) {
        // The copy keeps the source's last-write time, as the platform's copy does.
        timespec times[2] = {{0, UTIME_OMIT}, sst.st_mtim};
        ::futimens(out, times);
    }
    // Some filesystems report a failed write only on close, so its result decides too.
    if (::close(out) != 0 && ok) {
        failWith(errno);
        ok = false;
    }
    ::close(in);
    return ok;
}

bool syncFile(const std::string& path) {
    const int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failWith(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!ok) failWith(err);
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) {
    std::string src = resolve(from);
    std::string dst = resolve(to);
    // A move never replaces an existing file.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
        // These two codes mean that the filesystem or the kernel does not know the flag; any other
        // is a real failure. The fallback has to look for the target itself, because plain rename
        // would replace it.
        if (errno != EINVAL && errno != ENOSYS) {
            failWith(errno);
            return false;
        }
        struct stat st{};
        if (statPath(dst, st)) {
            sys::setLastError(sys::kErrAlreadyExists);
            return false;
        }
        if (::rename(src.c_str(), dst.c_str()) != 0) {
            failWith(errno);
            return false;
        }
    }
    // The two names may lie in different folders, so both listings are dropped.
    changedIn(src);
    changedIn(dst);
    return true;
}

// Also lengthens a file, with zero bytes. No name changes, so the cached listing stays valid.
bool truncateFile(const std::string& path, int64_t length) {
    if (length < 0) {
        sys::setLastError(sys::kErrInvalidParameter);
        return false;
    }
    if (::truncate(resolve(path).c_str(), off_t(length)) != 0) {
        failWith(errno);
        return false;
    }
    return true;
}

bool makeDir(const std::string& path) {
    std::string r = resolve(path);
    if (::mkdir(r.c_str(), 0777) == 0) changedIn(r);
    struct stat st{};
    // The answer is whether a folder is there now, so one that already existed counts as success.
    return statPath(r, st) && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& path) {
    std::string r = resolve(path);
    // Tries each prefix that ends at a slash or at the end: for "/a/b" these are "/a" and "/a/b".
    // Starting at 1 skips the root. A failed mkdir is not reported here; the check after the loop
    // decides.
    for (size_t pos = 1; pos <= r.size(); ++pos) {
        if (pos != r.size() && r[pos] != '/') continue;
        std::string prefix = r.substr(0, pos);
        struct stat st{};
        if (statPath(prefix, st)) continue;
        if (::mkdir(prefix.c_str(), 0777) == 0) changedIn(prefix);
    }
    struct stat st{};
    return statPath(r, st) && S_ISDIR(st.st_mode);
}

bool isReadOnly(const std::string& path) {
    struct stat st{};
    return statPath(resolve(path), st) && !(st.st_mode & S_IWUSR);
}

bool setReadOnly(const std::string& path, bool readOnly) {
    std::string r = resolve(path);
    struct stat st{};
    if (!statPath(r, st)) {
        failWith(errno);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    // Setting takes the write bit from everyone, clearing gives it back to the owner alone: 0664
    // becomes 0444 and then 0644. isReadOnly looks only at the owner's bit.
    mode = readOnly ? mode_t(mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    if (::chmod(r.c_str(), mode) != 0) {  // chmod leaves the access and write times alone
        failWith(errno);
        return false;
    }
    return true;
}

int64_t lastWriteNs(const std::string& path) {
    struct stat st{};
    if (!statPath(resolve(path), st)) return -1;
    return mtimeNs(st);
}

bool setLastWriteNs(const std::string& path, int64_t ns) {
    int64_t sec = ns / 1000000000;
    int64_t rem = ns % 1000000000;
    // Division cuts towards zero, but tv_nsec must lie in 0..999999999. For ns = -1 this turns 0 s
    // and -1 ns into -1 s and 999999999 ns.
    if (rem < 0) {
        rem += 1000000000;
        --sec;
    }
    timespec times[2] = {{0, UTIME_OMIT}, {time_t(sec), long(rem)}};
    if (::utimensat(AT_FDCWD, resolve(path).c_str(), times, 0) != 0) {
        failWith(errno);
        return false;
    }
    return true;
}

// Returns bare names, not paths, in byte order, and only of regular files or links to them.
// Wildcards work in the last component alone. A folder that cannot be read gives an empty list.
std::vector<std::string> findFiles(const std::string& pattern) {
    std::vector<std::string> out;
    size_t sep = pattern.find_last_of("/\\");
    // The separator stays on the folder part, so "\*.ini" looks in the drive root rather than in
    // an empty path.
    std::string dirPart = sep == std::string::npos ? std::string(".") : pattern.substr(0, sep + 1);
    std::string wild = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
    // A drive prefix without a separator ("C:*.ini") still names the working folder.
    if (sep == std::string::npos && wild.size() >= 2 && wild[1] == ':') wild.erase(0, 2);
    if (wild.empty()) return out;
    std::string dir = resolve(dirPart);
    std::string dotless;  // "x.*" also matches "x", as the platform's listing does
    if (wild.size() >= 2 && wild.compare(wild.size() - 2, 2, ".*") == 0) dotless = wild.substr(0, wild.size() - 2);
    std::vector<std::string> names;
    if (!readDirectory(dir, names)) return out;
    for (const std::string& n : names) {
        // "save.*" finds "save.dat" by the pattern itself and "SAVE" by the part before ".*"; the
        // second way is open only to names without a point.
        if (!matchWild(wild.c_str(), n.c_str()) &&
            (dotless.empty() || n.find('.') != std::string::npos || !matchWild(dotless.c_str(), n.c_str())))
            continue;
        struct stat st{};
        if (statPath(join(dir, n), st) && S_ISREG(st.st_mode)) out.push_back(n);
    }
    return out;
}

namespace {
// Opens for reading without blocking on a pipe or device, and keeps only a regular file:
// a FIFO named like a settings or data file would otherwise hang its reader.
int openRegularForReading(const std::string& resolved) {
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failWith(errno);
        return -1;
    }
    struct stat st{};
    // Tested on the open descriptor, so the answer is about the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        plat::dbg::debugOut("fs: \"" + resolved + "\" is not a regular file; not read\n");
        sys::setLastError(sys::kErrAccessDenied);
        return -1;
    }
    // The flag was needed only for the open; readers get an ordinary blocking descriptor.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
}  // namespace

// Any of 'w', 'a' and '+' counts as writing and goes to fopen. Pure reading goes through the
// regular-file check, so a folder or a pipe is refused. The text flag 't' is dropped: "rt" opens
// as "r".
FILE* open(const std::string& path, const char* mode) {
    if (!mode) return nullptr;
    std::string m;
    bool writes = false;
    for (const char* c = mode; *c; ++c) {
        if (*c == 't') continue;
        if (*c == 'w' || *c == 'a' || *c == '+') writes = true;
        m.push_back(*c);
    }
    std::string r = resolve(path);
    FILE* f = nullptr;
    if (!writes) {
        int fd = openRegularForReading(r);
        if (fd < 0) return nullptr;
        f = ::fdopen(fd, m.c_str());
        if (!f) ::close(fd);
    } else {
        f = std::fopen(r.c_str(), m.c_str());
    }
    if (!f) {
        failWith(errno);
        return nullptr;
    }
    // The open may have created the file, so the folder's listing is dropped.
    if (writes) changedIn(r);
    return f;
}

// Returns one line without its line end, cut to maxLen; false only at the end of the file or for a
// null file, so an empty line gives true. The rest of an overlong line is read and dropped, and
// the next call starts on the next line.
bool readLine(FILE* f, std::string& line, size_t maxLen) {
    line.clear();
    if (!f) return false;
    size_t total = 0;
    int c;
    bool any = false;
    while ((c = std::getc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() <= maxLen) line.push_back(char(c));  // one extra to see a CR at the cut
        ++total;
    }
    if (!any) return false;
    // With maxLen 3, "abc" followed by CR LF stores four characters; the CR goes and "abc" is left
    // whole.
    if (!line.empty() && line.back() == '\r' && total == line.size()) line.pop_back();
    if (line.size() > maxLen) line.resize(maxLen);
    return true;
}

bool readFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = openRegularForReading(resolve(path));
    if (fd < 0) return false;
    struct stat st{};
    // Only a hint that saves regrowing: the loop reads until the end, so a file that has grown or
    // reports size 0 is still read in full.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failWith(errno);
            ::close(fd);
            // A caller never sees half a file.
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

namespace {
// Temporaries are ".<name>.<pid>.XXXXXX". One whose writer process is gone was left by a
// killed write and is removed; a live writer's (this process included) is left alone.
void removeStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = "." + name + ".";
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n.size() <= prefix.size() || n.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = n.substr(prefix.size());
        size_t dot = rest.find('.');
        // Six characters must follow the second point. For "save.dat" the name
        // ".save.dat.1234.aB3xYz" leaves "1234.aB3xYz": the point is at 4, and 11 - 4 - 1 = 6.
        if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) continue;
        long pid = 0;
        // Nine digits at most, so the number cannot overflow pid_t.
        bool digits = dot <= 9;
        for (size_t i = 0; digits && i < dot; ++i) {
            if (rest[i] < '0' || rest[i] > '9') digits = false;
            else pid = pid * 10 + (rest[i] - '0');
        }
        for (size_t i = dot + 1; digits && i < rest.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(rest[i]))) digits = false;
        // Files with our own process id are skipped because another thread may be writing one now.
        if (!digits || pid <= 0 || pid_t(pid) == self) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. A refusal for lack
        // of rights means that it does, so only ESRCH marks the file as abandoned.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::string full = join(dir, std::string(n));
        struct stat st{};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}
}  // namespace

// Writes the data to a temporary file beside the target and renames it over the target, so a
// reader sees the old content or the new, never a part. On failure the temporary is removed and
// the old file is still in place.
bool writeFileAtomic(const std::string& path, const std::string& data) {
    std::string target = resolve(path);
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace what the link points at, not the link itself.
        char* real = ::realpath(target.c_str(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }
    mode_t mode = 0644;
    if (statPath(target, st)) {
        if (!S_ISREG(st.st_mode)) {
            sys::setLastError(sys::kErrAccessDenied);
            return false;
        }
        if (!(st.st_mode & S_IWUSR)) {  // read-only stays read-only, even for root
            sys::setLastError(sys::kErrAccessDenied);
            return false;
        }
        // An existing file keeps its permission bits although a new file takes its place.
        mode = st.st_mode & 07777;
    }
    const std::string dir = parentOf(target), base = lastComponent(target);
    removeStaleTemporaries(dir, base);
    std::string hidden(1, '.');
    hidden.append(base).append(".").append(std::to_string(::getpid())).append(".XXXXXX");
    // In the target's own folder, because rename cannot move a file between filesystems.
    std::string tmpl = join(dir, hidden);
    // mkostemp writes the chosen characters into the template, so it needs a writable, terminated
    // buffer; name then holds the real file name.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        failWith(errno);
        return false;
    }
    // The temporary is created with mode 0600, hence the fchmod. The data is synced before the
    // rename, so that after a crash the target's name does not stand for content that never
    // reached the disk.
    bool ok = writeAll(fd, data.data(), data.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // Saved at once, since close may change errno; it is used only when ok is false.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        failWith(err);
        return false;
    }
    changedIn(target);
    return true;
}

}  // namespace plat::fs
