// The sample data's models: every row of the GraphicRep table names a model that the model
// generator writes from data/models, and each written model reads back with a root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Paths compare as the program resolves them: either slash, any case.
std::string key(std::string p) {
    for (char& c : p) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return p;
}

}  // namespace

TEST(SampleModels, EveryGraphicRepRowHasAModelThatReadsBack) {
    const std::filesystem::path data = VEXA_SOURCE_DIR "/data";
    std::map<std::string, const p3dgen::Model*> written;
    std::vector<std::vector<p3dgen::Model>> files;
    for (const auto& entry : std::filesystem::directory_iterator(data / "models")) {
        if (entry.path().extension() != ".mdl") continue;
        std::string error;
        files.emplace_back();
        ASSERT_TRUE(p3dgen::parseDescription(readAll(entry.path()), files.back(), error)) << entry.path() << ": " << error;
    }
    for (const auto& models : files)
        for (const p3dgen::Model& m : models)
            for (const std::string& p : m.paths) written[key(p)] = &m;

    std::istringstream table(readAll(data / "tables/simulation/GraphicRep.tsv"));
    std::string line;
    std::getline(table, line);
    ASSERT_EQ(line.substr(0, line.find('\t', line.find('\t') + 1)), "Name\t3DFileName");
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty()) continue;
        ++rows;
        std::istringstream cells(line);
        std::string name, file;
        std::getline(cells, name, '\t');
        std::getline(cells, file, '\t');
        SCOPED_TRACE(name + " " + file);
        auto it = written.find(key(file));
        if (it == written.end()) {
            ADD_FAILURE() << "no model is written for this row";
            continue;
        }
        P3DModel model;
        ASSERT_TRUE(readP3DText(file, p3dgen::writeText(*it->second), model, nullptr, nullptr));
        EXPECT_NE(findP3DRoot(model), nullptr);
        EXPECT_FALSE(model.objects.empty());
    }
    EXPECT_GE(rows, 15);
}
