// Fuzz target: the input (a CTM file in sparse form) is the one file of a database that a
// temporary CTM_DB.ini lists; the stream, started once for the run, opens it, answers every
// layer query and reads every block (at most 4096). Every failure must be a StreamException.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CtmSparseForm.h"
#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/StreamException.h"
#include "tests/support/FuzzFolder.h"

namespace {
// The run's folder with its database list and stream settings, written once. The settings keep
// every cache a few slots: the caches are allocated and cleared on each open, and at their
// default sizes (hundreds of 128 x 128 blocks) that took most of each input's time.
const FuzzFolder& folder() {
    static const FuzzFolder& dir = []() -> const FuzzFolder& {
        static FuzzFolder f("ctm_fuzz");
        std::ofstream(f.file("CTM_DB.ini")) << "[CTM0]\nName=Fuzz\nFile0=" << f.file("fuzz.ctm") << "\n";
        std::ofstream(f.file("stream.ini")) << "[Image Channel]\nCache Compress=4\nCache Decompress=4\n"
                                               "[MAP Channel]\nCache Compress=4\nCache Decompress=4\n"
                                               "[DEM Channel]\nCache=4\n[Tile Channel]\nCache=2\n"
                                               "[NavAids Channel]\nCache=2\n[Cities Channel]\nCache=2\n";
        return f;
    }();
    return dir;
}

void queryEverything() {
    BlockRetriever& r = theStream().ctm()->retriever();
    int blocks = 0;
    std::vector<uint8_t> buf;
    for (int c = 0; c < CTM::kChannels; ++c) {
        float res = 0;
        int w = 0, h = 0, q = 0;
        streamGetChannelBaseResolution(c, res);
        streamGetChannelDimensions(c, w, h);
        streamGetChannelMaxQuality(c, 1000.0f, 2000.0f, q);
        if (streamIsChannelOpen(c)) {
            streamGetChannelLowestQuality(c, q);
            streamGetChannelHighestQuality(c, q);
        }
        buf.assign(size_t(r.getBandMaxBlockSize(c)) + 1, 0);
        // A header may claim billions of layers or rows of no blocks: those count against the
        // bound too, or one input runs for minutes.
        for (int l = 0; l <= r.getBandLayerCount(c) && l < 4096; ++l) {
            try {
                int32_t rect[4];
                r.getLayerID(c, l);
                r.getLayerRect(c, l, rect);
                r.getLayerQuality(c, l);
                r.getLayerBlockDimX(c, l);
                r.getLayerBlockDimY(c, l);
                r.getLayerBandIndex(c, l);
                const int bw = r.getLayerWidthInBlocks(c, l), bh = r.getLayerHeightInBlocks(c, l);
                for (int row = 0; bw > 0 && row < bh && blocks < 4096; ++row)
                    for (int col = 0; col < bw && blocks < 4096; ++col, ++blocks) {
                        try {
                            int32_t len = 0;
                            r.readBlock(c, l, col, row, buf.data(), len);
                        } catch (const StreamException&) {
                        }
                    }
            } catch (const StreamException&) {
            }
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        streamSetIniPath((folder().path + "/").c_str());
        if (streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, "") != 0) std::abort();
        std::string name;
        streamGetNextCTMName(name);
        std::atexit([] { streamShutdown(); });
        return true;
    }();
    (void)started;
    if (!sparseWrite(data, size, folder().file("fuzz.ctm"))) std::abort();
    // Each open closes the file before, as a change of terrain does.
    if (streamOpenCTM("Fuzz") == 0) queryEverything();
    return 0;
}
