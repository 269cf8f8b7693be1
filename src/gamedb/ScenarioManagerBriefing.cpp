// ScenarioManager: the RTF briefing written from a user-made mission's brief texts.
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "platform/fs.h"

namespace {

// Counted in bytes. The limit applies to a text as it is read and once more after callsigns have
// been put in, so no title or body adds more than this to the document, markup aside.
constexpr size_t kMaxBriefText = 2047;

std::string setting(const char* key, const char* def) { return readSimSettingString("UME", key, def, 0); }

std::string cut(std::string s) {
    if (s.size() > kMaxBriefText) s.resize(kMaxBriefText);
    return s;
}

// Each placeholder in turn; the inserted callsign is not scanned again.
std::string withCallsign(const std::string& text, const std::string& callsign) {
    // With the callsign Ace, "Good luck <callsign>!" becomes "Good luck Ace!". The search runs
    // over the original text and only the copy grows, so the loop ends even when the callsign
    // itself contains the placeholder.
    static const std::string placeholder = "<callsign>";
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out += callsign;
        from = at + placeholder.size();
    }
    out.append(text, from, std::string::npos);
    return cut(out);
}

}  // namespace

// Builds the whole document in memory from the UME settings and the MissionBriefText records, then
// writes it in one go. An empty result means that the mission name left nothing usable as a file
// name.
std::string ScenarioManager::makeBriefingRtf(const std::string& missionName) {
    // The mission name comes from user-made files and from hosts: it may only name a file of
    // the briefing folder.
    std::string component = safeComponent(missionName);
    for (char& c : component)
        if (c == ' ') c = '_';
    if (component.empty()) {
        missionLog("the mission name \"" + missionName + "\" gives no briefing file name; no briefing written");
        return {};
    }
    const std::string folder = std::string(readSimSettingString("Menu", "BriefingPath", "Resource\\Brief", 0)) +
                               "\\User_Created";
    const std::string path = folder + "\\" + component + ".rtf";
    // The name handed back starts at \Brief and is not the path written to: for a component
    // Red_Dawn and the default setting the file is Resource\Brief\User_Created\Red_Dawn.rtf, the
    // result \Brief\User_Created\Red_Dawn.rtf.
    const std::string briefName = "\\Brief\\User_Created\\" + component + ".rtf";

    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    MissionTableReader texts(t, "MissionBriefText");
    const std::string callsign =
        theMissionLoader && theMissionLoader->pilotManager() ? theMissionLoader->pilotManager()->currentCallsign() : "";

    std::string doc;
    for (int i = 0; i < 20; ++i) {
        const std::string key = "Header" + std::to_string(i);
        doc += setting(key.c_str(), "") + " \r\n";
    }
    const std::string mainBegin = setting("MainTitleBeginMarkup", "{\\b\\f1\\cf13\\cgrid0");
    const std::string mainEnd = setting("MainTitleEndMarkup", "\\par }");
    const std::string titleBegin = setting("TitleBeginMarkup", "{\\b\\f1\\cf13\\cgrid0");
    const std::string titleEnd = setting("TitleEndMarkup", "\\par }");
    const std::string bodyBegin = setting("BodyBeginMarkup", "{\\f1\\cgrid0");
    const std::string bodyEnd = setting("BodyEndMarkup", "\\par }");
    // Record 0 supplies only the main title and its Text is not used. Each later record gives a
    // titled section, so three records make one main title and two sections.
    const int32_t n = texts.count();
    if (n > 0)
        doc += mainBegin + " " + withCallsign(cut(texts.text(0, "Title")), callsign) + " \r\n" + mainEnd + " ";
    for (int32_t i = 1; i < n; ++i) {
        doc += titleBegin + " " + withCallsign(cut(texts.text(i, "Title")), callsign) + "\r\n" + titleEnd + " ";
        doc += bodyBegin + " " + withCallsign(cut(texts.text(i, "Text")), callsign) + "\r\n" + bodyEnd + " ";
    }
    doc += " " + setting("Footer", "\\cgrid0 \\par }");

    if (!makeDirectories(folder) || !plat::fs::writeFileAtomic(path, doc))
        missionLog("the briefing " + path + " cannot be written");
    return briefName;
}
