#pragma once
// A fuzz target's folder for the whole run, removed at exit. It lies in memory (/dev/shm) where
// the system has one: a target that rewrites a file for every input then costs no disk writes,
// and a read past the file cache (O_DIRECT) waits for no write-back of what was just written.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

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
