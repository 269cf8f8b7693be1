/*
 * Creates all the record windows at once in one shared rectangle and then shows a single one at a
 * time. The category list's index is also the index of the record window, and _currentCategory
 * remembers which one is visible. The constructor sets up list, windows and first selection in
 * that order, because selecting a category already needs its window.
 */
#include "shell/ScreenPilotRecords.h"

#include "kernel/CachedProfile.h"
#include "shell/DossierWnd.h"
#include "shell/LossesWnd.h"
#include "shell/MedalsWnd.h"
#include "shell/MissionStatisticsWnd.h"
#include "shell/PilotRecordsWnd.h"
#include "shell/RanksWnd.h"
#include "shell/StatWnd.h"
#include "shell/WeaponStatWnd.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenPilotRecords::ScreenPilotRecords(ShellWnd& shell) : ScreenBase(shell) {
    ShellServices& s = shellServices();
    screenId = 17;
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenPilotRecords.ini";
    const std::string strings = root + "/DAT/strings.ini";
    for (int i = 0; i < kCategories; ++i) {
        char buf[100];
        // Names come from the keys "category0" to "category8" and tips from "category0Tip"
        // onwards. The buffer holds at most 99 characters and is reused, so each value is copied
        // out before the next read.
        getCachedProfileString("screenPilotRecords", ("category" + std::to_string(i)).c_str(), "", buf, sizeof buf,
                               strings.c_str());
        _categoryNames[size_t(i)] = buf;
        getCachedProfileString("screenPilotRecords", ("category" + std::to_string(i) + "Tip").c_str(), "", buf,
                               sizeof buf, strings.c_str());
        _categoryTips[size_t(i)] = buf;
    }
    readIniRect(_multiRect, layoutPath, "MultiWnd", "rect");
    // No list index equals -2, so the first selection is not mistaken for a repeat, and being
    // negative it leaves no window to hide.
    _currentCategory = -2;
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    _categoryList.create(w, kCategoryList, cache, root, layoutPath, "CategList");
    _categoryList.setRedraw(false);
    _categoryList.reserve(kCategories);
    _itemLook.load(cache, root, layoutPath, "CategListItem");
    for (int i = 0; i < kCategories; ++i) {
        SkinItem& item = _items[size_t(i)];
        item.assign(_itemLook);
        item.text = _categoryNames[size_t(i)];
        // The item keeps a pointer into _categoryTips, so those strings must stay unchanged while
        // the list is in use. An empty tip becomes null.
        item.tip = _categoryTips[size_t(i)].empty() ? nullptr : _categoryTips[size_t(i)].c_str();
        _categoryList.addItem(&item);
    }
    // The slots follow the category numbers in strings.ini; moving a window here means moving its
    // name and tip too.
    _recordWindows[0] = std::make_unique<DossierWnd>();
    _recordWindows[1] = std::make_unique<PilotRecordsWnd>();
    _recordWindows[2] = std::make_unique<LossesWnd>(true, false);
    _recordWindows[3] = std::make_unique<LossesWnd>(false, false);
    _recordWindows[4] = std::make_unique<StatWnd>(false);
    _recordWindows[5] = std::make_unique<WeaponStatWnd>();
    _recordWindows[6] = std::make_unique<MissionStatisticsWnd>();
    _recordWindows[7] = std::make_unique<RanksWnd>();
    _recordWindows[8] = std::make_unique<MedalsWnd>();
    // This cast relies on slot 0 holding the DossierWnd made above.
    static_cast<DossierWnd&>(*_recordWindows[0]).setOwnerScreen(this);
    for (auto& p : _recordWindows) p->create(w, _multiRect, layoutPath);
    for (auto& p : _recordWindows) p->show(false);
    // Notifications are detached while the first row is selected and the old receiver is put back
    // afterwards. The selection is then handled by one direct call, so the first window is shown
    // exactly once.
    const ui::Handle notify = _categoryList.setNotifyWnd(nullptr);
    _categoryList.setCurSel(0);
    _categoryList.setNotifyWnd(notify);
    onListSelect(kCategoryList, skin::kSelectionChanged);
    _categoryList.setRedraw(true);
    const std::string back = skin::readValue(layoutPath, "ScreenPilotRecords", "BackBmp", 260);
    ui::Point backPoint;
    readIniPoint(backPoint, layoutPath, "ScreenPilotRecords", "backPoint");
    const std::string spec = back.empty() ? std::string() : root + back;
    shell.drawOverlay(backPoint.x, backPoint.y, back.empty() ? nullptr : spec.c_str());
}

ScreenPilotRecords::~ScreenPilotRecords() {
    // The record windows go first, while the list and the other members still exist.
    for (auto& p : _recordWindows) p.reset();
    _categoryList.destroy();
    _spareButton.destroy();
}

bool ScreenPilotRecords::onButton(int id, int code) { return !(id == kSpareButton && code == skin::kClicked); }

bool ScreenPilotRecords::onListSelect(int id, int code) {
    if (id != kCategoryList || code != skin::kSelectionChanged) return false;
    const int sel = _categoryList.getCurSel();
    // Selecting the visible category again changes nothing, which avoids hiding and showing the
    // same window.
    if (sel < 0 || sel >= kCategories || sel == _currentCategory) return false;
    if (_currentCategory >= 0) _recordWindows[size_t(_currentCategory)]->show(false);
    _recordWindows[size_t(sel)]->show(true);
    _currentCategory = sel;
    return false;
}

void ScreenPilotRecords::refreshPanels() {
    // Starts at 1 to leave out the dossier. Hidden windows are refreshed as well, since showing
    // one later does not call refresh() here.
    for (int i = 1; i < kCategories; ++i) _recordWindows[size_t(i)]->refresh();
}

void ScreenPilotRecords::refreshPilotPanel() {
    // The pilot window belongs to the shell and may not have been created, hence the test.
    if (shell.pilotWnd().window()) shell.pilotWnd().refresh();
}
