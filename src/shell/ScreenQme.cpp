// The quick mission editor's lifecycle and actions: activation with the default quick
// mission, random mission, load through the file dialog, save under a checked name, play.
#include "shell/ScreenQme.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/log.h"
#include "shell/QmeServices.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"
#include "ui/dlgLoad.h"

namespace ui = plat::ui;
using namespace shellnames;

// Every byte is tested, not only the ends. Bytes from 0x80 up pass, so accented names are allowed.
// ".." fails as only dots, "a.b" passes, and " a" fails for its leading blank.
bool isValidMissionFileName(const char* text) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    if (n == 0) return false;
    bool onlyDots = true;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::strchr("/\\*?\"<>|:", c)) return false;
        if (c < 0x20 || c == 0x7F) return false;
        if (c != '.') onlyDots = false;
    }
    if (onlyDots) return false;
    if (text[0] == ' ' || text[n - 1] == ' ') return false;
    return true;
}

// The null and empty tests come first, so the file system is asked only about a path with at least
// one character.
bool fileExists(const char* path) { return path && *path && plat::fs::isRegularFile(path); }

namespace {

// Built at the first call that finds no installed services, and then kept for the rest of the
// program.
QmeServices& defaultQmeServices() {
    static QmeServices instance;
    return instance;
}
// Null means that the default services are in use. The pointer does not own its object.
QmeServices* installedQmeServices = nullptr;

}  // namespace

// Resolved anew at each call, so a replacement takes effect at the next use. References already
// taken by a running method still point to the earlier object.
QmeServices& qmeServices() { return installedQmeServices ? *installedQmeServices : defaultQmeServices(); }
// The caller keeps ownership, and the object must stay alive until another one or null is
// installed. That includes the destruction of a ScreenQme, whose destructor still calls the
// services.
void setQmeServices(QmeServices* services) { installedQmeServices = services; }

// Needs working shell and quick mission services, because the texts and the aircraft lists are
// read here. No control has a window yet, so the enabled flags start as true and answer for the
// combos until creation.
ScreenQme::ScreenQme(ShellWnd& s) : ScreenBase(s) {
    screenId = 15;
    layoutPath = shellServices().dataRoot() + "/DAT/ScreenQme.ini";
    loadDisplayTexts();
    buildAircraftLists();
    _redListCount = int(_aircraftNames.size());
    _comboEnabled.fill(true);
}

// The order matters for the combos: they were given raw pointers to the items in _comboItems, so
// each is emptied and destroyed before those items are freed.
ScreenQme::~ScreenQme() {
    for (SkinButton* b : {&_rundomButton, &_loadButton, &_saveButton, &_playButton}) b->destroy();
    for (SkinComboBox& c : _combos) {
        c.resetContent();
        c.destroy();
    }
    for (auto& items : _comboItems) items.clear();
    _nameEdit.destroy();
    qmeServices().releaseTables();
    for (SkinItem* i : {&_comboItem, &_planesItem, &_aircraftItemBlue, &_aiItemBlue, &_altitudeItemBlue,
                        &_planesItemRed, &_aircraftItemRed, &_aiItemRed, &_altitudeItemRed})
        i->clear();
}

// An id without a case of its own, kPlayEnemy included, yields the Play button.
SkinButton& ScreenQme::button(int id) {
    switch (id) {
    case kRundom: return _rundomButton;
    case kLoad: return _loadButton;
    case kSave: return _saveButton;
    default: return _playButton;
    }
}

// Runs before the combos are filled. The table's order is the order of creation, and its ids are
// those that combo() maps to slots. Combo 1709 is created here too, but none of the fill methods
// gives it entries.
void ScreenQme::createControls() {
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    static const struct {
        int id;
        const char* section;
    } combos[] = {{1751, "Area"},
                  {1702, "TimeOfDay"},
                  {1703, "StartingPos"},
                  {1704, "StartingRange"},
                  {1705, "Weapons"},
                  {1706, "VexaAgTargets"},
                  {1707, "EnemySams"},
                  {1708, "EnemyAaas"},
                  {1709, "VexaMissions"},
                  {1710, "NoRevivals"},
                  {1711, "RevivalDelay"},
                  {1712, "WeaponReload"},
                  {1713, "VEXAAustinNoOfPlanes"},
                  {1714, "VEXABuickNoOfPlanes"},
                  {1717, "VEXAAustinAircrafft"},
                  {1718, "VEXABuickAircrafft"},
                  {1721, "VEXAAustinAi"},
                  {1722, "VEXABuickAi"},
                  {1725, "VEXAAustinAltitude"},
                  {1726, "VEXABuickAltitude"},
                  {1715, "VEXACorvetteNoOfPlanes"},
                  {1716, "VEXADodgeNoOfPlanes"},
                  {1719, "VEXACorvetteAircrafft"},
                  {1720, "VEXADodgeAircrafft"},
                  {1723, "VEXACorvetteAi"},
                  {1724, "VEXADodgeAi"},
                  {1727, "VEXACorvetteAltitude"},
                  {1728, "VEXADodgeAltitude"}};
    _nameEdit.create(w, kMissionName, cache, root, layoutPath, "MissionName");
    // A name set while the edit had no window was kept only in _nameText, so it is handed over
    // now.
    if (_nameEdit.window() && !_nameText.empty()) ui::setWindowText(_nameEdit.window(), _nameText);
    for (const auto& c : combos) combo(c.id).create(w, c.id, cache, root, layoutPath, c.section);
    _rundomButton.create(w, kRundom, cache, root, layoutPath, "Rundom");
    _loadButton.create(w, kLoad, cache, root, layoutPath, "Load");
    _saveButton.create(w, kSave, cache, root, layoutPath, "Save");
    _playButton.create(w, kPlay, cache, root, layoutPath, "PlayVexa");
}

// Builds the screen in dependent steps: item looks, controls, background, default mission, record,
// combos. Each fill copies a look and sets selections from the record, so both must be loaded
// first. On a false return the controls already exist, but their combos have not been filled by
// this call.
bool ScreenQme::activate() {
    ShellServices& s = shellServices();
    QmeServices& q = qmeServices();
    const std::string root = s.dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const struct {
        SkinItem* look;
        const char* section;
    } looks[] = {{&_comboItem, "ComboItem"},
                 {&_planesItem, "ComboNoOfPlanesItem"},
                 {&_aircraftItemBlue, "ComboAircraftItemBlue"},
                 {&_aiItemBlue, "ComboAiItemBlue"},
                 {&_altitudeItemBlue, "ComboAltitudeItemBlue"},
                 {&_planesItemRed, "ComboNoOfPlanesItemRed"},
                 {&_aircraftItemRed, "ComboAircraftItemRed"},
                 {&_aiItemRed, "ComboAiItemRed"},
                 {&_altitudeItemRed, "ComboAltitudeItemRed"}};
    for (const auto& l : looks) l.look->load(cache, root, layoutPath, l.section);
    createControls();
    const std::string back = skin::readValue(layoutPath, "ScreenQme", "BackBmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "ScreenQme", "backPoint");
    // Without a BackBmp entry the path stays empty and the overlay is drawn with a null file name,
    // not with the bare data root.
    const std::string backFile = back.empty() ? std::string() : root + back;
    shell.drawOverlay(at.x, at.y, backFile.empty() ? nullptr : backFile.c_str());
    // The default mission is about to be loaded afresh, so a target chosen in an earlier
    // activation must not be removed from it at the next choice.
    _previousTarget = kNoTarget;
    _missionsFolder = s.programDir() + "\\Resource\\Missions\\";
    _qmeFolder = _missionsFolder + "Qme";
    // Until a mission is loaded, saved or played, playMission() writes to the temporary mission
    // file.
    _missionLoaded = false;
    q.releaseTables();
    // playMission() registers its mission under this name, so a record left by an earlier play
    // goes before the new session starts.
    q.deleteMission(TEMP_QME_MISSION);
    if (!q.loadMission(QME_DEFAULT_MISSION)) {
        plat::log::warning("quick missions: the default mission %s does not load", QME_DEFAULT_MISSION.c_str());
        return false;
    }
    clearSettings();
    if (!readFromGenerator()) {
        plat::log::warning("quick missions: the generator gives no settings of %s", QME_DEFAULT_MISSION.c_str());
        return false;
    }
    fillGeneralCombos();
    fillBlueFlightCombos();
    fillRedFlightCombos();
    // Must stay last: the flight fills end with nonCombatRule(), which enables the task combos of
    // Buick and Dodge, and this call disables them again with switchFlightOff().
    fillPlaneCountCombos();
    return true;
}

// The default name can be empty too, when strings.ini gives none, so callers that need a name must
// still test the result.
std::string ScreenQme::getMissionName() const {
    const std::string t = editText();
    return t.empty() ? _defaultName : t;
}

// Reports true for each notification, also for codes other than a click and for unknown ids, which
// have no effect.
bool ScreenQme::onButton(int id, int code) {
    if (code != skin::kClicked) return true;
    switch (id) {
    case kRundom: randomMission(); break;
    case kLoad: loadMissionFile(); break;
    case kSave: saveMissionFile(); break;
    case kPlay: playMission(); break;
    default: break;
    }
    return true;
}

// The form's current choices are stored first, so the generator randomizes on top of them. The
// record is then read back and shown, because the combos do not follow the generator by
// themselves.
void ScreenQme::randomMission() {
    storeGeneralSettings();
    storeFlights();
    qmeServices().randomize();
    readFromGenerator();
    showSettings();
}

// On cancel the result is false and path keeps its earlier value. The folder is passed without its
// closing separator: "...\\Missions\\" becomes "...\\Missions".
bool ScreenQme::chooseMissionFile(std::string& path) {
    const std::string root = shellServices().dataRoot();
    std::string base = _missionsFolder;
    if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    // Owned by the main window: it lies over the program's picture, centred on it.
    ShellServices& s = shellServices();
    dlgLoad dialog(s.mainWindow() ? s.mainWindow() : shell.window(), "QMEMissions", root + "\\Dat\\QMEfolders.ini",
                   base, root);
    if (dialog.doModal() != ui::IDOK) return false;
    path = dialog.getPath();
    return true;
}

// A cancelled dialog changes nothing. After a choice, _missionFile is the chosen file, and a later
// Play writes the form's settings back to that same path.
void ScreenQme::loadMissionFile() {
    std::string path;
    if (!chooseMissionFile(path)) return;
    QmeServices& q = qmeServices();
    _missionFile = path;
    q.releaseTables();
    q.loadMission(_missionFile);
    readFromGenerator();
    showSettings();
    _missionLoaded = true;
}

// Three refusals come before anything is written: no name (box 75), a name unfit for a file (box
// 74), a file that exists (box 51). Save therefore does not overwrite. The name "alpha" gives
// "alpha.pms" in the Qme folder.
void ScreenQme::saveMissionFile() {
    ShellServices& s = shellServices();
    _settings.name = getMissionName();
    const std::string fileName = _settings.name + ".pms";
    const std::string path = _qmeFolder + "\\" + fileName;
    // Tested before the validity check, which would also reject an empty name but with the other
    // message.
    if (_settings.name.empty()) {
        s.showBox(75, ui::MB_OK, 0, true);
        return;
    }
    if (!isValidMissionFileName(_settings.name.c_str()) || !isValidMissionFileName(fileName.c_str())) {
        s.showBox(74, ui::MB_OK, 0, true);
        return;
    }
    if (fileExists(path.c_str())) {
        s.showBox(51, ui::MB_OK, 0, true);
        return;
    }
    // Assigned only after all checks, so a refused save leaves the earlier target file for Play.
    _missionFile = path;
    _missionFileName = fileName;
    generateAndRegister();
}

// With a loaded or saved mission, Play rewrites that file under the name in the edit; otherwise it
// uses the temporary file and name. The choice must precede generateAndRegister(), which reads
// both _missionFile and the name and sets _missionLoaded.
void ScreenQme::playMission() {
    if (_missionLoaded) {
        _settings.name = getMissionName();
    } else {
        _missionFile = _qmeFolder + "\\" + TEMP_QME_MISSION_FILE;
        _settings.name = TEMP_QME_MISSION;
    }
    generateAndRegister();
    // generateAndRegister() ends by loading the mission into the generator again, so its tables
    // are released once more before the flight starts.
    qmeServices().releaseTables();
    shell.flyMission(_missionFile);
}

// Expects _missionFile and _settings.name to be set by the caller. The controls are stored into
// the generator first, then the file is written and registered in the mission list.
bool ScreenQme::generateAndRegister() {
    QmeServices& q = qmeServices();
    storeGeneralSettings();
    storeFlights();
    const bool built = q.generateMission(_missionFile);
    q.releaseTables();
    if (!built) plat::log::warning("quick missions: %s could not be written", _missionFile.c_str());
    bool registered = q.registerMissionFile(_missionFile);
    if (!registered) {
        // Another file holds the name: its record goes, and this file takes the name.
        q.deleteMission(_settings.name);
        registered = q.registerMissionFile(_missionFile);
        _playButton.enable(!registered);
        if (!registered) {
            plat::log::warning("quick missions: %s is not taken into the mission list", _missionFile.c_str());
            return false;
        }
    }
    // The tables were released after writing, so the finished mission is loaded again and the
    // generator holds what the form shows.
    q.loadMission(_missionFile);
    _missionLoaded = true;
    return true;
}
