#pragma once
// The medals the current pilot holds: a list of their names and, for the one chosen, its picture
// and its text.
#include <memory>
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class MedalsWnd : public PilotRecordPanel {
public:
    static constexpr int kListId = 1210;
    MedalsWnd();
    ~MedalsWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    int shownMedal() const { return _shown; }
    SkinListBox& list() { return *_list; }
    const std::vector<AwardEntry>& medals() const { return _medals; }
    // The picture shown for the chosen medal (the fallback when its own is missing).
    const std::string& picturePath() const { return _picturePath; }
    static const std::string& noMedalsText();

private:
    void fill();
    std::vector<AwardEntry> _medals;
    plat::ui::Rect _imageRect, _textRect;
    SkinItem _look;
    std::vector<std::unique_ptr<SkinItem>> _items;
    std::unique_ptr<SkinListBox> _list;
    int _shown = -2;
    std::string _picturePath;
};
