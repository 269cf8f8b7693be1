#pragma once
// A fuzz target's folder for the whole run, removed at exit. It lies in memory (/dev/shm) where
// the system has one: a target that rewrites a file for every input then costs no disk writes,
// and a read past the file cache (O_DIRECT) waits for no write-back of what was just written.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class FuzzFolder {
public:
    explicit FuzzFolder(const char* name) {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / (std::string(name) + "_XXXXXX")).string();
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
