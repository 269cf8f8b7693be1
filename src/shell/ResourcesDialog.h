#pragma once
// The floating resources window of the two future campaigns: minimised (a small picture),
// standard (its buttons) or advanced (a tab per resource category with its list), the two
// supply missions and quitting the campaign. The shell opens it over the map, loadout and
// debriefing screens of such a campaign and closes it elsewhere.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"

class ShellWnd;

// A list whose rows draw themselves as progress items.
class ResourceListBox : public SkinListBox {
public:
    int drawItem(plat::gfx2d::DC& dc, int x, int y, int width, int height, const SkinItem& item, bool isSelected,
                 bool isHot) override;
};

class ResourcesDialog : public AppWindow {
public:
    static constexpr int kCategories = 4;
    static constexpr int kMinimise = 100, kMaximise = 101, kTab = 1601, kList = 1603, kQuit = 215, kDeploy = 216,
                         kSupply = 217, kResource = 218;
    static const std::array<const char*, kCategories>& categoryNames();

    ~ResourcesDialog() override { close(); }
    bool create(ShellWnd& owner, const std::string& missionSet);
    // False when it does not exist.
    bool close();
    bool exists() const { return window() != nullptr; }
    const std::string& missionSet() const { return _missionSet; }

    void fillLists();
    // Puts the dialog where the layout places it over the given screen (its own point, else the
    // dialog's one), inside the shell window.
    void placeFor(int screenId);
    void setExpanded(bool expanded);
    void toggleMinimised();

    bool expanded() const { return _expanded; }
    bool minimised() const { return _minimised; }
    int currentPage() const { return _currentPage; }
    SkinListBox& list(int i) { return _lists[size_t(i)]; }
    SkinPropertyTab& tab() { return _propertiesTab; }
    SkinButton* button(int id);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void init();
    void onButton(int id, int code);
    void onTabPage(int page);
    void resizeKeepingRight(const SkinBitmap& b);
    void moveInside(int right, int top, int width, int height);
    void paint();
    const SkinBitmap& currentBackground() const;

    ShellWnd* _owner = nullptr;
    std::string _missionSet, _layoutFile;
    bool _expanded = false, _minimised = false;
    int _currentPage = 0;
    SkinBitmap _backMin, _backStd, _backAdv;
    SkinPropertyTab _propertiesTab;
    std::array<ResourceListBox, kCategories> _lists;
    std::array<ProgressItem, kCategories> _itemLooks;
    std::array<std::vector<std::unique_ptr<ProgressItem>>, kCategories> _items;
    std::shared_ptr<plat::ui::Region> _expandedRegion;
    int _offset = 0;
    // The right edge a wider face gave up to stay inside the shell, and where it was put then.
    bool _pulled = false;
    int _anchorRight = 0;
    plat::ui::Point _pulledAt{};
    SkinButton _minimiseButton, _maximiseButton, _resourceButton, _quitButton, _deployButton, _supplyButton;
};
