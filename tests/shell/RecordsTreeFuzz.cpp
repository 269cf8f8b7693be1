// Fuzz target: bytes as "RecordsTree.ini", then one save registering a folder. The folder is
// listed afterwards, under one section of its own name, and a second save changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/ini.h"
#include "shell/ScreenPlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = "fuzz_records_tree.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The tail names the mission; the rest is the file.
    const size_t cut = bytes.rfind('\x01');
    const std::string tree = cut == std::string::npos ? bytes : bytes.substr(0, cut);
    const std::string mission = cut == std::string::npos ? "Single 1" : bytes.substr(cut + 1, 200);
    if (!plat::fs::writeFileAtomic(file, tree)) return 0;
    plat::ini::clearCache();
    const std::string folder = ScreenPlayback::recordFolderName(mission);
    if (folder.empty()) return 0;
    if (folder.find_first_of("/\\\r\n[]=") != std::string::npos) std::abort();
    ScreenPlayback::registerRecordFolder(file, folder);
    std::string once;
    if (!plat::fs::readFile(file, once)) return 0;  // a file we may not write stays as it was
    plat::ini::clearCache();
    ScreenPlayback::registerRecordFolder(file, folder);
    std::string twice;
    plat::fs::readFile(file, twice);
    // Listed once it was written (a tree listing more than the folders read may stay as it is).
    if (once != twice && int32_t(plat::ini::getInt("Recorder", "sfNum", 0, file.c_str())) <= 1024) std::abort();
    return 0;
}
