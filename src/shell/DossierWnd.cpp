/*
 * Lets the player choose, create and remove pilots and pick a photo. _current indexes _pilots,
 * which has the same order as the rows of the list; _photo indexes _photos and the parallel
 * _photoPaths. Selecting, creating and removing meet in makeCurrent, which switches the record
 * store to the pilot and reloads photo, rank and volumes. Photo changes stay in memory until
 * storeCurrent sends them on, when the pilot is left or the panel object ends.
 */
#include "shell/DossierWnd.h"

#include <algorithm>

#include "kernel/FileHelpers.h"
#include "shell/NewPilotDlg.h"
#include "shell/RecordServices.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

DossierWnd::DossierWnd() : PilotRecordPanel("DossierWnd", 1203) {}

DossierWnd::~DossierWnd() {
    if (_created) {
        storeCurrent();
        if (screen()) screen()->refreshPilotPanel();
    }
    DossierWnd::destroy();
}

bool DossierWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    readIniRect(_photoRect, iniFile, _name, "RectPhoto");
    readIniPoint(_score, iniFile, _name, "PtPilotScore");
    readIniPoint(_missions, iniFile, _name, "PtNumberOfMissions");
    readIniPoint(_hours, iniFile, _name, "PtTotalFlightHours");
    const int n = std::clamp(int(skin::readInt(iniFile, _name, "PilotPhotoQuantity", 0)), 0, kMaxPhotos);
    const std::string root = shellServices().dataRoot();
    // One slot more than the layout names: with three photos, slots 0 to 2 hold PilotPhoto1 to
    // PilotPhoto3 and slot 3 takes a file from elsewhere, imported or named in the pilot's record.
    _photos.assign(size_t(n + 1), SkinBitmap{});
    _photoPaths.assign(size_t(n + 1), std::string());
    for (int i = 1; i <= n; ++i) {
        const std::string v = skin::readValue(iniFile, _name, "PilotPhoto" + std::to_string(i), 260);
        _photoPaths[size_t(i - 1)] = root + v;
        if (!v.empty()) _photos[size_t(i - 1)].load(BitmapCache::shared(), root + v);
    }
    _photo = 0;
    BitmapCache* cache = BitmapCache::shared();
    _import.create(window(), kImport, cache, root, iniFile, "importButton");
    _remove.create(window(), kRemove, cache, root, iniFile, "removeButton");
    _new.create(window(), kNew, cache, root, iniFile, "newButton");
    _left.create(window(), kLeft, cache, root, iniFile, "leftButton");
    _right.create(window(), kRight, cache, root, iniFile, "rightButton");
    _look.load(cache, root, iniFile, "callItem");
    _list.create(window(), kPilotList, cache, root, iniFile, "callComboBox");
    _nameEdit.create(window(), kNameEdit, cache, root, iniFile, "nameEdit");
    readIniPoint(_rankPoint, iniFile, _name, "RankPoint");
    for (ui::Point* p : {&_score, &_missions, &_hours, &_rankPoint})
        if (!isLayoutPoint(*p)) *p = {};
    if (!isLayoutRect(_photoRect)) _photoRect = {};
    _created = true;
    // loadPilots comes first because it sets _current, from which choosePhoto takes the picture.
    loadPilots();
    choosePhoto();
    loadRankPicture();
    render();
    if (!_pilots.empty() && _nameEdit.window()) ui::setWindowText(_nameEdit.window(), _pilots[size_t(_current)].callsign);
    return true;
}

bool DossierWnd::destroy() {
    // The list holds plain pointers to the items, so it goes before _items frees them.
    _list.destroy();
    _items.clear();
    _nameEdit.destroy();
    for (SkinButton* b : {&_import, &_remove, &_new, &_left, &_right}) b->destroy();
    return PilotRecordPanel::destroy();
}

// Fills the list with one item for each pilot, in the order of _pilots, so a row number is a pilot
// index. A select of -1 makes no selection.
void DossierWnd::rebuildList(int select) {
    _list.setRedraw(false);
    // The list lets go of the old items before _items deletes them.
    _list.resetContent();
    _items.clear();
    for (const PilotInfo& p : _pilots) {
        auto item = std::make_unique<SkinItem>();
        item->assign(_look);
        item->text = p.name;
        _list.addItem(item.get());
        // _items owns the item; the list has only the pointer, which stays valid when the vector
        // grows.
        _items.push_back(std::move(item));
    }
    _list.setRedraw(true);
    if (select >= 0 && select < _list.getCount()) _list.setCurSel(select);
}

void DossierWnd::loadPilots() {
    RecordServices& rs = recordServices();
    _pilots = fetchRecords<PilotInfo>([&](PilotInfo* p, int& n) { return rs.listPilots(p, n); });
    PilotInfo current;
    rs.getCurrentPilot(current);
    // Index 0 stands if no name matches the store's current pilot.
    _current = 0;
    for (size_t i = 0; i < _pilots.size(); ++i)
        if (_pilots[i].name == current.name) _current = int(i);
    // The list's own selection message (sent at once, if at all) is not a choice of the player.
    _ignoreSelection = true;
    rebuildList(_pilots.empty() ? -1 : _current);
    _ignoreSelection = false;
    if (!_pilots.empty() && _nameEdit.window()) ui::setWindowText(_nameEdit.window(), _pilots[size_t(_current)].callsign);
}

// Sets _photo to the slot for the current pilot's file: slot 0 without one, the matching layout
// photo if the paths are equal, and otherwise the last slot, loaded afresh.
void DossierWnd::choosePhoto() {
    if (_photos.empty()) return;
    const size_t extra = _photos.size() - 1;
    const std::string photo = _pilots.empty() ? std::string() : _pilots[size_t(_current)].pictureFile;
    // A pilot the store made without a photo holds its table's "none"; it is no file either.
    if (photo.empty() || photo == "[None]" || photo == "none") {
        _photo = 0;
        return;
    }
    for (size_t i = 0; i < extra; ++i)
        if (_photoPaths[i] == photo) {
            _photo = int(i);
            return;
        }
    _photos[extra].release();
    _photos[extra].load(BitmapCache::shared(), photo);
    _photoPaths[extra] = photo;
    _photo = int(extra);
}

void DossierWnd::loadRankPicture() {
    // Released first, so a pilot without a rank picture does not keep the previous pilot's.
    _rank.release();
    std::string file;
    // The rank's file name is one file of the resource folder, which holds no trailing separator.
    if (!recordServices().careerQuery(file) || file.empty()) return;
    const std::string path = resolveUnder(shellServices().resourcePrefix(), file);
    if (!path.empty()) _rank.load(BitmapCache::shared(), path);
}

void DossierWnd::render() {
    if (window()) paintNow();
}

void DossierWnd::paint(g2::DC& dc) {
    if (_pilots.empty()) return;
    const PilotInfo& p = _pilots[size_t(_current)];
    const auto box = [](ui::Point pt) { return ui::Rect{pt.x, pt.y, pt.x + 200, pt.y + 50}; };
    const uint32_t flags = g2::DT_SINGLELINE | g2::DT_LEFT | g2::DT_TOP;
    dc.selectFont(ShellWnd::getFont(9));
    text(dc, formatText("%d", p.bestScore), box(_score), flags, kWhite);
    text(dc, formatText("%d", p.flownMissions), box(_missions), flags, kWhite);
    const int t = p.flightTime;
    // Flight time is in seconds: 3725 gives 01:02:05.
    text(dc, formatText("%02d:%02d:%02d", t / 3600, t % 3600 / 60, t % 60), box(_hours), flags, kWhite);
    if (_photo >= 0 && _photo < int(_photos.size()) && _photos[size_t(_photo)]) {
        const SkinBitmap& b = _photos[size_t(_photo)];
        const ui::Rect s = b.getRect();
        // Stretched to the layout rectangle, so imported pictures of other sizes fit too, without
        // keeping their proportions.
        dc.stretchBitmap(_photoRect.left, _photoRect.top, _photoRect.width(), _photoRect.height(), *b.bitmap(), s.left,
                         s.top, s.right - s.left, s.bottom - s.top);
    }
    if (_rank) drawSlice(dc, _rank, _rankPoint.x, _rankPoint.y, _rank.width(), _rank.height());
}

// Puts the shown photo's path into the current record and sends it to the store. It relies on
// _current and _photo still belonging to the same pilot.
void DossierWnd::storeCurrent() {
    if (_pilots.empty() || _current < 0 || _current >= int(_pilots.size())) return;
    PilotInfo& p = _pilots[size_t(_current)];
    if (_photo >= 0 && _photo < int(_photoPaths.size())) p.pictureFile = _photoPaths[size_t(_photo)];
    recordServices().updateCurrentPilot(p);
}

// index must be a valid position in _pilots. The pilot left is stored before _current, the store's
// selection and _photo change, since storeCurrent works with the old values.
void DossierWnd::makeCurrent(int index, bool storeLeft) {
    if (storeLeft) storeCurrent();
    _current = index;
    recordServices().selectPilot(_pilots[size_t(index)].name);
    if (_nameEdit.window()) ui::setWindowText(_nameEdit.window(), _pilots[size_t(index)].callsign);
    choosePhoto();
    loadRankPicture();
    render();
    if (screen()) screen()->refreshPanels();
    float music = 0, sfx = 0;
    ShellServices& s = shellServices();
    // The menu volumes belong to the pilot, so they are applied with the switch; if they cannot be
    // read, the present ones stay.
    if (recordServices().getPilotMenuVolumes(music, sfx)) {
        s.setBackgroundVolume(music);
        s.setMenuSfxVolume(sfx);
    }
    if (screen()) screen()->refreshPilotPanel();
}

void DossierWnd::onPilotSelected() {
    if (_ignoreSelection) return;
    const int sel = _list.getCurSel();
    if (sel < 0 || sel >= int(_pilots.size())) return;
    makeCurrent(sel, true);
}

void DossierWnd::stepPhoto(int direction) {
    const int n = int(_photos.size());
    if (n == 0) return;
    for (int k = 1; k <= n; ++k) {
        // Wraps both ways and passes over empty slots: with four slots, stepping left from 0 gives
        // ((0 - 1) % 4 + 4) % 4 = 3. The added n is needed because % keeps the minus sign. k
        // reaches n, so a lone photo finds itself again.
        const int i = ((_photo + direction * k) % n + n) % n;
        if (_photos[size_t(i)]) {
            _photo = i;
            break;
        }
    }
    if (!_pilots.empty() && _photo >= 0) _pilots[size_t(_current)].pictureFile = _photoPaths[size_t(_photo)];
    render();
}

void DossierWnd::importPhoto() {
    std::string path;
    if (!recordServices().chooseFileToOpen("Bmp Files (*.bmp)|*.bmp||", "bmp", path) || path.empty()) return;
    if (_photos.empty()) return;
    const size_t extra = _photos.size() - 1;
    _photos[extra].release();
    _photos[extra].load(BitmapCache::shared(), path);
    _photoPaths[extra] = path;
    // The pilot's record gets this path later, when storeCurrent reads it through _photo.
    _photo = int(extra);
    render();
}

bool DossierWnd::askNewPilot(std::string& name, std::string& callsign) {
    std::vector<std::string> names;
    for (const PilotInfo& p : _pilots) names.push_back(p.name);
    NewPilotDlg dlg(names);
    if (dlg.doModal() != ui::IDOK) return false;
    name = dlg.name();
    callsign = dlg.callsign();
    return true;
}

void DossierWnd::newPilot() {
    std::string name, callsign;
    if (!askNewPilot(name, callsign)) return;
    if (!recordServices().createPilot(name, callsign)) {
        shellServices().showBox(32, ui::MB_OK, 1, true);
        return;
    }
    // The record is built here instead of being fetched again. It starts with the photo on show,
    // so choosePhoto finds the same slot for the new pilot.
    PilotInfo p;
    p.name = name;
    p.callsign = callsign;
    p.rank = PilotManager::kFirstRank;
    if (_photo >= 0 && _photo < int(_photoPaths.size())) p.pictureFile = _photoPaths[size_t(_photo)];
    _pilots.push_back(p);
    const int last = int(_pilots.size()) - 1;
    // The list's selection message would store the pilot left and select the new one; made
    // here directly so that it happens whatever the list reports.
    _ignoreSelection = true;
    rebuildList(last);
    _ignoreSelection = false;
    makeCurrent(last, true);
}

void DossierWnd::removePilot() {
    ShellServices& s = shellServices();
    if (s.showBox(30, ui::MB_YESNO, 1, true) != ui::IDYES) return;
    // The last pilot cannot be removed, so makeCurrent below has one to switch to.
    if (_pilots.size() < 2) {
        s.showBox(31, ui::MB_OK, 1, true);
        return;
    }
    const int gone = _current;
    recordServices().deletePilot(_pilots[size_t(gone)].name);
    _pilots.erase(_pilots.begin() + gone);
    // The following pilot moves into the gap; if the last one went, the new last is taken:
    // removing index 3 of four gives 2.
    const int next = std::min(gone, int(_pilots.size()) - 1);
    _ignoreSelection = true;
    rebuildList(next);
    _ignoreSelection = false;
    // _current now points at another pilot while _photo is still the deleted one's, so storing
    // here would put the wrong photo into that record.
    makeCurrent(next, false);
}

intptr_t DossierWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
    const int code = int(uintptr_t(wParam) & 0xFFFF);
    if (message == int(skin::kButtonNotify)) {
        if (code != skin::kClicked) return 0;
        switch (id) {
        case kImport: importPhoto(); break;
        case kRemove: removePilot(); break;
        case kNew: newPilot(); break;
        case kLeft: stepPhoto(-1); break;
        case kRight: stepPhoto(1); break;
        default: return 1;
        }
        return 0;
    }
    if (message == int(skin::kListNotify) && id == kPilotList) {
        if (code == skin::kSelectionChanged) onPilotSelected();
        return 0;
    }
    // A left press on the panel itself ends here and does not reach the base class.
    if (message == int(ui::WM_LBUTTONDOWN)) return 0;
    return PilotRecordPanel::onMessage(message, wParam, lParam);
}
