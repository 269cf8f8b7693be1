#pragma once
// The tests that run the whole application give it a copy of the run tree as its own folder
// (its lock, logs and screenshots land there), with the command line given.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"

// Each copy holds some 50 MB; they go when the test program ends (tests may read them until then).
struct RunTreeCopies {
    std::vector<std::string> roots;
    ~RunTreeCopies() {
        for (const std::string& r : roots) {
            std::error_code ec;
            std::filesystem::remove_all(r, ec);
        }
    }
};

// The start-up movies play in real time (some 6 s) before the shell opens; a copy leaves them out
// unless the test is about them.
enum class IntroMovies { Leave, Keep };

// The motion probes run in the run tree itself, and a program there saves its settings through a
// temporary file it renames: an entry that goes between the listing and its copy is passed over,
// where a plain recursive copy would fail the test that happens to copy at that moment.
inline void copyRunTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    auto gone = [](const std::error_code& e) { return e == std::errc::no_such_file_or_directory; };
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) throw fs::filesystem_error("cannot copy the run tree", from, to, ec);
    fs::directory_iterator it(from, ec), end;
    if (ec && !gone(ec)) throw fs::filesystem_error("cannot list the run tree", from, ec);
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        std::error_code e;
        if (it->is_directory(e)) {
            copyRunTree(it->path(), target);
            continue;
        }
        if (!e) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, e);
        if (e && !gone(e)) throw fs::filesystem_error("cannot copy the run tree", it->path(), target, e);
    }
    if (ec && !gone(ec)) throw fs::filesystem_error("cannot list the run tree", from, ec);
}

inline std::string prepareRun(std::vector<std::string> args, IntroMovies movies = IntroMovies::Leave) {
    namespace fs = std::filesystem;
    static RunTreeCopies copies;
    char tmpl[] = "/tmp/vexa_app_XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    copies.roots.push_back(root);
    copyRunTree(VEXA_RUN_TREE, root);
    fs::remove(root + "/vexa");
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename().string().rfind("VEXAScreen", 0) == 0) fs::remove(e.path());
    if (movies == IntroMovies::Leave)
        for (const char* movie : {"Tolan.wve", "intro.wve"}) fs::remove(root + "/Resource/Menu/Movies/" + movie);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    plat::sys::setProgramPathOverride(root + "/vexa");
    plat::ini::clearCache();
    SimSettings::destroy();
    args.insert(args.begin(), "vexa");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    plat::sys::setCommandLine(int(argv.size()), argv.data());  // copies the line
    return root;
}
