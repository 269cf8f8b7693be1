#pragma once
// One instance of every MFD page, in slots numbered as the page numbers the displays show.
#include <array>
#include <memory>

#include "CockpitRender/CRMfdPage.h"

class CockpitPanelConfig;

class CRMfdPageSet {
public:
    static constexpr int kSlots = 20;
    enum Page {
        kNavigation = 0, kStores = 1, kRadar = 2, kTactical = 3, kStatus = 4, kElectroOptical = 5, kFlirPod = 6,
        kRadarWarning = 7, kMenu = 8, kAttitude = 9, kHarm = 10
    };

    void create();
    void loadAll(const CockpitPanelConfig& config);
    void unloadAll();
    void destroyAll();
    // Slot n for 0 to 13 when it holds a page; the navigation page otherwise.
    CRMfdPage* pageFor(int n) const;
    bool loaded() const { return _loaded; }
    CRMfdPage* slot(int n) const { return n >= 0 && n < kSlots ? _pages[size_t(n)].get() : nullptr; }

private:
    std::array<std::unique_ptr<CRMfdPage>, kSlots> _pages;
    bool _loaded = false;
};
