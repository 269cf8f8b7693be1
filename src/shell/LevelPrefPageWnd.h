#pragma once
// The part the level pages of the preferences share (gameplay, graphics): a level chosen by five
// radios, the last one custom, or each setting by hand on four tab pages. A tab page's change by
// hand checks the custom radio.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/PrefPageWnd.h"
#include "ui/SkinButton.h"

template <class TabPage>
class LevelPrefPageWnd : public PrefPageWnd {
public:
    static constexpr int kCustomLevel = 5;

    using PrefPageWnd::PrefPageWnd;

    void markCustom() override {
        if (_custom) return;
        _custom = true;
        levelField() = kCustomLevel;
        _radios[4].setCheck(1, true);
    }
    // The tab pages only; the page's own flag stays.
    void setPristine(bool) override {
        for (auto& t : _tabPages) t->setPristine(true);
    }
    void refresh() override {
        for (auto& t : _tabPages) t->refresh();
    }

    bool custom() const { return _custom; }
    TabPage& tabPage(int i) { return *_tabPages[size_t(i)]; }
    SkinButton& radio(int i) { return _radios[size_t(i)]; }

protected:
    // The working record's level field.
    virtual int32_t& levelField() = 0;

    bool _custom = false;
    std::array<SkinButton, 5> _radios;
    std::array<std::unique_ptr<TabPage>, 4> _tabPages;
};
