// wvegen <out-dir> [--fixtures <dir>]: the start-up movies (with a CRC32 sidecar of every
// frame's image), and with --fixtures small movies of every chunk kind as fuzz seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "WveWriter.h"

namespace {
bool writeFile(const std::filesystem::path& p, const wvegen::Bytes& b) {
    std::filesystem::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        if (!o) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, p, ec);
    return !ec;
}

bool writeMovie(const std::filesystem::path& p, const wvegen::SampleMovie& m) {
    wvegen::Generated g = wvegen::makeSampleMovie(m);
    std::string crcs;
    char line[16];
    for (uint32_t c : g.frameCrcs) {
        std::snprintf(line, sizeof line, "%08x\n", c);
        crcs += line;
    }
    std::filesystem::path side = p;
    side += ".crc";
    return writeFile(p, g.file) && writeFile(side, wvegen::Bytes(crcs.begin(), crcs.end()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wvegen <out-dir> [--fixtures <dir>]\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    wvegen::SampleMovie logo;
    logo.seconds = 3;
    wvegen::SampleMovie intro = logo;
    intro.keyEvery = 10;
    bool ok = writeMovie(out / "Tolan.wve", logo) && writeMovie(out / "intro.wve", intro);
    if (argc >= 4 && std::string(argv[2]) == "--fixtures") {
        std::filesystem::path fx = argv[3];
        std::filesystem::create_directories(fx, ec);
        const int codecs[3] = {0, 7, 10};
        for (int c = 0; c < 3; ++c)
            for (int ch = 1; ch <= 2; ++ch) {
                wvegen::SampleMovie m;
                m.width = 32;
                m.height = 16;
                m.fps = 10;
                m.seconds = 1;
                m.rate = 8000;
                m.codec = codecs[c];
                m.channels = ch;
                m.keyEvery = 4;
                ok = ok && writeFile(fx / ("codec" + std::to_string(codecs[c]) + "_" + std::to_string(ch) + ".wve"),
                                     wvegen::makeSampleMovie(m).file);
            }
    }
    if (!ok) std::fprintf(stderr, "wvegen: cannot write the movies into %s\n", out.string().c_str());
    return ok ? 0 : 1;
}
