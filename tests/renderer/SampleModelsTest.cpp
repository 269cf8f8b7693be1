// The sample data's models: every row of the GraphicRep table names a model that the model
// generator writes from data/models, and each written model reads back with a root; every store
// hung on a station names one of those rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// A store carried on a station is drawn from its representation; one that names no row of the
// GraphicRep table is drawn as the default object, a purple box under the aircraft.
TEST(SampleModels, EveryStoreOnAStationNamesARepresentation) {
    const std::filesystem::path tables = VEXA_SOURCE_DIR "/data/tables/simulation";
    auto rows = [&](const char* file) {
        std::vector<std::vector<std::string>> out;
        std::istringstream in(readAll(tables / file));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::vector<std::string> cells;
            std::istringstream c(line);
            for (std::string cell; std::getline(c, cell, '\t');) cells.push_back(cell);
            out.push_back(cells);
        }
        return out;
    };
    std::map<std::string, int> reps;
    for (const auto& r : rows("GraphicRep.tsv"))
        if (!r.empty()) reps[r[0]] = 1;
    const auto weapons = rows("WeaponExt.tsv");
    ASSERT_FALSE(weapons.empty());
    const auto& head = weapons[0];
    auto column = [&](const char* name) {
        for (size_t i = 0; i < head.size(); ++i)
            if (head[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return size_t(0);
    };
    const size_t type = column("Type"), rep = column("NormalGraphicRepPtr");
    int carried = 0;
    for (size_t i = 1; i < weapons.size(); ++i) {
        const auto& w = weapons[i];
        if (w.size() <= std::max(type, rep)) continue;
        if (w[type] != "Missile" && w[type] != "Bomb" && w[type] != "Pod") continue;
        ++carried;
        EXPECT_TRUE(reps.count(w[rep])) << w[0] << " (" << w[type] << ") names \"" << w[rep] << "\"";
    }
    EXPECT_GT(carried, 0);
}
