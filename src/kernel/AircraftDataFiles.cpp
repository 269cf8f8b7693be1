/*
 * Turns each scrambled source into its readable target in 4096-byte blocks. Both files are opened
 * in binary mode, because a text mode could alter bytes of the data. An empty folder setting or a
 * failed open or write ends the run with false.
 */
#include "kernel/AircraftDataFiles.h"

#include <cstdio>
#include <string>

#include "kernel/AircraftDataScramble.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"
#include "platform/fs.h"

const AircraftDataFilePair kAircraftDataFiles[kAircraftDataFileCount] = {
    {"130gen.skp", "130.dat"}, {"15gen.skp", "15.dat"}, {"16gen.skp", "16.dat"},   {"17gen.skp", "17.dat"},
    {"21gen.skp", "21.dat"},   {"23gen.skp", "23.dat"}, {"25gen.skp", "25.dat"},   {"29gen.skp", "29.dat"},
    {"4gen.skp", "4.dat"},     {"kfgen.skp", "kf.dat"}, {"lvgen.skp", "lv.dat"},   {"mrgen.skp", "mr.dat"},
    {"sgen.skp", "s.dat"},     {"t1gen.skp", "t1.dat"}, {"tgen.skp", "t.dat"},
};

bool prepareAircraftDataFiles() {
    const std::string folder = readSimSettingString("Path", "AircraftDb_Path", "", 0);
    if (folder.empty()) {
        plat::dbg::debugOut("No vexa.ibx\n");
        return false;
    }
    for (const AircraftDataFilePair& pair : kAircraftDataFiles) {
        FILE* in = plat::fs::open(folder + "\\" + pair.source, "rb");
        if (!in) return false;
        FILE* out = plat::fs::open(folder + "\\" + pair.target, "w+b");
        if (!out) {
            std::fclose(in);
            return false;
        }
        // Made anew for each pair, since the keystream restarts with every file but must run on
        // across the blocks of one.
        AircraftDataScramble scramble;
        char buffer[4096];
        size_t n;
        bool ok = true;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            for (size_t i = 0; i < n; ++i) buffer[i] = char(scramble.apply(uint8_t(buffer[i])));
            ok = ok && std::fwrite(buffer, 1, n, out) == n;
        }
        std::fclose(in);
        // Closing flushes the last buffered bytes, so a failure here also means an incomplete
        // target.
        if (std::fclose(out) != 0 || !ok) return false;
    }
    return true;
}
