#pragma once
// Screen 17: the current pilot's records in nine categories; the category list on the left
// chooses which record window shows in the common rectangle.
#include <array>
#include <memory>
#include <string>

#include "shell/PilotRecordPanel.h"
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenPilotRecords : public ScreenBase {
public:
    static constexpr int kCategoryList = 1201, kSpareButton = 1202, kCategories = 9;

    explicit ScreenPilotRecords(ShellWnd& shell);
    ~ScreenPilotRecords() override;
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override;
    // Record windows 1 to 8 (the dossier asks after the pilot changed).
    virtual void refreshPanels();
    void refreshPilotPanel();

    int currentCategory() const { return _currentCategory; }
    PilotRecordPanel& panel(int i) { return *_recordWindows[size_t(i)]; }
    SkinListBox& categoryList() { return _categoryList; }
    const std::string& categoryName(int i) const { return _categoryNames[size_t(i)]; }
    const std::string& categoryTip(int i) const { return _categoryTips[size_t(i)]; }
    const plat::ui::Rect& multiRect() const { return _multiRect; }

private:
    SkinListBox _categoryList;
    SkinItem _itemLook;
    std::array<SkinItem, kCategories> _items;
    std::array<std::string, kCategories> _categoryNames, _categoryTips;
    std::array<std::unique_ptr<PilotRecordPanel>, kCategories> _recordWindows;
    plat::ui::Rect _multiRect;
    int _currentCategory = -2;
    SkinButton _spareButton;
};
