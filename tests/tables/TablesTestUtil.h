#pragma once
// Shared helpers of the tables tests: a scratch folder, whole-file reads and a capture of
// the library's messages.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include <map>

#include "platform/dbg.h"

namespace tablestest {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Lines joined with CRLF, each line ended.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

inline const std::string kUnderscores(39, '_');
inline std::string header(const std::string& name) { return "[" + name + "];" + kUnderscores; }

class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        path_ = std::filesystem::temp_directory_path() /
                ("vexa_tables_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Copies a fixture of tests/data/tables into the folder; returns its path there.
    std::string fixture(const std::string& name) const {
        std::filesystem::copy_file(std::filesystem::path(VEXA_TEST_DATA) / "tables" / name, path_ / name,
                                   std::filesystem::copy_options::overwrite_existing);
        return file(name);
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// Counts the files renamed into a folder while it lives: an atomic write is one rename, so a
// save made of two replacements shows as two.
class ReplacementWatch {
public:
    explicit ReplacementWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The "from" side too: the kernel merges equal events in a row, and each temporary's
        // name differs, so two renames onto one name stay two.
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_MOVED_FROM);
    }
    ~ReplacementWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Renames into the folder so far, by file name.
    std::map<std::string, int> counts() {
        alignas(inotify_event) char buf[8192];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len && (e->mask & IN_MOVED_TO)) ++counts_[e->name];
                p += sizeof(inotify_event) + e->len;
            }
        }
        return counts_;
    }

private:
    int fd_;
    std::map<std::string, int> counts_;
};

// Collects every message the library sends to the debugger output.
class LogCapture {
public:
    LogCapture() {
        plat::dbg::setSink([this](const char* text) { lines_.emplace_back(text); });
    }
    ~LogCapture() { plat::dbg::setSink({}); }
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& part) const {
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

}  // namespace tablestest
