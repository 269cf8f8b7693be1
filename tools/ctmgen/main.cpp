// ctmgen: writes the sample CTM terrain files from their descriptions and lists what a CTM
// database holds, read back through the streaming library.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/StreamException.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ctmgen write <desc.terrain> <dir>   writes the CTM file the description names, below dir\n"
                 "       ctmgen info <dir>                   lists the databases of dir/CTM_DB.ini\n");
    return 2;
}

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
        if (slash != std::string::npos && slash > 0) plat::fs::makeDirs(resolved.substr(0, slash));
        if (!plat::fs::writeFileAtomic(resolved, fallbackHeightMap(t))) {
            std::fprintf(stderr, "ctmgen: cannot write %s\n", t.fallbackFile.c_str());
            return 1;
        }
        std::printf("ctmgen: %s written (%d x %d blocks)\n", t.fallbackFile.c_str(), t.fallbackW, t.fallbackH);
    }
    return 0;
}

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
        std::printf("  band %d: %d layers, %g m per sample, %d x %d m, qualities %d..%d, compression %d, "
                    "largest block %d bytes\n",
                    c, r.getBandLayerCount(c), res, w, h, hi, lo, r.getBandCompression(c), r.getBandMaxBlockSize(c));
        std::vector<uint8_t> buf(size_t(std::max(r.getBandMaxBlockSize(c), 1)));
        for (int l = 0; l < r.getBandLayerCount(c); ++l) {
            int32_t rect[4];
            r.getLayerRect(c, l, rect);
            const int bw = r.getLayerWidthInBlocks(c, l), bh = r.getLayerHeightInBlocks(c, l);
            int32_t smallest = INT32_MAX, largest = 0;
            for (int row = 0; row < bh; ++row)
                for (int col = 0; col < bw; ++col) {
                    int32_t len = 0;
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
        if (streamGetNextCTMName(name) != 0 || name.empty()) break;
        if (streamOpenCTM(name.c_str()) != 0) {
            std::fprintf(stderr, "ctmgen: %s: %s\n", name.c_str(), streamGetLastError());
            rc = 1;
            continue;
        }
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

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
    return usage();
}
