// ctmgen: writes the sample CTM terrain files from their descriptions and lists what a CTM
// database holds, read back through the streaming library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TileSample.h"
#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/StreamException.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/sys.h"

namespace {

// Returns 2, so a caller can tell a wrong command line from a failed run, which returns 1.
int usage() {
    std::fprintf(stderr,
                 "usage: ctmgen write <desc.terrain> <dir>   writes the CTM file the description names, below dir\n"
                 "       ctmgen info <dir>                   lists the databases of dir/CTM_DB.ini\n"
                 "       ctmgen cover <cover.ini> <file.ini> writes the cover settings file and, beside it, its\n"
                 "                                           fields file from the [Fields] rings of the source\n"
                 "       ctmgen wtm <tiles.terrain> <dir>    writes the nine emulated tile files, the navaids and the fallback map\n"
                 "                                           the description names, below dir\n");
    return 2;
}

// Loads the description, builds the CTM in memory and only then writes it, so a bad description
// leaves no output. The fallback map comes last and is optional; if it fails, the CTM file already
// written stays in place.
int write(const std::string& descPath, const std::string& dir) {
    TerrainDescription t;
    std::string error;
    if (!loadTerrainDescription(descPath, t, error)) {
        std::fprintf(stderr, "ctmgen: %s\n", error.c_str());
        return 1;
    }
    CtmFile file;
    if (!buildTerrainCtm(t, file, error)) {
        std::fprintf(stderr, "ctmgen: %s: %s\n", descPath.c_str(), error.c_str());
        return 1;
    }
    const std::string path = dir + "/" + t.file;
    if (!writeCtm(file, path, error)) {
        std::fprintf(stderr, "ctmgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("ctmgen: %s written (%s)\n", t.file.c_str(), t.name.c_str());
    if (!t.fallbackFile.empty()) {
        const std::string resolved = plat::fs::resolve(dir + "/" + t.fallbackFile);
        const size_t slash = resolved.find_last_of('/');
        // The folder has to exist before the file is written. A slash at position 0 means the
        // root, which needs no creating.
        if (slash != std::string::npos && slash > 0) plat::fs::makeDirs(resolved.substr(0, slash));
        if (!plat::fs::writeFileAtomic(resolved, fallbackHeightMap(t))) {
            std::fprintf(stderr, "ctmgen: cannot write %s\n", t.fallbackFile.c_str());
            return 1;
        }
        std::printf("ctmgen: %s written (%d x %d blocks)\n", t.fallbackFile.c_str(), t.fallbackW, t.fallbackH);
    }
    return 0;
}

// Expects the named database to be the one currently open, since the channel calls and the
// retriever take no name. The file list comes from the reader's catalogue, the channel figures
// from the streaming calls and the layer figures from the retriever.
void infoOne(const std::string& name) {
    Reader* reader = theStream().reader();
    BlockRetriever& r = theStream().ctm()->retriever();
    std::printf("CTM %s\n", name.c_str());
    for (int i = 0; i < reader->ctmCount(); ++i) {
        if (reader->ctm(i).name != name) continue;
        for (const std::string& f : reader->ctm(i).files) std::printf("  file %s\n", f.c_str());
    }
    for (int c = 0; c < CTM::kChannels; ++c) {
        if (!streamIsChannelOpen(c)) continue;
        float res = 0;
        int w = 0, h = 0, lo = 0, hi = 0;
        streamGetChannelBaseResolution(c, res);
        streamGetChannelDimensions(c, w, h);
        streamGetChannelLowestQuality(c, lo);
        streamGetChannelHighestQuality(c, hi);
        // The highest quality is passed before the lowest, so the range prints from best to worst.
        std::printf("  band %d: %d layers, %g m per sample, %d x %d m, qualities %d..%d, compression %d, "
                    "largest block %d bytes\n",
                    c, r.getBandLayerCount(c), res, w, h, hi, lo, r.getBandCompression(c), r.getBandMaxBlockSize(c));
        // One buffer of the band's largest block size serves every block of the band. The minimum
        // of 1 keeps it from being empty when the band reports 0.
        std::vector<uint8_t> buf(size_t(std::max(r.getBandMaxBlockSize(c), 1)));
        for (int l = 0; l < r.getBandLayerCount(c); ++l) {
            int32_t rect[4];
            r.getLayerRect(c, l, rect);
            const int bw = r.getLayerWidthInBlocks(c, l), bh = r.getLayerHeightInBlocks(c, l);
            // Starts at the largest value so that the first block read replaces it. A layer
            // without blocks never does, and the print below then shows 0 instead.
            int32_t smallest = INT32_MAX, largest = 0;
            for (int row = 0; row < bh; ++row)
                for (int col = 0; col < bw; ++col) {
                    int32_t len = 0;
                    // Every block is really read, not just looked up, so listing a database also
                    // shows whether its blocks can be fetched. A StreamException from here is
                    // caught in info and ends the listing of this database only.
                    r.readBlock(c, l, col, row, buf.data(), len);
                    smallest = std::min(smallest, len);
                    largest = std::max(largest, len);
                }
            std::printf("    layer %d \"%s\": quality %d, rect (%d, %d, %d, %d), %d x %d blocks of %d x %d samples, "
                        "blocks %d..%d bytes\n",
                        l, r.getLayerID(c, l).id, r.getLayerQuality(c, l), rect[0], rect[1], rect[2], rect[3], bw, bh,
                        r.getLayerBlockDimX(c, l), r.getLayerBlockDimY(c, l), (bw > 0 && bh > 0) ? smallest : 0, largest);
        }
    }
}

// Enters dir before the library starts and stays there, so relative paths used afterwards count
// from dir. One database that fails does not stop the others: it sets the return code to 1 and the
// loop moves on.
int info(const std::string& dir) {
    if (!plat::sys::setWorkingDir(dir)) {
        std::fprintf(stderr, "ctmgen: cannot enter %s\n", dir.c_str());
        return 1;
    }
    streamSetIniPath("");
    if (streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, "") != 0) {
        std::fprintf(stderr, "ctmgen: %s\n", streamGetLastError());
        return 1;
    }
    int rc = 0;
    for (;;) {
        std::string name;
        // An error and an empty name both end the loop, and neither changes the return code.
        if (streamGetNextCTMName(name) != 0 || name.empty()) break;
        if (streamOpenCTM(name.c_str()) != 0) {
            std::fprintf(stderr, "ctmgen: %s: %s\n", name.c_str(), streamGetLastError());
            rc = 1;
            continue;
        }
        // The try block sits inside the loop so that a read failure costs only the current
        // database, and streamShutdown below is still reached.
        try {
            infoOne(name);
        } catch (const StreamException& e) {
            std::fprintf(stderr, "ctmgen: %s: %s\n", name.c_str(), e.text().c_str());
            rc = 1;
        }
    }
    streamShutdown();
    return rc;
}

}  // namespace

// The cover settings file as given, and its fields file from the source's rings: each ring
// "Ring<n>=cx cz inner outer count radius group seed" scatters count fields between the two
// distances from its centre.
int cover(const std::string& source, const std::string& target) {
    std::string text;
    if (!plat::fs::readFile(source, text)) {
        std::fprintf(stderr, "ctmgen: cannot read %s\n", source.c_str());
        return 1;
    }
    const std::string resolved = plat::fs::resolve(target);
    const size_t slash = resolved.find_last_of('/');
    // Without a slash the target lies in the current folder, and "." keeps the join with the
    // fields file name valid.
    const std::string folder = slash == std::string::npos ? std::string(".") : resolved.substr(0, slash);
    plat::fs::makeDirs(folder);
    if (!plat::fs::writeFileAtomic(resolved, text)) {
        std::fprintf(stderr, "ctmgen: cannot write %s\n", target.c_str());
        return 1;
    }
    char name[260];
    plat::ini::getString("Files", "FieldsDataFileName", "NULL", name, sizeof name, resolved.c_str());
    // "NULL" is the default passed to the lookup, so it marks a missing entry; a file that
    // literally says NULL is treated the same way.
    if (std::strcmp(name, "NULL") == 0) {
        std::fprintf(stderr, "ctmgen: %s names no fields file\n", source.c_str());
        return 1;
    }
    std::string fields = "Terra-TCover2.0";
    int count = 0;
    // Rings are numbered from 0 without gaps, as the first missing key ends the search: after
    // Ring0 and Ring1, a Ring3 is not read.
    for (int n = 0;; ++n) {
        char ring[260];
        const std::string key = "Ring" + std::to_string(n);
        plat::ini::getString("Fields", key.c_str(), "NULL", ring, sizeof ring, resolved.c_str());
        if (std::strcmp(ring, "NULL") == 0) break;
        double cx = 0, cz = 0, inner = 0, outer = 0;
        int k = 0, radius = 0, group = 0;
        unsigned seed = 0;
        // All eight values must be present. The radius has to fit the 16-bit field it is stored
        // in, and the group is held to 0..15. A count of 0 is accepted and adds nothing.
        if (std::sscanf(ring, "%lf %lf %lf %lf %d %d %d %u", &cx, &cz, &inner, &outer, &k, &radius, &group, &seed) != 8 ||
            k < 0 || radius < 1 || radius > 65535 || group < 0 || group > 15 || outer < inner) {
            std::fprintf(stderr, "ctmgen: %s: bad %s\n", source.c_str(), key.c_str());
            return 1;
        }
        // Seeding again for each ring makes its fields depend on its own line alone, so adding or
        // editing one ring does not move the fields of another.
        plat::crt::srand(seed);
        for (int i = 0; i < k; ++i) {
            // The angle is drawn before the distance, and swapping the two would change the layout
            // a seed gives. For draws of 0 to 32767, dividing by 32768 stops just short of the
            // full circle, so angle 0 is not met twice, while 32767 below lets the distance reach
            // outer.
            const double a = plat::crt::rand() * 6.283185307179586 / 32768.0;
            // Distances are spread evenly, not areas, so the fields lie denser towards the inner
            // edge.
            const double d = inner + (outer - inner) * (plat::crt::rand() / 32767.0);
            // Each field takes 11 bytes: two floats, a 16-bit radius and one byte of group.
            plat::le::putF32(fields, float(cx + d * std::cos(a)));
            plat::le::putF32(fields, float(cz + d * std::sin(a)));
            plat::le::put16(fields, uint16_t(radius));
            fields += char(group);
            ++count;
        }
    }
    // The name in the settings file counts from the folder of the target, not from the working
    // directory.
    const std::string fieldsPath = folder + "/" + name;
    if (!plat::fs::writeFileAtomic(fieldsPath, fields)) {
        std::fprintf(stderr, "ctmgen: cannot write %s\n", fieldsPath.c_str());
        return 1;
    }
    std::printf("ctmgen: %s written (%d fields)\n", target.c_str(), count);
    return 0;
}

namespace {

// Creates the missing folders and prints its own message on failure, so callers only have to pass
// on the error code.
bool writeBelow(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string resolved = plat::fs::resolve(dir + "/" + name);
    const size_t slash = resolved.find_last_of('/');
    if (slash != std::string::npos && slash > 0) plat::fs::makeDirs(resolved.substr(0, slash));
    if (plat::fs::writeFileAtomic(resolved, bytes)) return true;
    std::fprintf(stderr, "ctmgen: cannot write %s\n", name.c_str());
    return false;
}

// Stops at the first file that cannot be written; tiles written before it stay on disk.
int wtm(const std::string& descPath, const std::string& dir) {
    TileDescription t;
    std::string error;
    if (!loadTileDescription(descPath, t, error)) {
        std::fprintf(stderr, "ctmgen: %s\n", error.c_str());
        return 1;
    }
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            char name[300];
            // The name carries the tile's own GBlock numbers: with gx 36 and gz 18, the offsets -1
            // and -1 give 35_17. Single digits are padded to two.
            std::snprintf(name, sizeof name, "%s_%02d_%02d.wtm", t.prefix.c_str(), t.gx + dx, t.gz + dz);
            if (!writeBelow(dir, name, buildWtm(t, dx, dz))) return 1;
        }
    // The navaid and fallback files are written only if the description names them; the && skips
    // building the bytes otherwise.
    if (!t.navaidsFile.empty() && !writeBelow(dir, t.navaidsFile, buildNavaids(t))) return 1;
    if (!t.fallbackFile.empty() && !writeBelow(dir, t.fallbackFile, buildTileFallback(t))) return 1;
    std::printf("ctmgen: nine tile files %s_*.wtm and %zu navaids written\n", t.prefix.c_str(), t.navaids.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 4 means a command and two arguments. It is tested first,
    // which keeps argv[1] from being read when absent, and a known command with the wrong number
    // of arguments falls through to usage.
    if (argc == 4 && std::strcmp(argv[1], "wtm") == 0) return wtm(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "cover") == 0) return cover(argv[2], argv[3]);
    return usage();
}
