/*
 * Declares the panel that owns both the score rows and the list box showing them.
 */
#pragma once
// The all-out-war summary: every player's kills, losses and their ratio.
#include <memory>
#include <vector>

#include "shell/PilotRecordPanel.h"
#include "shell/PlayerListBox.h"

class SummaryWndAOW : public PilotRecordPanel {
public:
    static constexpr int kListId = 715;
    SummaryWndAOW() : PilotRecordPanel("SummaryWndAOW", 706) {}
    ~SummaryWndAOW() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    PlayerListBox& list() { return _list; }
    const std::vector<std::unique_ptr<PlayerScoreItem>>& items() const { return _items; }

private:
    // Loaded once from the layout file and copied into each new row.
    PlayerScoreItem _look;
    PlayerListBox _list;
    // Owns the rows _list points to; empty it only after the list is destroyed.
    std::vector<std::unique_ptr<PlayerScoreItem>> _items;
};
