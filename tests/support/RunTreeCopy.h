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

inline std::string prepareRun(std::vector<std::string> args, IntroMovies movies = IntroMovies::Leave) {
    namespace fs = std::filesystem;
    static RunTreeCopies copies;
    char tmpl[] = "/tmp/vexa_app_XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    copies.roots.push_back(root);
    fs::copy(VEXA_RUN_TREE, root, fs::copy_options::recursive);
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
