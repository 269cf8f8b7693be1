#pragma once
// The debriefing after a mission (screen 22; 23 on a session client): debriefing categories on
// the left, one panel per category, Playback, Replay and Continue, and the announcement dialog
// over the shell when the mission earned the pilot something.
#include <memory>
#include <string>
#include <vector>

#include "shell/AnnouncementDlg.h"
#include "shell/PilotRecordPanel.h"
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenDebrief : public ScreenBase {
public:
    static constexpr int kCategoryList = 701, kPlayback = 712, kReplay = 713, kContinue = 714;
    static constexpr int kCategories = 5, kAowCategories = 2;

    ScreenDebrief(ShellWnd& shell, int id);
    ~ScreenDebrief() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override;
    // The results record for the score-report service (sent when it is on).
    void reportResults();

    bool allOutWar() const { return _allOutWar; }
    int categoryCount() const { return int(_panels.size()); }
    int selectedCategory() const { return _selected; }
    PilotRecordPanel& panel(int i) { return *_panels[size_t(i)]; }
    SkinListBox& categoryList() { return _categoryList; }
    SkinButton& button(int id) { return id == kPlayback ? _playback : id == kReplay ? _replay : _continue; }
    AnnouncementDlg* announcements() { return _announcement.get(); }
    const std::string& categoryName(int i) const { return _names[size_t(i)]; }
    const plat::ui::Rect& panelRect() const { return _rect; }

private:
    bool _allOutWar;
    std::vector<std::string> _names, _tips, _aowNames, _aowTips;
    std::vector<std::unique_ptr<PilotRecordPanel>> _panels;
    plat::ui::Rect _rect;
    SkinListBox _categoryList;
    SkinItem _itemLook;
    std::vector<std::unique_ptr<SkinItem>> _items;
    SkinButton _playback, _replay, _continue;
    int _selected = -2;
    PilotRecordPanel* _shown = nullptr;
    std::vector<AnnouncementRecord> _records;
    std::unique_ptr<AnnouncementDlg> _announcement;
};
