// imggen: draws the sample textures from their recipes (.img) and reads every file back
// through the renderer's own readers.
#include <cstdio>
#include <string>
#include <vector>

#include "ImageCheck.h"
#include "OverlayRecipe.h"
#include "Recipe.h"
#include "platform/fs.h"
#include "platform/video/emf.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: imggen write <recipes dir> <out dir>   draws every image of dir/*.img and overlay of dir/*.ovl below out dir\n"
                 "       imggen check <recipes dir> <out dir>   reads the written files back and compares\n"
                 "       imggen seeds <recipes dir> <out dir>   the small images as fuzz seeds in out/bmp, tga, pal\n");
    return 2;
}

// Appends the images of each recipe file to all and stops at the first file that cannot be read or
// drawn, so on false the list may be partly filled. A folder without recipes fails as well: with
// an empty list, check would have no image to compare and could still end with success.
bool loadAll(const std::string& dir, std::vector<imggen::Recipe>& all) {
    std::vector<std::string> names = plat::fs::findFiles(dir + "/*.img");
    if (names.empty()) {
        std::fprintf(stderr, "imggen: no recipes in %s\n", dir.c_str());
        return false;
    }
    for (const std::string& n : names) {
        std::string text, error;
        // findFiles gives bare names here, so the folder is put in front again to open the file,
        // while messages from runRecipes get the short name.
        if (!plat::fs::readFile(dir + "/" + n, text)) {
            std::fprintf(stderr, "imggen: cannot read %s/%s\n", dir.c_str(), n.c_str());
            return false;
        }
        if (!imggen::runRecipes(text, n, all, error)) {
            std::fprintf(stderr, "imggen: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

// The overlays of dir/*.ovl (none is no error).
bool loadOverlays(const std::string& dir, std::vector<imggen::Overlay>& all) {
    for (const std::string& n : plat::fs::findFiles(dir + "/*.ovl")) {
        std::string text, error;
        if (!plat::fs::readFile(dir + "/" + n, text)) {
            std::fprintf(stderr, "imggen: cannot read %s/%s\n", dir.c_str(), n.c_str());
            return false;
        }
        if (!imggen::runOverlays(text, n, all, error)) {
            std::fprintf(stderr, "imggen: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

std::string outPath(const std::string& outDir, const std::string& path) { return outDir + "/" + path; }

bool writeOne(const std::string& path, const std::string& bytes) {
    // Either slash counts, as recipe paths are written with backslashes and outPath joins with a
    // forward one: "out/tex\a.bmp" makes the folder "out/tex".
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) plat::fs::makeDirs(path.substr(0, slash));
    // Unchanged files keep their times, so the build does not redo what uses them.
    std::string old;
    if (plat::fs::readFile(path, old) && old == bytes) return true;
    if (plat::fs::writeFileAtomic(path, bytes)) return true;
    std::fprintf(stderr, "imggen: cannot write %s\n", path.c_str());
    return false;
}

// Overlays must match their bytes exactly and also load in the EMF player; images go through
// checkImage with their recipe. The loop goes on after a bad file, so one run lists every failing
// file before it returns 1.
int check(const std::vector<imggen::Recipe>& all, const std::vector<imggen::Overlay>& overlays, const std::string& outDir) {
    int bad = 0;
    size_t files = 0;
    for (const imggen::Overlay& o : overlays) {
        ++files;
        std::string bytes, why;
        plat::gfx2d::EmfPlayer player;
        // The order matters: load sees only bytes that were read and are equal. why is still empty
        // when one of the first two tests fails, which gives the general "missing or changed"
        // text.
        if (!plat::fs::readFile(outPath(outDir, o.path), bytes) || bytes != o.bytes || !player.load(bytes, &why)) {
            std::printf("%s: %s\n", o.path.c_str(), why.empty() ? "missing or changed" : why.c_str());
            ++bad;
        }
    }
    for (const imggen::Recipe& r : all)
        for (const std::string& p : r.paths) {
            ++files;
            std::string bytes, why;
            if (!plat::fs::readFile(outPath(outDir, p), bytes)) {
                std::printf("%s: missing\n", p.c_str());
                ++bad;
                continue;
            }
            if (!imggen::checkImage(r, bytes, why)) {
                std::printf("%s: %s\n", p.c_str(), why.c_str());
                ++bad;
            }
        }
    if (bad) return 1;
    std::printf("imggen: %zu files read back\n", files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string mode = argv[1], dir = argv[2], outDir = argv[3];
    std::vector<imggen::Recipe> all;
    std::vector<imggen::Overlay> overlays;
    // Both kinds are loaded before the mode is looked at, so a faulty recipe or overlay stops each
    // mode before a file is written.
    if (!loadAll(dir, all) || !loadOverlays(dir, overlays)) return 1;
    if (mode == "check") return check(all, overlays, outDir);
    if (mode == "seeds") {
        // Indexed by the result of kindOf, so the order must follow its numbers: 2 gives "tga".
        static const char* kKinds[] = {"", "bmp", "tga", "pal", "cur"};
        // Larger files are passed over without an error. At four bytes a pixel, 64 x 64 takes
        // 16384 bytes and fits, while 128 x 128 takes 65536 and does not.
        constexpr size_t kMaxSeed = 20000;
        for (const imggen::Recipe& r : all) {
            std::string bytes, error;
            if (!imggen::encodeRecipe(r, bytes, error)) return 1;
            if (bytes.size() > kMaxSeed) continue;
            // The first path is enough, as write puts the same bytes under each of them. Without a
            // slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
            std::string name = r.paths[0].substr(r.paths[0].find_last_of("/\\") + 1);
            const std::string kind = kKinds[imggen::kindOf(name)];
            if (!writeOne(outDir + "/" + kind + "/" + name, bytes)) return 1;
        }
        // Overlays have no size limit here.
        for (const imggen::Overlay& o : overlays)
            if (!writeOne(outDir + "/emf/" + o.path.substr(o.path.find_last_of("/\\") + 1), o.bytes)) return 1;
        return 0;
    }
    if (mode != "write") return usage();
    for (const imggen::Recipe& r : all) {
        std::string bytes, error;
        if (!imggen::encodeRecipe(r, bytes, error)) {
            std::fprintf(stderr, "imggen: %s\n", error.c_str());
            return 1;
        }
        // The image is encoded once and written under every path, which is why the paths of one
        // recipe must be of one kind.
        for (const std::string& p : r.paths)
            if (!writeOne(outPath(outDir, p), bytes)) return 1;
    }
    for (const imggen::Overlay& o : overlays)
        if (!writeOne(outPath(outDir, o.path), o.bytes)) return 1;
    // Writing ends with the same read-back as check, so exit 0 means that the files are there and
    // compare well.
    return check(all, overlays, outDir);
}
