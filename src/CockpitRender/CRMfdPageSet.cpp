/*
 * Owns the page objects and takes them through their life: create, load, unload, destroy. The page
 * number is the slot index, so lookups need no search. A number without a page falls back to
 * navigation, which gives a display something to show once create has run.
 */
#include "CockpitRender/CRMfdPageSet.h"

#include "CockpitRender/CRMfdEO.h"
#include "CockpitRender/CRMfdHarm.h"
#include "CockpitRender/CRMfdHorizon.h"
#include "CockpitRender/CRMfdMenu.h"
#include "CockpitRender/CRMfdNPLD.h"
#include "CockpitRender/CRMfdNavigation.h"
#include "CockpitRender/CRMfdRadar.h"
#include "CockpitRender/CRMfdRwr.h"
#include "CockpitRender/CRMfdStatus.h"
#include "CockpitRender/CRMfdStorage.h"
#include "CockpitRender/CRMfdTactical.h"

void CRMfdPageSet::create() {
    // Frees the earlier pages, so pointers handed out before this call no longer hold.
    destroyAll();
    _pages[kNavigation] = std::make_unique<CRMfdNavigation>();
    _pages[kStores] = std::make_unique<CRMfdStorage>();
    _pages[kRadar] = std::make_unique<CRMfdRadar>();
    _pages[kTactical] = std::make_unique<CRMfdTactical>();
    _pages[kStatus] = std::make_unique<CRMfdStatus>();
    _pages[kElectroOptical] = std::make_unique<CRMfdEO>();
    _pages[kFlirPod] = std::make_unique<CRMfdNPLD>();
    _pages[kRadarWarning] = std::make_unique<CRMfdRwr>();
    _pages[kMenu] = std::make_unique<CRMfdMenu>();
    _pages[kAttitude] = std::make_unique<CRMfdHorizon>();
    _pages[kHarm] = std::make_unique<CRMfdHarm>();
}

void CRMfdPageSet::loadAll(const CockpitPanelConfig& config) {
    // Load results are ignored: a page without its picture stays in use, and the loaded flag only
    // says that this pass has run.
    for (auto& p : _pages)
        if (p) p->load(config);
    _loaded = true;
}

void CRMfdPageSet::unloadAll() {
    for (auto& p : _pages)
        if (p) p->unload();
    _loaded = false;
}

void CRMfdPageSet::destroyAll() {
    for (auto& p : _pages) p.reset();
    _loaded = false;
}

CRMfdPage* CRMfdPageSet::pageFor(int n) const {
    // Slots 11 to 13 are empty after create and so give navigation; before create the result is
    // null.
    if (n >= 0 && n <= 13 && _pages[size_t(n)]) return _pages[size_t(n)].get();
    return _pages[kNavigation].get();
}
