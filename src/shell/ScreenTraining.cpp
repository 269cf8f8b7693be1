/*
 * Ties a training set's mission list to a picture and a list of aircraft. Selecting a mission
 * looks for a bitmap named after its file and refills the aircraft list; selecting an aircraft
 * passes it to the shell services and remembers its name. That name lives in one static string, so
 * it outlasts the screen object. The aircraft list is given raw pointers to rows owned here, so it
 * is emptied before they are freed.
 */
#include "shell/ScreenTraining.h"

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"

std::string& ScreenTraining::lastAircraft() {
    static std::string name;
    return name;
}

// Ids other than 1 and 2 all give Red Flag. The texts repeat constants of shellnames, so both
// places must change together.
const char* ScreenTraining::missionSetOf(int id) {
    return id == 1 ? "Training - Basic" : id == 2 ? "Training - Weapon School" : "Red Flag";
}

ScreenTraining::ScreenTraining(ShellWnd& shell, int set) : ScreenMissionList(shell) {
    screenId = set;
    _category = missionSetOf(set);
    _itemPrefix = "Training";
    const std::string root = shellServices().dataRoot();
    layoutPath = root + "/DAT/ScreenTraining.ini";
    BitmapCache* cache = BitmapCache::shared();
    _jetLook.load(cache, root, layoutPath, "jetItem");
    _jetsList.create(static_cast<plat::ui::Handle>(shell.hwnd()), kJetsList, cache, root, layoutPath, "JetsList");
    // Red Flag offers no aircraft: without the list's window, fillAircraftList returns at once.
    if (set == 3) _jetsList.destroy();
}

ScreenTraining::~ScreenTraining() {
    _jetsList.removeAll();
    _jetRows.clear();
    _jetChoices.clear();
    _jetsList.destroy();
}

bool ScreenTraining::activate() {
    const bool ok = ScreenMissionList::activate();
    // Without a window the list tells nobody of the row it selected.
    if (!_list.window()) onListSelect(kListId, skin::kSelectionChanged);
    return ok;
}

bool ScreenTraining::onListSelect(int id, int code) {
    ShellServices& s = shellServices();
    if (id == kListId && code == skin::kSelectionChanged) {
        const int row = _list.getCurSel();
        if (row < 0 || row >= int(_rows.size())) {
            fillAircraftList(std::string());
            return false;
        }
        const std::string& entry = _rows[size_t(row)].name;
        std::string file = entry;
        const size_t slash = file.find_last_of("/\\");
        if (slash != std::string::npos) file = file.substr(slash + 1);
        const size_t dot = file.rfind('.');
        // Only the last dot counts: "data/Dive.v2.msn" is first cut to "Dive.v2.msn" and then
        // becomes "Dive.v2.bmp".
        const std::string picture = (dot == std::string::npos ? file : file.substr(0, dot)) + ".bmp";
        const std::string path = resolveUnder(s.resourcePrefix(), picture);
        if (path.empty() || !plat::fs::exists(path)) {
            _pictureFile.clear();
            showNoInfo();
            // True means off here too: without a picture the button is closed, and with one it is
            // closed to a client.
            _loadButton.enable(true);
        } else {
            _pictureFile = path;
            _infoPane.showInfo(path);
            _loadButton.enable(isClient());
        }
        fillAircraftList(entry);
    } else if (id == kListId) {
        return ScreenMissionList::onListSelect(id, code);
    } else if (id == kJetsList && code == skin::kSelectionChanged) {
        const int row = _jetsList.getCurSel();
        if (row >= 0 && row < int(_jetChoices.size())) {
            // _jetChoices and _jetRows are filled together in the same order, so one row number
            // serves both.
            s.selectPlayerAircraft(_jetChoices[size_t(row)].first);
            lastAircraft() = _jetRows[size_t(row)]->text;
        }
    }
    return false;
}

void ScreenTraining::fillAircraftList(const std::string& mission) {
    if (!_jetsList.window()) return;
    ShellServices& s = shellServices();
    _jetsList.setRedraw(false);
    _jetsList.removeAll();
    _jetRows.clear();
    _jetChoices.clear();
    if (!mission.empty() && s.getMissionAircraftChoices(mission, _jetChoices) && !_jetChoices.empty()) {
        int remembered = -1;
        _jetsList.reserve(int(_jetChoices.size()));
        for (const auto& c : _jetChoices) {
            auto row = std::make_unique<SkinItem>();
            row->assign(_jetLook);
            row->text = c.first;
            if (remembered < 0 && row->text == lastAircraft()) remembered = int(_jetRows.size());
            _jetsList.addItem(row.get());
            _jetRows.push_back(std::move(row));
        }
        // setCurSel can come back through onListSelect, which overwrites the remembered name,
        // hence the copy. With "F-15E" remembered and only "F-16" offered, "F-16" is selected but
        // "F-15E" stays remembered.
        const std::string keep = lastAircraft();
        _jetsList.setCurSel(remembered >= 0 ? remembered : 0);
        // Offering a mission is no choice: only the player's own selection changes the last one.
        if (remembered < 0) lastAircraft() = keep;
    } else {
        _jetChoices.clear();
    }
    _jetsList.setRedraw(true);
}
