// wvegen <out-dir> [--fixtures <dir>]: the start-up and campaign movies (with a CRC32 sidecar of every
// frame's image), and with --fixtures small movies of every chunk kind as fuzz seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "WveWriter.h"

namespace {
// Builds each movie whole in memory with makeSampleMovie or makeBlockMovie, then puts it on disk
// through writeFile, which writes a temporary file and renames it over the target. Movies for the
// output directory go through writeWithCrcs and gain a sidecar; fixtures call writeFile directly
// and get none. main carries one ok flag through the writes, so after the first failure the
// remaining movies are neither generated nor written.
bool writeFile(const std::filesystem::path& p, const wvegen::Bytes& b) {
    std::filesystem::path tmp = p;
    tmp += ".tmp";
    {
        // The inner scope closes the stream before the rename, so buffered bytes reach the file
        // first. A failed open also fails the check after the write, and p then keeps its old
        // content.
        std::ofstream o(tmp, std::ios::binary);
        o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        if (!o) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, p, ec);
    return !ec;
}

bool writeWithCrcs(const std::filesystem::path& p, const wvegen::Bytes& file, const std::vector<uint32_t>& frameCrcs) {
    std::string crcs;
    char line[16];
    for (uint32_t c : frameCrcs) {
        // Fixed-width lines: 0x1A2B becomes 00001a2b plus a newline, nine bytes, so frame n starts
        // at byte 9 * n.
        std::snprintf(line, sizeof line, "%08x\n", c);
        crcs += line;
    }
    std::filesystem::path side = p;
    // Appends to the whole name instead of replacing the extension: intro.wve gives intro.wve.crc.
    side += ".crc";
    return writeFile(p, file) && writeFile(side, wvegen::Bytes(crcs.begin(), crcs.end()));
}

bool writeMovie(const std::filesystem::path& p, const wvegen::SampleMovie& m) {
    wvegen::Generated g = wvegen::makeSampleMovie(m);
    return writeWithCrcs(p, g.file, g.frameCrcs);
}

bool writeBlockMovie(const std::filesystem::path& p, const wvegen::BlockMovie& m) {
    wvegen::GeneratedBlocks g = wvegen::makeBlockMovie(m);
    // These CRCs come from decoding the finished payloads to 5-6-5 pels, unlike the sample movies'
    // CRCs, which cover 8-bit images.
    return writeWithCrcs(p, g.file, wvegen::blockFrameCrcs(g));
}

// The four campaign movies: each theatre's colours, frame kinds and sound codec.
std::vector<std::pair<const char*, wvegen::BlockMovie>> campaignMovies() {
    wvegen::BlockMovie viet;  // jungle dusk: kind 3, codec 7 stereo
    viet.kind = 3;
    viet.quantiser = 70;
    viet.sky = 0x402860, viet.horizon = 0xF09050, viet.ground = 0x184818;
    wvegen::BlockMovie gulf;  // desert noon: kind 4 through the fast tables, PCM mono, no copies
    gulf.codec = 0, gulf.channels = 1;
    gulf.precise = false, gulf.copies = false;
    gulf.sky = 0x5890D0, gulf.horizon = 0xE8D8B0, gulf.ground = 0xC0A060;
    wvegen::BlockMovie ger;  // overcast: kind 4 precise with copied macroblocks, codec 7 mono
    // Kind, codec, quantiser, precise and copies stay at the BlockMovie defaults, so changing a
    // default there changes this movie.
    ger.channels = 1;
    ger.sky = 0x607080, ger.horizon = 0xB0B8C0, ger.ground = 0x305030;
    wvegen::BlockMovie grand;  // night: kinds 3 and 4 in turn, PCM stereo
    grand.kind = 34;
    grand.codec = 0;
    grand.sky = 0x101838, grand.horizon = 0x604878, grand.ground = 0x181810;
    return {{"viet_su.wve", viet}, {"gulf_su.wve", gulf}, {"ger_su.wve", ger}, {"grand_su.wve", grand}};
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wvegen <out-dir> [--fixtures <dir>]\n");
        // Exit code 2 means a bad command line, 1 a failed write.
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    // An existing directory is no error, and one that cannot be made shows up as a failed write
    // below.
    std::filesystem::create_directories(out, ec);
    wvegen::SampleMovie logo;
    logo.seconds = 3;
    wvegen::SampleMovie intro = logo;
    intro.keyEvery = 10;
    bool ok = writeMovie(out / "Tolan.wve", logo) && writeMovie(out / "intro.wve", intro);
    for (const auto& [name, m] : campaignMovies()) ok = ok && writeBlockMovie(out / name, m);
    // Recognised only straight after the output directory and with a directory behind it.
    if (argc >= 4 && std::string(argv[2]) == "--fixtures") {
        std::filesystem::path fx = argv[3];
        std::filesystem::create_directories(fx, ec);
        // Three codecs in mono and stereo give six files, codec0_1.wve to codec10_2.wve.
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
        for (int kind : {3, 4, 34}) {
            wvegen::BlockMovie m;
            m.width = 48;
            m.height = 32;
            m.fps = 6;
            m.seconds = 1;
            m.rate = 8000;
            m.kind = kind;
            // The mixed movie takes the fast tables for its kind 4 frames, so blocks4.wve and
            // blocks34.wve cover both conversions.
            m.precise = kind != 34;
            ok = ok && writeFile(fx / ("blocks" + std::to_string(kind) + ".wve"), wvegen::makeBlockMovie(m).file);
        }
    }
    if (!ok) std::fprintf(stderr, "wvegen: cannot write the movies into %s\n", out.string().c_str());
    return ok ? 0 : 1;
}
