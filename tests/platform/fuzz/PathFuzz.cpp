// Path resolution over outside text: separators of both kinds, drive prefixes, "." and "..",
// components matched without regard to case, on a small fixed tree.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs.h"

namespace {
std::string g_root;

std::string makeTree() {
    char tmpl[] = "/tmp/vexa_pathfuzz_XXXXXX";
    std::string root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    for (const char* d : {"Resource/Missions", "Resource/MD", "Pilots/Master", "DAT"})
        std::filesystem::create_directories(root + "/" + d);
    for (const char* f : {"Resource/Missions/admin.ini", "Resource/MD/F16.atk", "Pilots/Master/Player.ini", "sim.ibx"})
        std::ofstream(root + "/" + f) << "x";
    std::filesystem::create_directories(root + "/Work");
    std::filesystem::current_path(root + "/Work");
    plat::fs::setDriveRoot(root);
    g_root = root;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        if (g_root.rfind("/tmp/vexa_pathfuzz_", 0) == 0) std::filesystem::remove_all(g_root, ec);
    });
    return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = makeTree();
    std::string path(reinterpret_cast<const char*>(data), size < 1024 ? size : 1024);
    if (path.find('\0') != std::string::npos) path.resize(path.find('\0'));
    plat::fs::FileInfo info;
    const std::string resolved = plat::fs::resolve(path, info);
    if (resolved.empty()) std::abort();
    // What the resolver reports as present is there under the name it gives.
    struct stat st{};
    if (info.exists && ::stat(resolved.c_str(), &st) != 0) std::abort();
    (void)plat::fs::isAbsolute(path);
    return 0;
}
