// vexa_tblgen SOURCE_DIR RUN_DIR: writes the tables files of the run tree from data/tables.
// RUN_DIR/sim.ibx supplies the stamp settings the program itself uses.
#include <cstdio>
#include <filesystem>
#include <string>

#include "TablesGenerator.h"
#include "platform/sys.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexa_tblgen SOURCE_DIR RUN_DIR\n");
        return 2;
    }
    std::string out = std::filesystem::absolute(argv[2]).string();
    plat::sys::setProgramPathOverride(out + "/vexa_tblgen");
    TablesGenerator gen;
    if (!gen.generate(argv[1], out)) {
        std::fprintf(stderr, "vexa_tblgen: %s\n", gen.error().c_str());
        return 1;
    }
    for (const std::string& f : gen.written()) std::printf("vexa_tblgen: wrote %s\n", f.c_str());
    return 0;
}
