#pragma once
// A mission-choice screen with its list: rows in three looks (not flown, passed, failed), the
// information pane of the selected row, and Load or a double click to select it. In a session
// the host's choices are mirrored to the players and a client's list is disabled.
#include <memory>
#include <string>
#include <vector>

#include "gamedb/ScenarioManager.h"
#include "shell/MissionInfoWnd.h"
#include "shell/ScreenMissionBase.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenMissionList : public ScreenMissionBase {
public:
    static constexpr int kListId = 209, kPaneId = 211;

    explicit ScreenMissionList(ShellWnd& shell);
    ~ScreenMissionList() override;

    bool activate() override;
    bool onListSelect(int id, int code) override;
    bool loadSelected() override;
    virtual bool fillList();
    // The rows of the category, only the available ones (F-17-3: the count of the second
    // call); an error of the game database counts as none.
    static std::vector<MissionListRow> fetchRows(const std::string& category);

    SkinListBox& list() { return _list; }
    MissionInfoWnd& infoPane() { return _infoPane; }
    const std::vector<MissionListRow>& rows() const { return _rows; }
    const SkinItem& item(int i) const { return _items[size_t(i)]; }
    const SkinItem& itemLook() const { return _itemLook; }
    const SkinItem& itemPassedLook() const { return _itemPassedLook; }
    const SkinItem& itemFailedLook() const { return _itemFailedLook; }

protected:
    bool isClient() const;
    // Empties the list and frees the rows and items.
    void clearList();
    // Turns redrawing on and enables the list unless this machine is a session client.
    void finishList();
    const SkinItem& lookOf(const MissionListRow& row) const;
    void addItem(const SkinItem& look, const std::string& text);
    void showNoInfo();

    std::vector<MissionListRow> _rows;
    SkinListBox _list;
    SkinItem _itemLook, _itemFailedLook, _itemPassedLook;
    // Stable storage: the list keeps pointers into it.
    std::vector<SkinItem> _items;
    MissionInfoWnd _infoPane;
};
