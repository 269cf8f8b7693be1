// p3dgen: writes the sample models from .mdl descriptions and reads each one back.
//   p3dgen [--binary] <output root> <file.mdl>...   writes every model (text P3D, or chunked binary)
//   p3dgen --check <output root> <file.mdl>...      reads the written models and reports on each
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "platform/fs.h"

namespace {

// Lets descriptions use either separator; folderOf looks for forward slashes only.
std::string slashes(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Keeps the final slash so that a file name can be appended directly: "a/b.p3d" gives "a/", and a
// bare name gives an empty string.
std::string folderOf(const std::string& p) {
    const size_t at = p.find_last_of('/');
    return at == std::string::npos ? std::string() : p.substr(0, at + 1);
}

int usage() {
    std::fprintf(stderr, "usage: p3dgen [--binary | --check] <output root> <file.mdl>...\n");
    return 2;
}

// Reads one written model back; with `report`, prints what the renderer will make of it.
bool check(const std::string& path, bool report) {
    P3DModel model;
    if (!readP3DFile(path, model)) {
        std::fprintf(stderr, "p3dgen: %s does not read back\n", path.c_str());
        return false;
    }
    const P3DObject* root = findP3DRoot(model);
    if (!root) {
        std::fprintf(stderr, "p3dgen: %s has no root\n", path.c_str());
        return false;
    }
    // After writing, a file that parses and has a root is enough; the statistics are for --check.
    if (!report) return true;
    size_t groups = 0, before = 0, after = 0;
    std::set<std::string> missing;
    for (const auto& o : model.objects)
        for (const P3DGroup& g : o->groups) {
            ++groups;
            // Welding changes its arguments in place, so it works on copies and the loaded model
            // keeps its own vertices.
            std::vector<float> v = g.vertices;
            std::vector<uint16_t> i = g.indices;
            before += v.size() / 8;
            CLClumps::weldVertices(v, i);
            after += v.size() / 8;
            const std::string t = g.header.texture;
            // Textures are looked for next to the model. A missing one is listed once and does not
            // make the check fail.
            if (t != "<none>" && !plat::fs::isRegularFile(folderOf(path) + t)) missing.insert(t);
        }
    std::printf("%s: %zu objects, %zu groups, %zu vertices (%zu welded), %zu nodes", path.c_str(),
                model.objects.size(), groups, before, after, root->children.size());
    if (!missing.empty()) {
        std::printf(", missing textures:");
        for (const std::string& t : missing) std::printf(" %s", t.c_str());
    }
    std::printf("\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int a = 1;
    bool binary = false, checkOnly = false;
    // Options are read only up to the first argument without a dash. With both given, --check wins
    // and nothing is written.
    for (; a < argc && argv[a][0] == '-'; ++a) {
        if (std::strcmp(argv[a], "--binary") == 0) binary = true;
        else if (std::strcmp(argv[a], "--check") == 0) checkOnly = true;
        else return usage();
    }
    if (argc - a < 2) return usage();
    const std::string root = slashes(argv[a++]);
    bool ok = true;
    for (; a < argc; ++a) {
        std::string text, error;
        if (!plat::fs::readFile(argv[a], text)) {
            std::fprintf(stderr, "p3dgen: cannot read %s\n", argv[a]);
            return 1;
        }
        std::vector<p3dgen::Model> models;
        if (!p3dgen::parseDescription(text, models, error)) {
            std::fprintf(stderr, "p3dgen: %s: %s\n", argv[a], error.c_str());
            return 1;
        }
        for (const p3dgen::Model& m : models)
            for (const std::string& rel : m.paths) {
                const std::string path = root + "/" + slashes(rel);
                // The descriptions are parsed under --check too, since they supply the paths to
                // read.
                if (!checkOnly) {
                    plat::fs::makeDirs(folderOf(path));
                    if (!plat::fs::writeFileAtomic(path, binary ? p3dgen::writeBinary(m) : p3dgen::writeText(m))) {
                        std::fprintf(stderr, "p3dgen: cannot write %s\n", path.c_str());
                        return 1;
                    }
                }
                // check stands on the right of &=, so it runs for every path and one bad model
                // does not hide the next. An unreadable description, a parse error or a failed
                // write ends the run at once instead.
                ok &= check(path, checkOnly);
            }
    }
    return ok ? 0 : 1;
}
