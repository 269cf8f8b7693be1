// QuickMissionGenerator: the mission choices, the SAM and AAA sites, the base and target
// templates.
#include <algorithm>
#include <cctype>

#include "kernel/SimHelpers.h"
#include "mission/MissionLoader.h"
#include "mission/QuickMissionGenerator.h"
#include "tables/TablesManager.h"

namespace {
// These lists serve both the random choice of a new site and the count in readSettings. Their
// lengths are repeated as plain numbers in addSamSite and addAaaSite and must change with them.
const char* const kSamTypes[4] = {"SA-8", "RolandV", "SA6FireCTRadar", "SA-13"};
const char* const kAaaTypes[2] = {"ZSU57", "ZSU23X4"};
// Kept out of kSamTypes so that a launcher placed beside a SAM site is not counted as a site of
// its own.
const char* const kLauncherType = "SA6 Launcher";
// The renderer's sunset and sunrise, in seconds.
constexpr float kSunset = 68400.0f;
// 18000 s is 5 × 3600, or 05:00; the sunset's 68400 s is 19 × 3600, or 19:00.
constexpr float kSunrise = 18000.0f;

struct TheatreBases {
    const char* theatre;
    std::vector<const char*> day;
};
// Day names only; nightName derives the others. The theatre is compared exactly, case included,
// with the terrain stored in the mission.
const std::vector<TheatreBases>& theatreBases() {
    static const std::vector<TheatreBases> kBases = {
        {"LasVegas", {"BMNellisAFB.pms"}},
        {"Germany", {"BMLandsberg.pms", "BMErdingRed.pms"}},
        {"Iraq", {"BMSadamBlue.pms", "BMBallad.pms"}},
        {"Vietnam", {"BMGiaLam.pms", "BMHoaLacBlue.pms"}},
    };
    return kBases;
}

// "BMGiaLam.pms" becomes "BMGiaLam_N.pms". A name without a lower-case ".pms" just gets "_N" at
// its end.
std::string nightName(const std::string& day) {
    const size_t dot = day.rfind(".pms");
    return dot == std::string::npos ? day + "_N" : day.substr(0, dot) + "_N.pms";
}

// A search backwards from position 0 can only match at the start, so the rest of the string is not
// scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

const char* const QuickMissionGenerator::kTargetKinds[kTargetKindCount] = {"CAMP", "RUNWAY", "SAM", "CONVOY", "RADAR"};

std::string templateKey(const std::string& name) {
    std::string key = name;
    // The upper case comes first because the parts below are matched in capitals. The cast
    // matters: toupper is undefined for a negative char other than EOF.
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Each part is cut at most once, wherever it stands. "Qme_ConvoyVietnam.pms" turns into
    // "QME_CONVOYVIETNAM.PMS", then loses VIETNAM, QME_ and .PMS in turn and leaves "CONVOY".
    for (const char* part : {"LASVEGAS", "IRAQ", "VIETNAM", "GERMANY", "QME_", ".PMS"}) {
        const size_t at = key.find(part);
        if (at != std::string::npos) key.erase(at, std::char_traits<char>::length(part));
    }
    return key;
}

// Both comparisons are strict, so exactly 19:00 and exactly 05:00 still count as day.
bool QuickMissionGenerator::isNight(float startTime) { return startTime > kSunset || startTime < kSunrise; }

// "Germany" at night gives BMLandsberg_N.pms and BMErdingRed_N.pms. An unknown terrain gives an
// empty list.
std::vector<std::string> QuickMissionGenerator::baseTemplates(const std::string& terrain, bool night) {
    std::vector<std::string> out;
    for (const TheatreBases& b : theatreBases())
        if (terrain == b.theatre)
            for (const char* d : b.day) out.push_back(night ? nightName(d) : std::string(d));
    return out;
}

// Not a pure read: it may reopen the last file, and it adds the first Mission and UserMissionExt
// records when they are missing, so that record 0 exists for the reads here and for a later write.
bool QuickMissionGenerator::readSettings(QuickMissionSettings& s) {
    ensureOpen();
    TablesManager* t = tables();
    if (!t) return false;
    const int32_t mission = table("Mission");
    if (t->recordCount(mission) == 0) t->addRecord(mission);
    s.name = text(mission, "Name", 0);
    s.terrain = text(mission, "TerrainPtr", 0);
    s.startTime = real(mission, "SimTime", 0);
    s.missionVar1 = real(mission, "MissionVar1", 0);
    s.missionVar2 = flag(mission, "MissionVar2", 0);
    s.missionVar3 = flag(mission, "MissionVar3", 0);

    const int32_t ext = table("UserMissionExt");
    if (t->recordCount(ext) == 0) t->addRecord(ext);
    int32_t revivals = 0;
    t->getLongByName(ext, "revivalCount", 0, revivals);
    s.revivalCount = revivals;
    s.revivalDelay = real(ext, "revivalDelay", 0);
    // The stored flag is shown as it is, so that the next write keeps it.
    s.weaponReload = flag(ext, "weaponReload", 0);
    const bool a2a = flag(ext, "IsAirToAir", 0);
    const bool a2g = flag(ext, "IsAirToGround", 0);
    // Both flags give 4, ground alone 3, air alone 1 and neither 2. writeSettings splits the
    // number back into the same two flags.
    s.kind = a2a && a2g ? 4 : a2g ? 3 : a2a ? 1 : 2;

    const int32_t entity = table("Entity");
    s.samSites = 0;
    // Sites are counted by object type and not by name, so an entity of one of these types counts
    // whatever it is called.
    for (const char* type : kSamTypes) s.samSites += countMatches(entity, "BaseObjectPtr", type);
    s.aaaSites = 0;
    for (const char* type : kAaaTypes) s.aaaSites += countMatches(entity, "BaseObjectPtr", type);
    return true;
}

// Unlike readSettings this does not reopen a closed file but returns false. The changes stay in
// the open tables until saveMissionFile writes them.
bool QuickMissionGenerator::writeSettings(const QuickMissionSettings& s) {
    if (!_open) return false;
    TablesManager* t = tables();
    if (!t) return false;
    const bool night = isNight(s.startTime);

    const int32_t mission = table("Mission");
    if (t->recordCount(mission) == 0) t->addRecord(mission);
    t->setStringByName(mission, "Name", 0, s.name);
    t->setStringByName(mission, "TerrainPtr", 0, s.terrain);
    t->setStringByName(mission, "CampaignPtr", 0, "QME");
    t->setFloatByName(mission, "SimTime", 0, s.startTime);
    t->setBoolByName(mission, "IsUserCreatedMission", 0, true);
    t->setFloatByName(mission, "MissionVar1", 0, s.missionVar1);
    t->setBoolByName(mission, "MissionVar2", 0, s.missionVar2);
    t->setBoolByName(mission, "MissionVar3", 0, s.missionVar3);
    t->setStringByName(mission, "BriefSummeryFileName", 0, "\\Brief\\User_Created\\QMEAbout1");
    t->setStringByName(mission, "CloudsType", 0, "LIGHTCLOUDS");
    t->setLongByName(mission, "CloudsHeight", 0, 3000);
    t->setLongByName(mission, "RainLevel", 0, 0);
    t->setLongByName(mission, "MissionID", 0, kQuickMissionId);

    const int32_t ext = table("UserMissionExt");
    if (t->recordCount(ext) == 0) t->addRecord(ext);
    t->setLongByName(ext, "revivalCount", 0, s.revivalCount);
    t->setFloatByName(ext, "revivalDelay", 0, s.revivalDelay);
    t->setBoolByName(ext, "weaponReload", 0, s.weaponReload);
    // Kind 4 sets both flags; 2, like a number outside 1 to 4, clears both.
    t->setBoolByName(ext, "IsAirToAir", 0, s.kind == 1 || s.kind == 4);
    t->setBoolByName(ext, "IsAirToGround", 0, s.kind == 3 || s.kind == 4);

    const int32_t entity = table("Entity");
    // The index stays put after a deletion, since the next record then has that number, and the
    // record count is asked for again on each pass. Stepping on would skip a neighbour.
    for (int32_t i = 0; i < t->recordCount(entity);) {
        const std::string name = text(entity, "Name", i);
        // The prefix also catches the launcher records, such as "SAM_1_SA6", so they go together
        // with their site.
        if (startsWith(name, "SAM") || startsWith(name, "AAA")) t->deleteRecord(entity, i);
        else ++i;
    }
    // The old sites are gone by now, so numbering can start again at 1 without doubling a name:
    // samSites 3 gives SAM_1 to SAM_3. The types are drawn anew on every write.
    for (int j = 1; j <= s.samSites; ++j) addSamSite("SAM_" + std::to_string(j));
    for (int k = 1; k <= s.aaaSites; ++k) addAaaSite("AAA_" + std::to_string(k));

    // Every theatre's base templates of this time of day leave the list; the chosen theatre's
    // come back.
    const int32_t templates = table("TemplateMission");
    for (const TheatreBases& b : theatreBases())
        for (const std::string& name : baseTemplates(b.theatre, night)) {
            const int32_t r = findFirst(templates, "TemplateMissionName", name);
            if (r >= 0) t->deleteRecord(templates, r);
        }
    // For "Iraq" by day this adds BMSadamBlue.pms and BMBallad.pms. A terrain without an entry in
    // theatreBases adds none.
    for (const std::string& name : baseTemplates(s.terrain, night)) {
        const int32_t r = t->addRecord(templates);
        t->setStringByName(templates, "TemplateMissionName", r, name);
    }
    return true;
}

// Adds one or two records. No position is written here. The name should begin with "SAM", since
// writeSettings finds old sites by that prefix.
void QuickMissionGenerator::addSamSite(const std::string& name) {
    TablesManager* t = tables();
    if (!t) return;
    const int32_t entity = table("Entity");
    int32_t r = t->addRecord(entity);
    const std::string type = kSamTypes[randomBelow(4)];
    t->setStringByName(entity, "Name", r, name);
    t->setStringByName(entity, "BaseObjectPtr", r, type);
    t->setBoolByName(entity, "IsGroundObject", r, true);
    t->setStringByName(entity, "BrainPtr", r, "SAM");
    t->setLongByName(entity, "PlayerControllable", r, 0);
    t->setStringByName(entity, "Side", r, "Red");
    t->setLongByName(entity, "AppearOnTSD", r, 1);
    t->setStringByName(entity, "LoadoutPtr", r, type);
    // On half the calls, if the coin is fair, a launcher joins the site. r now points at the new
    // record, so the site's own fields must all be written before this.
    if (randomCoin()) {
        r = t->addRecord(entity);
        t->setStringByName(entity, "Name", r, name + "_SA6");
        t->setStringByName(entity, "BaseObjectPtr", r, kLauncherType);
        t->setStringByName(entity, "Side", r, "Red");
        t->setBoolByName(entity, "IsGroundObject", r, true);
        t->setStringByName(entity, "BrainPtr", r, "SAM");
        t->setLongByName(entity, "PlayerControllable", r, 0);
        t->setLongByName(entity, "AppearOnTSD", r, 1);
        t->setStringByName(entity, "LoadoutPtr", r, kLauncherType);
    }
}

// One record per site, with no companion. The guns share the "SAM" brain with the missile sites,
// so BrainPtr does not tell the two apart; the name prefix and the object type do.
void QuickMissionGenerator::addAaaSite(const std::string& name) {
    TablesManager* t = tables();
    if (!t) return;
    const int32_t entity = table("Entity");
    const int32_t r = t->addRecord(entity);
    const std::string type = kAaaTypes[randomBelow(2)];
    t->setStringByName(entity, "Name", r, name);
    t->setStringByName(entity, "BaseObjectPtr", r, type);
    t->setBoolByName(entity, "IsGroundObject", r, true);
    t->setStringByName(entity, "BrainPtr", r, "SAM");
    t->setLongByName(entity, "PlayerControllable", r, 0);
    t->setLongByName(entity, "AppearOnTSD", r, 1);
    t->setStringByName(entity, "Side", r, "Red");
    t->setStringByName(entity, "LoadoutPtr", r, type);
}

bool QuickMissionGenerator::removeTargetTemplate(const std::string& kind) {
    ensureOpen();
    TablesManager* t = tables();
    if (!t) return false;
    const std::string key = templateKey(kind);
    const int32_t templates = table("TemplateMission");
    // Both sides are reduced to keys, so "RADAR" removes "QME_RADARIraq.pms". The loop ends with
    // the first match, so the shift of the later records does not matter.
    for (int32_t i = 0; i < t->recordCount(templates); ++i)
        if (templateKey(text(templates, "TemplateMissionName", i)) == key) return t->deleteRecord(templates, i);
    return false;
}

bool QuickMissionGenerator::addTargetTemplate(const std::string& kind) {
    // Removing first keeps a kind from being listed twice, even under another theatre's name. The
    // call also reopens the file if needed, which this method relies on. Its result is ignored,
    // because having nothing to remove is normal.
    removeTargetTemplate(kind);
    TablesManager* t = tables();
    if (!t) return false;
    const int32_t templates = table("TemplateMission");
    const int32_t r = t->addRecord(templates);
    t->setStringByName(templates, "TemplateMissionName", r, kind);
    return true;
}

// Asking with names null delivers the needed size in count. With 3 records and a capacity of 2,
// count becomes 3, the result is false and names is untouched.
bool QuickMissionGenerator::listTargetTemplates(std::string* names, int& count) {
    ensureOpen();
    TablesManager* t = tables();
    const int32_t templates = table("TemplateMission");
    // A missing tables manager or a negative record count is taken as an empty list.
    const int32_t n = t ? std::max(0, t->recordCount(templates)) : 0;
    if (!names || count < n) {
        count = n;
        return false;
    }
    count = n;
    for (int32_t i = 0; i < n; ++i) names[i] = templateKey(text(templates, "TemplateMissionName", i));
    return true;
}
