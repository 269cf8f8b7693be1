#pragma once
// A fuzz target's folder for the whole run, removed at exit. It lies in memory (/dev/shm) where
// the system has one: a target that rewrites a file for every input then costs no disk writes,
// and a read past the file cache (O_DIRECT) waits for no write-back of what was just written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

// Where a fuzz target's folders go: the memory file system, else the system's temporary folder.
inline std::filesystem::path fuzzFolderBase() {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return std::filesystem::temp_directory_path(ec);
}

class FuzzFolder {
public:
    explicit FuzzFolder(const char* name) {
        std::string pattern = (fuzzFolderBase() / (std::string(name) + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// What a player's folder may hold under a file's name besides a file: a folder, a pipe and a
// link to nothing, each put at path in turn (whatever was there goes) and read once. A reader
// that blocks on the pipe is killed by the alarm, which fails the run; one that crashes or
// trips a sanitizer fails it too. Meant for a target's first input.
inline void readEachOddEntry(const std::string& path, const std::function<void()>& read) {
    namespace fs = std::filesystem;
    auto clear = [&] {
        std::error_code ec;
        fs::remove_all(path, ec);
    };
    const std::function<bool()> makers[] = {
        [&] { return fs::create_directory(path); },
        [&] { return ::mkfifo(path.c_str(), 0600) == 0; },
        [&] {
            std::error_code ec;
            fs::create_symlink(path + ".nowhere", path, ec);
            return !ec;
        },
    };
    for (const auto& make : makers) {
        clear();
        if (!make()) std::abort();
        ::alarm(30);
        read();
        ::alarm(0);
    }
    clear();
}
