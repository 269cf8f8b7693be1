/*
 * Builds the debriefing from the shell and record services, then shows one panel at a time beside
 * a category list. The list index is also the panel index, so category texts, list items and
 * panels must keep one order. A list selection reaches onListSelect, which swaps the visible
 * panel; a button click reaches onButton, which leaves for another screen or asks for a mission
 * check. Announcement records are fetched during construction but shown from update.
 */
#include "shell/ScreenDebrief.h"

#include "kernel/CachedProfile.h"
#include "platform/log.h"
#include "shell/LossesWnd.h"
#include "shell/MisLogWnd.h"
#include "shell/RecordServices.h"
#include "shell/ScreenTraining.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "shell/StatWnd.h"
#include "shell/SummaryWnd.h"
#include "shell/SummaryWndAOW.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenDebrief::ScreenDebrief(ShellWnd& shell, int id) : ScreenBase(shell) {
    ShellServices& s = shellServices();
    RecordServices& rs = recordServices();
    // Decided once here: it selects the category texts, the set of panels and whether a Replay
    // button is created.
    _allOutWar = rs.isAllOutWarMission("");
    // Ids 22 and 23 both run under screen id 22; id 23 only changes button states near the end and
    // the log text.
    screenId = 22;
    const std::string root = s.dataRoot();
    layoutPath = root + "/DAT/ScreenDebrief.ini";
    const std::string strings = root + "/DAT/strings.ini";
    const auto read = [&](const std::string& key) {
        // There is room for 99 characters and the terminator; a missing key falls back to the
        // empty default.
        char buf[100];
        getCachedProfileString("screenDebriefing", key.c_str(), "", buf, sizeof buf, strings.c_str());
        return std::string(buf);
    };
    for (int i = 0; i < kCategories; ++i) {
        _names.push_back(read("category" + std::to_string(i)));
        _tips.push_back(read("category" + std::to_string(i) + "Tip"));
    }
    for (int i = 0; i < kAowCategories; ++i) {
        _aowNames.push_back(read("categoryAOW" + std::to_string(i)));
        _aowTips.push_back(read("categoryAOW" + std::to_string(i) + "Tip"));
    }
    readIniRect(_rect, layoutPath, "MultiWnd", "rect");
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    _categoryList.create(w, kCategoryList, cache, root, layoutPath, "CategList");
    _categoryList.setRedraw(false);
    _itemLook.load(cache, root, layoutPath, "CategListItem");
    const int n = _allOutWar ? kAowCategories : kCategories;
    const std::vector<std::string>& names = _allOutWar ? _aowNames : _names;
    const std::vector<std::string>& tips = _allOutWar ? _aowTips : _tips;
    _categoryList.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto item = std::make_unique<SkinItem>();
        item->assign(_itemLook);
        item->text = names[size_t(i)];
        // The item gets a bare pointer into a member vector, so the tip vectors must not change
        // while items exist; they are completely filled above. An empty tip becomes null.
        item->tip = tips[size_t(i)].empty() ? nullptr : tips[size_t(i)].c_str();
        _categoryList.addItem(item.get());
        _items.push_back(std::move(item));
    }
    if (_allOutWar) {
        _panels.push_back(std::make_unique<SummaryWndAOW>());
        _panels.push_back(std::make_unique<MisLogWnd>());
    } else {
        // Five panels match kCategories, as the two above match kAowCategories. A category added
        // without a panel would be listed but ignored by onListSelect.
        _panels.push_back(std::make_unique<SummaryWnd>());
        _panels.push_back(std::make_unique<MisLogWnd>());
        _panels.push_back(std::make_unique<LossesWnd>(true, true));
        _panels.push_back(std::make_unique<LossesWnd>(false, true));
        _panels.push_back(std::make_unique<StatWnd>(true));
    }
    for (auto& p : _panels) p->create(w, _rect, layoutPath);
    // Notification is off around the initial selection and onListSelect is called directly, so
    // showing the first panel does not depend on the list sending anything. _selected starts at
    // -2, so index 0 counts as a change.
    const ui::Handle notify = _categoryList.setNotifyWnd(nullptr);
    _categoryList.setCurSel(0);
    _categoryList.setNotifyWnd(notify);
    onListSelect(kCategoryList, skin::kSelectionChanged);
    _categoryList.setRedraw(true);

    _continue.create(w, kContinue, cache, root, layoutPath, "ContinueButton");
    // Playback is created only when the last mission was recorded, Replay only outside all-out
    // war; the later enable and destroy calls are made on the button objects either way.
    if (rs.isLastMissionRecorded()) _playback.create(w, kPlayback, cache, root, layoutPath, "PlaybackButton");
    if (!_allOutWar) _replay.create(w, kReplay, cache, root, layoutPath, "ReplayButton");
    std::string mission;
    s.getSelectedMissionName(mission);
    _replay.enable(s.isMultiplayer() || !s.hasMinimumResources(mission));
    _continue.enable(s.isMultiplayer() && !s.isMultiplayerHost());

    const std::string back = skin::readValue(layoutPath, "ScreenDebrief", "BackBmp", 260);
    ui::Point backPoint;
    readIniPoint(backPoint, layoutPath, "ScreenDebrief", "backPoint");
    const std::string spec = back.empty() ? std::string() : root + back;
    shell.drawOverlay(backPoint.x, backPoint.y, back.empty() ? nullptr : spec.c_str());

    _records = fetchRecords<AnnouncementRecord>(
        [&](AnnouncementRecord* a, int& count) { return rs.getDebriefAnnouncements(a, count); });

    // Score reporting overrides the button states set above and disables the category list window
    // before the report is sent.
    if (s.isScoreReportingEnabled()) {
        _playback.enable(true);
        _replay.enable(true);
        _continue.enable(true);
        if (_categoryList.window()) ui::enable(_categoryList.window(), false);
        if (shell.quitSessionButton().window()) {
            shell.quitSessionButton().enable(false);
            ui::show(shell.quitSessionButton().window(), ui::SW_SHOW);
        }
        reportResults();
    }
    // Comes last, so for id 23 these states replace whatever was set for Replay and Continue
    // above.
    if (id == 23) {
        _replay.enable(true);
        _continue.enable(s.isMultiplayer());
    }
    plat::log::info("shell: debriefing %s with %d categories", id == 23 ? "23" : "22", n);
}

ScreenDebrief::~ScreenDebrief() {
    // The dialog was given a pointer into _records, so it goes first, while the records still
    // exist.
    _announcement.reset();
    _panels.clear();
    _items.clear();
    _categoryList.destroy();
    _playback.destroy();
    _replay.destroy();
    _continue.destroy();
}

// The dialog is created once: _announcement stays set after it closes, so later passes only update
// it while it is alive.
void ScreenDebrief::update() {
    // The shell enables itself once a screen is built, so the dialog that disables it opens at
    // the first idle pass after.
    if (!_records.empty() && !_announcement)
        _announcement = std::make_unique<AnnouncementDlg>(layoutPath, "AnnouncementDlg", _records.data(),
                                                          int(_records.size()), shell.window());
    else if (_announcement && _announcement->alive()) _announcement->update();
}

bool ScreenDebrief::onListSelect(int id, int code) {
    if (id != kCategoryList || code != skin::kSelectionChanged) return false;
    const int sel = _categoryList.getCurSel();
    // A repeated selection is dropped so the visible panel is not hidden and shown again.
    if (sel < 0 || sel >= int(_panels.size()) || sel == _selected) return false;
    _selected = sel;
    if (_shown) _shown->show(false);
    _shown = _panels[size_t(sel)].get();
    _shown->show(true);
    return false;
}

bool ScreenDebrief::onButton(int id, int code) {
    // Only clicks on ids 712 to 714 are handled here and end in false; everything else returns
    // true.
    if (code != skin::kClicked || id < kPlayback || id > kContinue) return true;
    ShellServices& s = shellServices();
    if (id == kPlayback) {
        if (s.isMultiplayer()) s.quitMultiplayerGame();
        shell.requestScreen(24, true, false);
    } else if (id == kReplay) {
        std::string mission;
        s.getSelectedMissionName(mission);
        const int saved = shell.getSavedScreenId();
        // Screens 1 to 3 are the training screens. Coming from one of them, the last training
        // aircraft is selected again before the mission check; from elsewhere the selection is
        // left alone.
        if (!ScreenTraining::lastAircraft().empty() && saved >= 1 && saved <= 3)
            s.selectPlayerAircraft(ScreenTraining::lastAircraft());
        s.checkMissionStatus(mission);
    } else {
        shell.returnToSavedScreen();
    }
    return false;
}

void ScreenDebrief::reportResults() {
    if (!recordServices().sendScoreReport()) plat::log::info("shell: no score report sent");
}
