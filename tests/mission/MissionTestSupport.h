#pragma once
// A run tree of its own per test: tables written by the tables generator from the project's
// schema and the rows a test gives, and sim.ibx.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "TablesGenerator.h"
#include "app/SimSession.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

// Rows as lines of "|"-separated fields, the first line naming the columns.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        std::string s = l;
        for (char& c : s)
            if (c == '|') c = '\t';
        out += s + "\n";
    }
    return out;
}

class MissionTree {
public:
    // base: the folder the tree is made in (a fuzz target passes one in memory).
    explicit MissionTree(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string tmpl = (base / "vexa_mission_XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
        run = root + "/run";
        settings = "[Scenario]\r\nMissionsDirectory=Resource\\Missions\r\nTableIniFile=Resource\\Simulation\\TableLIST.ibx\r\n"
                   "[Path]\r\nAircraftDb_Path=Resource\\MotionData\r\n[Debug]\r\nIsValidWithoutDll=0\r\n";
        // The smallest mission: mission 1 in M1.pms, one entity with three models.
        tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms"});
        tables["simulation/GraphicRep"] =
            rows({"Name|3DFileName|IsHardcodedLoading", "RepA|a.p3d|0", "RepB|b.p3d|0", "RepC|c.p3d|0"});
        tables["simulation/BaseObject"] = rows({"Name|ObjectType|NormalGraphicRepPtr|SecondGraphicRepPtr|DestroyedGraphicRepPtr",
                                                "Thing|Building|RepA|RepB|RepC"});
        tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID", "M1|LasVegas|36000|1"});
        tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing"});
    }
    ~MissionTree() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    MissionTree(const MissionTree&) = delete;
    MissionTree& operator=(const MissionTree&) = delete;

    void write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Writes the sources and generates the tree; false with the generator's error.
    bool generate(std::string& error) {
        const std::string src = root + "/src";
        std::ifstream schema(std::string(VEXA_SOURCE_DIR) + "/data/tables/schema.txt", std::ios::binary);
        write(src + "/schema.txt", std::string(std::istreambuf_iterator<char>(schema), std::istreambuf_iterator<char>()));
        for (const auto& [name, text] : tables) write(src + "/" + name + ".tsv", text);
        write(run + "/sim.ibx", settings);
        plat::sys::setProgramPathOverride(run + "/vexa");
        plat::ini::clearCache();
        SimSettings::destroy();
        TablesGenerator gen;
        if (!gen.generate(src, run)) {
            error = gen.error();
            return false;
        }
        for (const auto& [name, text] : files) write(run + "/" + name, text);
        plat::ini::clearCache();
        return true;
    }

    std::string root, run, settings;
    std::map<std::string, std::string> tables;  // "admin/X", "simulation/X", "missions/<File>/X"
    std::map<std::string, std::string> files;   // further files of the run tree
};
