#pragma once
// The scrollable table of the current pilot's weapon statistics: a basic view by weapon group
// and an advanced view by weapon, each rendered once per load over its prepared picture.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "debrief/CareerRecords.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinExports.h"
#include "ui/SkinScrollUser.h"

struct WeaponGroupTotals {
    std::string name;
    int fired = 0, kills = 0, hits = 0, hitPercentage = -1;
};

class WeaponTableWnd : public AppWindow {
public:
    static constexpr int kId = 1230, kBasicRows = 5, kAdvancedRows = 36;
    // One drawn row: its four texts.
    using Row = std::array<std::string, 4>;

    WeaponTableWnd();
    ~WeaponTableWnd() override;
    virtual bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, const std::string& iniFile);
    virtual bool destroy();
    virtual void setView(bool basic);
    virtual void reload();

    // The basic row of a group name, the advanced row of a weapon name; -1 when none.
    static int basicRow(const std::string& group);
    static int advancedRow(const std::string& weapon);
    // The group totals of the records, by basic row.
    static std::array<WeaponGroupTotals, kBasicRows> groupTotals(const std::vector<WeaponStatEntry>& records);
    static Row groupRow(const WeaponGroupTotals& g);
    static Row weaponRow(const WeaponStatEntry& w);
    static const std::string& noKillsText();
    static const std::string& noHitsText();

    bool basicView() const { return _basic; }
    // The rows the last render drew, by row number (empty rows have empty texts).
    const std::vector<Row>& basicRows() const { return _basicRows; }
    const std::vector<Row>& advancedRows() const { return _advancedRows; }
    const plat::gfx2d::BitmapPtr& rendered(bool basic) const { return basic ? _basicPicture : _advancedPicture; }
    CScroll& scroll() { return _scroll; }
    int scrollPos();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void load();
    void render(bool basic);
    void paint();
    plat::ui::Rect cell(int row, int column, bool basic) const;

    plat::ui::Rect _rect;
    bool _basic = true;
    int _x[4] = {}, _heightBasic = 0, _heightAdvanced = 0;
    SkinBitmap _bmpBasic, _bmpAdvanced;
    plat::gfx2d::BitmapPtr _basicPicture, _advancedPicture;
    std::vector<WeaponStatEntry> _records;
    std::array<WeaponGroupTotals, kBasicRows> _groups;
    std::vector<Row> _basicRows, _advancedRows;
    CScroll _scroll;
    std::unique_ptr<SkinScrollUser> _scrollUser;
};
