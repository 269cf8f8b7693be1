// Writes the CTM reader fuzz seeds: small ctmgen files of both versions, in sparse form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CtmSparseForm.h"
#include "CtmWriter.h"
#include "TerrainDescription.h"
#include "TerrainStream/LzoDecoder.h"

namespace {
CtmLayer layer(const std::string& id, int quality, int w, int h, int dim, int band) {
    CtmLayer l;
    l.id = id;
    l.quality = quality;
    l.width = w;
    l.height = h;
    l.blockDimX = l.blockDimY = dim;
    l.bandIndex = band;
    l.right = w * dim * 4;
    l.top = h * dim * 4;
    for (int i = 0; i < w * h; ++i) l.blocks.push_back(std::string(size_t(20 + i), char('a' + i)));
    return l;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::create_directories(argv[1]);
    for (const char* version : {"02.00", "01.10"}) {
        CtmFile f;
        f.version = version;
        CtmBand dem;
        dem.index = 1;
        dem.resolution = 1024.0f;
        dem.layers = {layer("coarse", 3, 1, 1, 8, 1), layer("fine", 0, 2, 2, 8, 1)};
        CtmBand image;
        image.index = 0;
        image.resolution = 8.0f;
        image.layers = {layer("image", 5, 2, 1, 128, 0)};
        f.bands = {dem, image};
        f.jpegTables = std::string(16, '\x7f');
        std::string bytes, error;
        if (!buildCtm(f, bytes, error)) {
            std::fprintf(stderr, "ctm_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        const std::string name = std::string(argv[1]) + (version[1] == '2' ? "/v0200.seed" : "/v0110.seed");
        std::ofstream(name, std::ios::binary) << sparseEncode(bytes);
    }
    // DEM preparation seeds: a sample elevation block as stored and LZO-compressed.
    if (argc == 2) {
        TerrainDescription t;
        std::string error;
        if (!loadTerrainDescription(VEXA_SOURCE_DIR "/data/terrain/LasVegas.terrain", t, error)) {
            std::fprintf(stderr, "ctm_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        const std::string block = elevationBlock(t, 98304, 98304, 32768, 4);
        std::string dem = std::string(argv[1]) + "/../dem_corpus";
        std::filesystem::create_directories(dem);
        std::ofstream(dem + "/plain.seed", std::ios::binary) << block;
        std::vector<uint8_t> packed(LzoDecoder::compressBound(block.size()));
        size_t n = 0;
        LzoDecoder::compress(reinterpret_cast<const uint8_t*>(block.data()), block.size(), packed.data(), n);
        std::ofstream(dem + "/lzo.seed", std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(n));
    }
    return 0;
}
