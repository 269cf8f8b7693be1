// atkgen: writes the aircraft table files (.atk) from their text descriptions.
// Usage: atkgen <description folder> <output folder>
// Every "<name>.air" of the folder becomes "<name>.atk"; "default.air" is also the base of the
// others. Each written file is read back through the flight model's loader before it counts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flightmodel/AeroTables.h"
#include "platform/fs.h"
#include "tools/atkgen/AtkText.h"

namespace {

bool readDescription(const std::string& path, AtkFile& file) {
    std::string text, error;
    if (!plat::fs::readFile(path, text)) {
        std::fprintf(stderr, "atkgen: cannot read %s\n", path.c_str());
        return false;
    }
    if (!parseAtkText(text, file, error)) {
        std::fprintf(stderr, "atkgen: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The loader must give back what was written, and the grids it expands must stay sensible.
bool readsBack(const std::string& bytes, const AtkFile& file, const std::string& fileName) {
    AeroTables tables;
    if (!tables.loadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "check")) return false;
    std::vector<std::string> problems;
    if (!checkExpandedTables(tables, problems)) {
        for (const std::string& p : problems) std::fprintf(stderr, "atkgen: %s: %s\n", fileName.c_str(), p.c_str());
        return false;
    }
    if (tables.engineCount != int(file.enginePoints.size()) || tables.engineKind != file.engineKind) return false;
    if (std::memcmp(tables.tableSource, file.tables, sizeof file.tables) != 0) return false;
    return tables.wingArea == file.wingArea && tables.fuelWeight == file.fuelWeight &&
           tables.massData[8] == file.massData[8];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: atkgen <description folder> <output folder>\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    AtkFile base;
    if (!readDescription(in + "/default.air", base)) return 1;
    if (!plat::fs::makeDirs(out)) {
        std::fprintf(stderr, "atkgen: cannot create %s\n", out.c_str());
        return 1;
    }
    const std::vector<std::string> names = plat::fs::findFiles(in + "/*.air");
    int failures = 0;
    for (const std::string& fileName : names) {
        const std::string name = fileName.substr(0, fileName.size() - 4);
        AtkFile file = base;
        if (name != "default" && !readDescription(in + "/" + fileName, file)) {
            ++failures;
            continue;
        }
        std::vector<std::string> problems;
        if (!checkFlyable(file, problems)) {
            for (const std::string& p : problems) std::fprintf(stderr, "atkgen: %s: %s\n", fileName.c_str(), p.c_str());
            ++failures;
            continue;
        }
        const std::string bytes = encodeAtk(file);
        if (!readsBack(bytes, file, fileName)) {
            std::fprintf(stderr, "atkgen: %s: not written\n", fileName.c_str());
            ++failures;
            continue;
        }
        std::string existing;
        if (plat::fs::readFile(out + "/" + name + ".atk", existing) && existing == bytes) continue;
        if (!plat::fs::writeFileAtomic(out + "/" + name + ".atk", bytes)) {
            std::fprintf(stderr, "atkgen: cannot write %s/%s.atk\n", out.c_str(), name.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
