/*
 * Declares a panel whose content is a child list of timed events, with the panel owning the items
 * that the list only points to.
 */
#pragma once
// The timed log of the mission's events.
#include <memory>
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "shell/TwoColumnListBox.h"

class MisLogWnd : public PilotRecordPanel {
public:
    static constexpr int kListId = 702;
    static constexpr plat::gfx2d::Colour kKind1 = 0x0000FF, kOtherKind = 0x00FF00;
    MisLogWnd() : PilotRecordPanel("MisLogWnd", 709) {}
    ~MisLogWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    // Nothing to paint here: the list is a window of its own.
    void paint(plat::gfx2d::DC& dc) override { (void)dc; }
    // "%02d:%02d": hours, then the minutes after them.
    static std::string logTime(int seconds);
    TwoColumnListBox& list() { return _list; }
    const std::vector<std::unique_ptr<TwoColumnItem>>& items() const { return _items; }

private:
    TwoColumnItem _look;
    TwoColumnListBox _list;
    // Declared after _list and so destroyed before it, which is why the destructor calls destroy
    // first.
    std::vector<std::unique_ptr<TwoColumnItem>> _items;
};
