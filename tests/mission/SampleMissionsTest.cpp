// The sample missions against what their briefings tell the pilot: who must survive, what the
// target is, and that no "reached" message can fire before anything has moved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kTables = std::string(VEXA_SOURCE_DIR) + "/data/tables/";

using Row = std::map<std::string, std::string>;

std::vector<Row> readTsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Row> rows;
    std::vector<std::string> header;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
        if (header.empty()) {
            header = fields;
            continue;
        }
        Row r;
        for (size_t i = 0; i < header.size() && i < fields.size(); ++i) r[header[i]] = fields[i];
        rows.push_back(r);
    }
    return rows;
}

// The briefing's words: control words, groups and the links' markup dropped.
std::string briefingText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{' || c == '}' || c == '\r' || c == '\n') continue;
        if (c == '\\') {
            size_t j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
            while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
            if (j < rtf.size() && rtf[j] == ' ') ++j;
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// The side briefings the missions name, by the source the build copies them from.
const std::map<std::string, std::string> kBriefingSources = {
    {"Single1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Single1.rtf"},
    {"IronWatch1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/IronWatch1Blue.rtf"},
    {"Radar1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Radar1Blue.rtf"},
    {"Tanker1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Tanker1Blue.rtf"},
    {"Tower1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Tower1Blue.rtf"},
    {"Multi16Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Multi16Blue.rtf"},
    {"Training1Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Training1Blue.rtf"},
    {"Training2Blue.rtf", std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/Training2Blue.rtf"},
};

// What a briefing can name as the target, by the base object that is meant.
const std::map<std::string, std::string> kTargetWords = {
    {"Your target is the early-warning radar", "EWRadar"},
    {"Your target is the MiG-29", "MiG29"},
};

struct Mission {
    std::string name, folder;
    bool multiplayer;
};

// The missions the shell briefs the pilot for: those the catalogue lists with a briefing.
std::vector<Mission> briefedMissions() {
    std::vector<Mission> out;
    for (const Row& r : readTsv(kTables + "admin/MissionList.tsv")) {
        // A training mission's pane shows the picture of its own name, so every one is briefed.
        if (r.at("BriefSummeryFileName") == "none" && r.at("CampaignPtr").rfind("Training", 0) != 0) continue;
        const std::string file = r.at("MissionFileName");
        out.push_back({r.at("Name"), file.substr(0, file.rfind('.')), r.at("CampaignPtr").rfind("Multiplayer", 0) == 0});
    }
    return out;
}

TEST(SampleMissions, ObjectivesAreWhatTheBriefingSays) {
    const std::vector<Mission> missions = briefedMissions();
    ASSERT_FALSE(missions.empty());
    for (const Mission& m : missions) {
        SCOPED_TRACE(m.name);
        const std::string dir = kTables + "missions/" + m.folder + "/";
        const std::vector<Row> entities = readTsv(dir + "Entity.tsv");
        ASSERT_FALSE(entities.empty());
        for (const Row& side : readTsv(dir + "MissionSide.tsv")) {
            if (side.at("Side") != "Blue") continue;
            const auto source = kBriefingSources.find(side.at("BriefFileName"));
            ASSERT_NE(source, kBriefingSources.end()) << side.at("BriefFileName") << " has no known source";
            const std::string words = briefingText(source->second);
            ASSERT_FALSE(words.empty());
            std::set<std::string> mustSurvive, mustDestroy, controllable;
            for (const Row& e : entities) {
                if (e.at("PassFailTerms") == "Must Survive") mustSurvive.insert(e.at("Name"));
                if (e.at("PassFailTerms") == "Must Destroy") mustDestroy.insert(e.at("BaseObjectPtr"));
                if (e.at("Side") == "Blue" && e.at("PlayerControllable") == "1") controllable.insert(e.at("Name"));
            }
            if (words.find("Losing your aircraft fails the mission") != std::string::npos) {
                // Flown alone, that is the one aircraft the pilot starts in; flown together, each
                // seat is someone's own aircraft, and nothing else may fail it.
                if (m.multiplayer) {
                    for (const std::string& n : mustSurvive) EXPECT_TRUE(controllable.count(n)) << n;
                } else {
                    EXPECT_EQ(mustSurvive, std::set<std::string>{side.at("AircraftToStart")});
                }
            } else {
                EXPECT_TRUE(mustSurvive.empty());
            }
            bool named = false;
            for (const auto& [phrase, base] : kTargetWords) {
                if (words.find(phrase) == std::string::npos) continue;
                named = true;
                EXPECT_EQ(mustDestroy, std::set<std::string>{base});
            }
            if (!named) {
                EXPECT_TRUE(mustDestroy.empty());
            }
        }
    }
}

// A message that an entity has come within its distance of another can only mean it once the
// entity has moved there: every sample mission starts each such entity farther out.
TEST(SampleMissions, NothingStartsWithinItsReachDistance) {
    int checked = 0;
    for (const auto& dir : fs::directory_iterator(kTables + "missions")) {
        const std::string file = dir.path().string() + "/Entity.tsv";
        if (!fs::exists(file)) continue;
        const std::vector<Row> entities = readTsv(file);
        std::map<std::string, const Row*> byName;
        for (const Row& e : entities) byName[e.at("Name")] = &e;
        for (const Row& e : entities) {
            const auto target = e.find("ReachToEntityPtr");
            if (target == e.end() || target->second == "none" || e.at("ReachPtr") == "none") continue;
            SCOPED_TRACE(dir.path().filename().string() + " " + e.at("Name"));
            ASSERT_TRUE(byName.count(target->second)) << target->second;
            const Row& t = *byName[target->second];
            const double dx = std::stod(e.at("X")) - std::stod(t.at("X")), dy = std::stod(e.at("Y")) - std::stod(t.at("Y"));
            EXPECT_GT(std::hypot(dx, dy), std::stod(e.at("ReachDistance")));
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

namespace {

// Only a briefing's first "<header>" takes the pilot's rank and name: a second would show the
// mark itself to the player.
TEST(SampleBriefings, EachHasAtMostOneHeaderMark) {
    int briefings = 0;
    for (const auto& entry : fs::directory_iterator(std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs")) {
        if (entry.path().extension() != ".rtf") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t marks = 0;
        for (size_t at = rtf.find("<header>"); at != std::string::npos; at = rtf.find("<header>", at + 1)) ++marks;
        EXPECT_LE(marks, 1u) << entry.path();
        ++briefings;
    }
    EXPECT_GT(briefings, 0);
}

// Each rank's picture name, as the career records give it, has the three pictures the screens
// derive from it: the dossier's own file, the pilot panel's ".bm1" and the ranks panel's
// "PRRanks.bmp", all in the resource folder the image recipes fill.
TEST(SampleRanks, EachRankHasThePicturesItsScreensLoad) {
    std::set<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(std::string(VEXA_SOURCE_DIR) + "/data/images")) {
        if (entry.path().extension() != ".img") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string keyword, name;
            if (words >> keyword >> name && keyword == "picture") pictures.insert(name);
        }
    }
    const std::vector<Row> ranks = readTsv(kTables + "admin/RankEnum.tsv");
    ASSERT_FALSE(ranks.empty());
    for (const Row& rank : ranks) {
        const std::string icon = rank.at("IconFileName");
        ASSERT_GT(icon.size(), 4u) << rank.at("Name");
        const std::string base = icon.substr(0, icon.size() - 4);
        for (const std::string& file : {icon, base + ".bm1", base + "PRRanks.bmp"})
            EXPECT_EQ(pictures.count("Resource\\" + file), 1u) << rank.at("Name") << ": " << file;
    }
}

}  // namespace
