/*
 * Drives the labels drawn, the click areas and the page a click asks for from one table, so the
 * three stay in step. Loading copies three configuration switches, and the same availability test
 * then guards both drawing and clicking, so a label and its button go dead together. A click runs
 * from the static callback to onButton, which turns the button into a page number and posts an
 * event.
 */
#include "CockpitRender/CRMfdMenu.h"

#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"

namespace {

constexpr int kSelectPage = 96;

struct Entry {
    int button;
    const char* label;
    float a, b;
    bool right;
    int page;
};
// Button 11 gets a click area but has no label and page -1, so pressing it does nothing.
constexpr Entry kEntries[] = {
    {10, "FLIR", 5, 22, false, CRMfdPageSet::kFlirPod},
    {11, nullptr, 0, 0, false, -1},
    {12, "stores", 5, 62, false, CRMfdPageSet::kStores},
    {13, "rwr", 5, 82, false, CRMfdPageSet::kRadarWarning},
    {14, "radar", 5, 102, false, CRMfdPageSet::kRadar},
    {16, "NAV", 124, 42, true, CRMfdPageSet::kNavigation},
    {17, "damage", 124, 62, true, CRMfdPageSet::kStatus},
    {18, "tactical", 124, 82, true, CRMfdPageSet::kTactical},
    {19, "adi", 124, 102, true, CRMfdPageSet::kAttitude},
};

void clicked(int, intptr_t page, int32_t value) {
    if (page) reinterpret_cast<const CRMfdMenu*>(page)->onButton(value);
}

}  // namespace

void CRMfdMenu::buildButtons(const CockpitPanelConfig& c) {
    _panelRwr = c.panelRwr.active == 1;
    _flirOffered = c.menuFlirOn == 1;
    _adiOffered = c.lenHorizon.active == 0;
    for (const Entry& e : kEntries) addBezelButton(e.button, &clicked, reinterpret_cast<intptr_t>(this), e.button);
}

bool CRMfdMenu::offered(int button) const {
    switch (button) {
        // Pod availability is read live, while the other switches stay as they were at load.
        case 10: return _flirOffered && data().mfd().pod.available != 0;
        case 13: return !_panelRwr;
        case 19: return _adiOffered;
        default: return true;
    }
}

int CRMfdMenu::pageOfButton(int button) const {
    for (const Entry& e : kEntries)
        if (e.button == button) return offered(button) ? e.page : -1;
    return -1;
}

void CRMfdMenu::onButton(int32_t value) const {
    // For example 0x0002000E is button 14 on display 2 and asks for page 2; the unsigned cast
    // keeps the shift from dragging a sign bit in.
    const int page = pageOfButton(int(uint32_t(value) & 0xFFFFu));
    if (page >= 0) CRUtils::postCockpitEvent(kSelectPage, page, intptr_t(uint32_t(value) >> 16));
}

bool CRMfdMenu::drawSurface(plat::surf::Surface* target) {
    textLeft(target, 17, 3, "menu");
    for (const Entry& e : kEntries) {
        if (!e.label || !offered(e.button)) continue;
        if (e.right) textRight(target, e.a, e.b, e.label);
        else textLeft(target, e.a, e.b, e.label);
    }
    return true;
}
