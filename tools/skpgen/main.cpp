// vexa_skpgen RUN_DIR: writes the fifteen scrambled aircraft data sources ("*gen.skp") into
// RUN_DIR/Resource/MotionData, each read back through the kernel's unscramble to prove it.
#include <cstdio>
#include <string>

#include "kernel/AircraftDataFiles.h"
#include "kernel/AircraftDataScramble.h"
#include "platform/fs.h"

namespace {

// Works in both directions: main uses it to scramble the text and to turn file bytes back, so
// applying it twice must return the input. Each call takes a new scrambler, so nothing carries
// over between files.
std::string scramble(const std::string& text) {
    AircraftDataScramble s;
    std::string out = text;
    for (char& c : out) c = char(s.apply(uint8_t(c)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexa_skpgen RUN_DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/Resource/MotionData";
    if (!plat::fs::makeDirs(dir)) {
        std::fprintf(stderr, "vexa_skpgen: cannot create %s\n", dir.c_str());
        return 1;
    }
    for (const AircraftDataFilePair& pair : kAircraftDataFiles) {
        std::string name = pair.target;
        // Cuts at the first dot; a target without one keeps its whole name.
        name = name.substr(0, name.find('.'));
        const std::string text = "VEXA-AIRCRAFT 1\n" + name + "\n";
        const std::string path = dir + "/" + pair.source;
        std::string existing;
        // A file that already unscrambles to the wanted text is left alone, so a repeated run
        // writes nothing.
        if (plat::fs::readFile(path, existing) && scramble(existing) == text) continue;
        // The first failure ends the run and leaves the files written before it.
        if (!plat::fs::writeFileAtomic(path, scramble(text)) || !plat::fs::readFile(path, existing) ||
            scramble(existing) != text) {
            std::fprintf(stderr, "vexa_skpgen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("vexa_skpgen: wrote %s\n", path.c_str());
    }
    return 0;
}
