/*
 * Wraps the platform's file layer in helpers that answer with a bool, a length or a text. One
 * group tests, lists, copies and deletes files. The other works on names alone: safeComponent()
 * repairs a single name, isFileNameValid() judges one without changing it, and resolveUnder()
 * joins a relative path to a root without touching the disk.
 */
#include "kernel/FileHelpers.h"

#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/sys.h"

namespace {
constexpr size_t kChunk = 16384;
}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    // One search of the folders (a mission load asks many times): the name found is opened.
    plat::fs::FileInfo info;
    const std::string found = plat::fs::resolve(path, info);
    // A folder does not count as an existing file, so it is turned away before the open.
    if (!info.exists || info.directory) return false;
    FILE* f = plat::fs::open(found, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool isFileReadable(const std::string& path) { return fileExists(path); }

int64_t getFileLength(const std::string& path) {
    if (!fileExists(path)) return -1;
    return plat::fs::fileLength(path);
}

std::string fileNamePart(const char* path) {
    if (!path) return std::string();
    const char* last = path;
    // Both separators count, so "a\b/c.txt" gives "c.txt"; a path that ends in a separator gives
    // an empty text.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    return std::string(last);
}

bool isRelativePath(const std::string& path) { return !plat::fs::isAbsolute(path); }

std::string getScenarioFilePath(const std::string& name) {
    if (plat::fs::isAbsolute(name)) return name;
    plat::sys::SplitPath sp = plat::sys::splitPath(plat::sys::programPath());
    return sp.drive + sp.dir + name;
}

bool deleteFile(const std::string& path) {
    plat::fs::deleteFile(path);
    // The answer comes from looking again, not from the delete call, so a file that was never
    // there also gives true.
    return !plat::fs::exists(path);
}

bool makeDirectories(const std::string& path) { return plat::fs::makeDirs(path); }

bool setFileWritable(const std::string& path, bool writable) { return plat::fs::setReadOnly(path, !writable); }

bool listFilesMatching(const std::string& pattern, std::vector<std::string>& names) {
    std::vector<std::string> found = plat::fs::findFiles(pattern);
    names.insert(names.end(), found.begin(), found.end());
    // Tells whether this search found something; names already in the list stay and do not affect
    // the result.
    return !found.empty();
}

bool listFilesMatching(const std::string& pattern, std::set<std::string>& names) {
    std::vector<std::string> found = plat::fs::findFiles(pattern);
    names.insert(found.begin(), found.end());
    return !found.empty();
}

int32_t getFreeDiskSpace() { return plat::sys::freeDiskKB("."); }

bool copyFile(const std::string& source, const std::string& destination) {
    FILE* in = plat::fs::open(source, "rb");
    if (!in) return false;
    // The source is read whole into memory before the destination is written, so a read error
    // leaves the destination as it was.
    std::string data;
    char buf[kChunk];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok && plat::fs::writeFileAtomic(destination, data);
}

std::string safeComponent(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // The control character test uses the unsigned value; where char is signed, bytes from
        // 0x80 up would be negative and be dropped as well.
        if (c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7f) continue;
        out.push_back(c);
    }
    size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    out = out.substr(b, out.find_last_not_of(' ') - b + 1);
    // Tested after the dropping and trimming, because these can produce the dots: "./." becomes
    // ".." and is refused here.
    if (out == "." || out == "..") return std::string();
    return out;
}

std::string resolveUnder(const std::string& root, const std::string& relative) {
    if (relative.empty() || plat::fs::isAbsolute(relative)) return std::string();
    std::vector<std::string> parts;
    std::string part;
    // Closes the component gathered in part. The list acts as a stack: "a/../b" pushes a, pops it
    // and pushes b, while in "a/../../b" the second ".." finds it empty and the path is refused.
    // Empty components and "." vanish.
    auto flush = [&]() -> bool {
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : relative) {
        if (c == '\\' || c == '/') {
            if (!flush()) return std::string();
        } else {
            part.push_back(c);
        }
    }
    // The last component has no separator behind it, so it is closed here. A path that comes back
    // to the root itself, such as "a/..", is refused too.
    if (!flush() || parts.empty()) return std::string();
    std::string out = root;
    if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

bool isFileNameValid(const std::string& text) {
    static const char forbidden[] = "/\\*?\"<>|%#!@$^&()+:";
    // Starts false for an empty text, which then passes each test and is accepted; a caller that
    // needs a name must check for emptiness itself.
    bool onlyDots = !text.empty();
    for (const char c : text) {
        if (c != '.') onlyDots = false;
        if (std::strchr(forbidden, c) && c) return false;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    if (onlyDots) return false;
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t'))
        return false;
    // Two dots in a row are refused anywhere, so "a..b" fails although it is a single component.
    if (text.find("..") != std::string::npos) return false;
    return true;
}
