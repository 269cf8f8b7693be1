#pragma once
// A temporary folder for one test, removed afterwards; files are created with plain
// POSIX calls so that the code under test is not used to build its own fixtures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys.h"

class TempTree {
public:
    TempTree() {
        char tmpl[] = "/tmp/plat_test_XXXXXX";
        root_ = ::mkdtemp(tmpl) ? tmpl : "";
        oldCwd_ = std::filesystem::current_path().string();
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        // Read-only fixtures must not stop the clean-up.
        for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void dir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }
    void file(const std::string& rel, const std::string& content = "x") const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << content;
    }
    std::string content(const std::string& rel) const {
        std::ifstream in(path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
private:
    std::string root_;
    std::string oldCwd_;
};
