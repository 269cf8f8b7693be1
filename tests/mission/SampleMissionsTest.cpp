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

// The side briefings the missions name, by the source the build copies them from: a file of the
// same name unless the build renames it.
std::string briefingSource(const std::string& name) {
    static const std::map<std::string, std::string> kRenamed = {{"Single1Blue.rtf", "Single1.rtf"}};
    const auto renamed = kRenamed.find(name);
    const std::string path = std::string(VEXA_SOURCE_DIR) + "/data/ui/briefs/" + (renamed != kRenamed.end() ? renamed->second : name);
    return fs::exists(path) ? path : std::string();
}

// What a briefing can name as the targets, by the base objects meant, one per target.
const std::map<std::string, std::multiset<std::string>> kTargetWords = {
    {"Your target is the early-warning radar", {"EWRadar"}},
    {"Your target is the MiG-29", {"MiG29"}},
    {"Your targets are the two MiG-29s", {"MiG29", "MiG29"}},
    {"Your targets are the two MiG-21s", {"MiG21", "MiG21"}},
    {"Your targets are the barracks and the tank", {"Barracks", "Tank"}},
    {"Your target is the SA-8", {"SA-8"}},
    {"Your targets are the three trucks", {"Truck", "Truck", "Truck"}},
    {"Your target is the SA-2 site", {"SA-2"}},
};

// The campaigns flown mission after mission, whose missions each brief their own flight.
std::set<std::string> campaignNames() {
    std::set<std::string> out;
    for (const Row& c : readTsv(kTables + "admin/Campaign.tsv"))
        if (c.at("Type") == "Future" || c.at("Type") == "History") out.insert(c.at("Name"));
    return out;
}

struct Mission {
    std::string name, folder;
    bool multiplayer;
};

// The missions the shell briefs the pilot for: those the catalogue lists with a briefing, and
// every campaign mission.
std::vector<Mission> briefedMissions() {
    const std::set<std::string> campaigns = campaignNames();
    std::vector<Mission> out;
    for (const Row& r : readTsv(kTables + "admin/MissionList.tsv")) {
        // A training mission's pane shows the picture of its own name, so every one is briefed.
        if (r.at("BriefSummeryFileName") == "none" && r.at("CampaignPtr").rfind("Training", 0) != 0 &&
            !campaigns.count(r.at("CampaignPtr")))
            continue;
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
            const std::string source = briefingSource(side.at("BriefFileName"));
            ASSERT_FALSE(source.empty()) << side.at("BriefFileName") << " has no source";
            const std::string words = briefingText(source);
            ASSERT_FALSE(words.empty());
            std::set<std::string> mustSurvive, controllable;
            std::multiset<std::string> mustDestroy;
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
                EXPECT_EQ(mustDestroy, base) << phrase;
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

// A script's text is shown to the pilot as it stands: a message's name there would show the
// name ("Welcome") instead of the words.
TEST(SampleMissions, ScriptsShowWordsNotMessageNames) {
    int checked = 0;
    for (const auto& dir : fs::directory_iterator(kTables + "missions")) {
        if (!fs::exists(dir.path() / "TriggerScript.tsv")) continue;
        std::set<std::string> messages;
        if (fs::exists(dir.path() / "Msg.tsv"))
            for (const Row& m : readTsv((dir.path() / "Msg.tsv").string())) messages.insert(m.at("Name"));
        for (const Row& t : readTsv((dir.path() / "TriggerScript.tsv").string())) {
            if (t.at("Type") != "DisplayText") continue;
            SCOPED_TRACE(dir.path().filename().string() + " " + t.at("Name"));
            EXPECT_FALSE(messages.count(t.at("Param1"))) << t.at("Param1");
            EXPECT_NE(t.at("Param1").find(' '), std::string::npos) << t.at("Param1");
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Each campaign mission flies a mission of its own: one file per mission, carrying the
// catalogue's name, number, campaign and predecessor, with the seats the catalogue offers, the
// summary and picture its pane shows, and the same words on losing as its briefing.
TEST(SampleMissions, EachCampaignMissionFliesItsOwnFile) {
    const std::set<std::string> campaigns = campaignNames();
    std::set<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(std::string(VEXA_SOURCE_DIR) + "/data/images")) {
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string keyword, name;
            if (words >> keyword >> name && keyword == "picture") pictures.insert(name);
        }
    }
    std::map<std::string, std::string> fileOwner;
    int checked = 0;
    for (const Row& r : readTsv(kTables + "admin/MissionList.tsv")) {
        if (!campaigns.count(r.at("CampaignPtr"))) continue;
        SCOPED_TRACE(r.at("Name"));
        const std::string file = r.at("MissionFileName");
        const auto [owner, fresh] = fileOwner.emplace(file, r.at("Name"));
        EXPECT_TRUE(fresh) << file << " is flown by " << owner->second << " too";
        const std::string dir = kTables + "missions/" + file.substr(0, file.rfind('.')) + "/";
        const std::vector<Row> mission = readTsv(dir + "Mission.tsv");
        ASSERT_EQ(mission.size(), 1u) << dir;
        const Row& m = mission.front();
        EXPECT_EQ(m.at("Name"), r.at("Name"));
        EXPECT_EQ(m.at("MissionID"), r.at("MissionID"));
        EXPECT_EQ(m.at("CampaignPtr"), r.at("CampaignPtr"));
        const auto previous = m.find("RequiredPrevMissionPtr");
        EXPECT_EQ(previous == m.end() ? "none" : previous->second, r.at("RequiredPrevMissionPtr"));
        int seats = 0;
        for (const Row& e : readTsv(dir + "Entity.tsv"))
            if (e.at("Side") == "Blue" && e.at("PlayerControllable") == "1") ++seats;
        EXPECT_EQ(std::to_string(seats), r.at("NumberOfBlueControllablePlanes"));
        EXPECT_EQ(m.at("NumberOfBlueControllablePlanes"), r.at("NumberOfBlueControllablePlanes"));

        const std::string summaryName = r.at("BriefSummeryFileName").substr(1);
        EXPECT_EQ(summaryName, r.at("Name")) << "the pane shows another mission's summary";
        EXPECT_TRUE(pictures.count("Resource\\" + summaryName + ".bmp")) << summaryName;
        std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/data/ui/missions/" + summaryName + ".txt", std::ios::binary);
        const std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(summary.empty()) << summaryName << ".txt";
        for (const Row& side : readTsv(dir + "MissionSide.tsv")) {
            if (side.at("Side") != "Blue") continue;
            const std::string source = briefingSource(side.at("BriefFileName"));
            ASSERT_FALSE(source.empty()) << side.at("BriefFileName");
            const std::string losing = "Losing your aircraft fails the mission";
            EXPECT_EQ(briefingText(source).find(losing) != std::string::npos, summary.find(losing) != std::string::npos);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Every aircraft and ground object is one the simulation tables describe, and every store sits
// on a station its carrier's configurations allow; an aircraft carries no more of it than the
// station takes (a ground launcher's quantity is its stock of rounds).
TEST(SampleMissions, ForcesComeFromTheSampleTables) {
    std::map<std::string, std::string> typeOf;
    for (const Row& b : readTsv(kTables + "simulation/BaseObject.tsv")) typeOf[b.at("Name")] = b.at("ObjectType");
    std::map<std::pair<std::string, std::string>, Row> configured;  // carrier, weapon
    for (const Row& c : readTsv(kTables + "simulation/WeaponConfiguration.tsv"))
        configured[{c.at("CarrierPtr"), c.at("WeaponPtr")}] = c;
    int checked = 0;
    for (const auto& dir : fs::directory_iterator(kTables + "missions")) {
        if (!fs::exists(dir.path() / "Entity.tsv")) continue;
        std::map<std::string, std::string> baseOf;
        for (const Row& e : readTsv((dir.path() / "Entity.tsv").string())) {
            SCOPED_TRACE(dir.path().filename().string() + " " + e.at("Name"));
            EXPECT_TRUE(typeOf.count(e.at("BaseObjectPtr"))) << e.at("BaseObjectPtr");
            baseOf[e.at("LoadoutPtr")] = e.at("BaseObjectPtr");
        }
        if (!fs::exists(dir.path() / "Loadout.tsv")) continue;
        for (const Row& l : readTsv((dir.path() / "Loadout.tsv").string())) {
            SCOPED_TRACE(dir.path().filename().string() + " loadout " + l.at("EntityName"));
            const auto carrier = baseOf.find(l.at("EntityName"));
            if (carrier == baseOf.end()) continue;
            const bool aircraft = typeOf[carrier->second] == "ControlledAircraft";
            for (const auto& [column, weapon] : l) {
                const bool gun = column == "GunPtr";
                const bool station = column.size() > 10 && column[0] == 'S' &&
                                     column.compare(column.size() - 9, 9, "WeaponPtr") == 0;
                if (weapon == "none" || (!gun && !station)) continue;
                const auto config = configured.find({carrier->second, weapon});
                ASSERT_NE(config, configured.end()) << carrier->second << " carries no " << weapon;
                ++checked;
                if (gun) continue;
                const std::string slot = column.substr(0, column.size() - 9);
                const int room = std::stoi(config->second.at(slot));
                EXPECT_GT(room, 0) << weapon << " on " << slot;
                if (aircraft) {
                    EXPECT_LE(std::stoi(l.at(slot + "Quantity")), room) << weapon << " on " << slot;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
