/*
 * Draws the loaded stores in three layers and posts cockpit events for the buttons beside them.
 * drawBackground copies the page picture, drawSurface writes counts, names and totals, and drawDC
 * adds the planform, the bays and the frame round the selected category. The last two read the
 * display data at each draw and keep no copy, so a press shows here once its event has changed
 * that data.
 */
#include "CockpitRender/CRMfdStorage.h"

#include <cstdio>

#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"

namespace {

constexpr int kSelectEntry = 81, kQuantity = 79, kInterval = 80;

// By category: its button and where its count and name stand (the rows below the first are
// placed by whole-pixel steps from the first, see below).
struct Slot {
    int category, button;
    float a, b, nameA, nameB;
    bool right;
};
// The order matters: drawSurface takes entries 0 to 2 as a row along the top and 3 to 5 and 6 to 8
// as columns, each group placed from its first entry.
constexpr Slot kSlots[CRMfdStorage::kCategories] = {
    {3, 0, 24, 3, 17, 12, false},     {4, 2, 64, 3, 57, 12, false},     {5, 4, 104, 3, 97, 12, false},
    {2, 10, 4, 22, 4, 32, false},     {1, 11, 4, 42, 4, 52, false},     {0, 12, 4, 62, 4, 72, false},
    {6, 15, 128, 22, 128, 32, true},  {7, 16, 128, 42, 128, 52, true},  {8, 17, 128, 62, 128, 72, true},
};
constexpr float kBays[3][2] = {{44, 48}, {76, 48}, {60, 42}};

// The entry is looked up at the press and not when the buttons are built, so it fits the stores
// loaded at that moment; a category without an entry posts nothing.
void category(int, intptr_t c, int32_t) {
    const int e = CRMfdStorage::entryOfCategory(CRMfdItem::data(), int(c));
    if (e >= 0) CRUtils::postCockpitEvent(kSelectEntry, e, 0);
}
void quantity(int, intptr_t up, int32_t) { CRUtils::postCockpitEvent(kQuantity, up, 0); }
void interval(int, intptr_t up, int32_t) { CRUtils::postCockpitEvent(kInterval, up, 0); }

}  // namespace

int CRMfdStorage::entryOfCategory(const CockpitDisplayData& d, int c) {
    const auto& s = d.mfd().stores;
    // The category's own index is tried first: with category 2 at both entries 0 and 2, entry 2 is
    // chosen, where the search below would give 0.
    if (c >= 0 && c < MfdFeed::kStoresEntries && s[size_t(c)].category == c) return c;
    for (int i = 0; i < MfdFeed::kStoresEntries; ++i)
        if (s[size_t(i)].category == c) return i;
    return -1;
}

int CRMfdStorage::mediumRangeMissiles(const CockpitDisplayData& d) {
    int n = 0;
    for (const auto& e : d.mfd().stores) n += (e.subtype == 600 || e.subtype == 610) ? e.count : 0;
    return n;
}

int CRMfdStorage::shortRangeMissiles(const CockpitDisplayData& d) {
    int n = 0;
    for (const auto& e : d.mfd().stores) n += (e.subtype == 570 || e.subtype == 580) ? e.count : 0;
    return n;
}

void CRMfdStorage::buildButtons(const CockpitPanelConfig&) {
    for (const Slot& s : kSlots) addBezelButton(s.button, &category, s.category, 0);
    addBezelButton(13, &quantity, 1, 0);
    addBezelButton(14, &quantity, 0, 0);
    addBezelButton(18, &interval, 1, 0);
    addBezelButton(19, &interval, 0, 0);
}

bool CRMfdStorage::drawBackground(plat::surf::Surface* target, bool, int) {
    // The picture is stretched over the whole page, so noFill makes no difference here; without a
    // picture nothing is drawn and the result is false.
    if (!_picture || !target) return false;
    const plat::ui::Rect src{0, 0, _pictureWidth, _pictureHeight}, dst{_x, _y, _x + _width, _y + _height};
    return target->blt(&dst, _picture.get(), &src, plat::surf::DDBLT_WAIT) == plat::surf::DD_OK;
}

bool CRMfdStorage::drawSurface(plat::surf::Surface* target) {
    CRText* f = font();
    if (!f) return true;
    const CockpitDisplayData& d = data();
    const MfdFeed& m = d.mfd();
    char text[48];
    textLeft(target, 17, 126, "MENU");
    // Rows step by whole pixels from the first of their column, so the rounding adds up.
    const int rowStep = int(20 * _scaleY), columnStep = int(40 * _scaleX);
    for (int i = 0; i < kCategories; ++i) {
        const Slot& s = kSlots[i];
        const int e = entryOfCategory(d, s.category);
        if (e < 0) continue;
        const Slot& first = kSlots[i < 3 ? 0 : i < 6 ? 3 : 6];
        // With a _scaleY of 1.28 a row step is int(25.6) = 25 pixels, so the third row of a column
        // stands 50 pixels below the first, not 51.
        const int steps = i % 3;
        int x = px(first.a), y = py(first.b), nx = px(first.nameA), ny = py(first.nameB);
        if (i < 3) x += steps * columnStep, nx += steps * columnStep;
        else y += steps * rowStep, ny += steps * rowStep;
        std::snprintf(text, sizeof text, "%d", m.stores[size_t(e)].count);
        if (s.right) f->drawRight(target, x, y, text, 48), f->drawRight(target, nx, ny, m.stores[size_t(e)].name, 21);
        else f->drawLeft(target, x, y, text, 48), f->drawLeft(target, nx, ny, m.stores[size_t(e)].name, 21);
    }
    std::snprintf(text, sizeof text, "%dQnt", m.releaseQuantity);
    textLeft(target, 1, 92, text);
    std::snprintf(text, sizeof text, "int%d", m.releaseInterval);
    textRight(target, 130, 92, text);
    std::snprintf(text, sizeof text, "gun %03d", m.gunRounds);
    textRight(target, 80, 80, text);
    std::snprintf(text, sizeof text, "Fuel : %5dLB", int(d.engine1().fuel));
    textLeft(target, 55, 121, text);
    // Only state 1 gets the label; drawDC fills those same bays, outlines state 0 and leaves out
    // other states.
    for (int b = 0; b < 3; ++b)
        if (m.bays[size_t(b)] == 1) textLeft(target, kBays[b][0], kBays[b][1] + 20, "BAY");
    std::snprintf(text, sizeof text, "%d X MRM", mediumRangeMissiles(d));
    textLeft(target, 49, 93, text);
    std::snprintf(text, sizeof text, "%d X SRM", shortRangeMissiles(d));
    textLeft(target, 49, 103, text);
    return true;
}

bool CRMfdStorage::drawDC(plat::gfx2d::DC* dc) {
    if (!dc) return false;
    const MfdFeed& m = data().mfd();
    dc->setBkMode(1);
    dc->setTextColour(0x00FF00);
    dc->selectBrush(nullptr);
    dc->selectPen(&_planformPen);
    const plat::ui::Point left[4] = {{px(53), py(74)}, {px(24), py(74)}, {px(24), py(59)}, {px(57), py(37)}};
    const plat::ui::Point right[4] = {{px(70), py(37)}, {px(104), py(60)}, {px(104), py(74)}, {px(75), py(74)}};
    dc->polyline(left, 4);
    dc->polyline(right, 4);
    for (int b = 0; b < 3; ++b) {
        const plat::ui::Rect r{px(kBays[b][0]), py(kBays[b][1]), px(kBays[b][0] + 10), py(kBays[b][1] + 18)};
        if (m.bays[size_t(b)] == 0) {
            dc->selectBrush(nullptr);
            dc->rectangle(r);
        } else if (m.bays[size_t(b)] == 1) {
            dc->selectBrush(&_bayBrush);
            dc->rectangle(r);
        }
    }
    dc->selectPen(&greenPen());
    dc->selectBrush(nullptr);
    const int sel = m.selectedStore;
    // A selection outside the entries becomes category -1, which ends the drawing below without a
    // frame.
    const int c = sel >= 0 && sel < MfdFeed::kStoresEntries ? m.stores[size_t(sel)].category : -1;
    if (c < 0 || c > 9) return true;
    if (c == 9) {
        dc->rectangle(plat::ui::Rect{px(48), py(72), px(48) + 36, py(72) + 10});
        return true;
    }
    // The frame starts two design units up and left of the count in kSlots: category 4 gives 40 *
    // 4 - 98 = 62 and 1 against the count at 64 and 3. In the right column the counts end at 128,
    // so the frame starts at 113 and its 15 units run up to there.
    const float a = c <= 2 ? 2.0f : c <= 5 ? 40.0f * c - 98 : 113.0f;
    const float b = c <= 2 ? 60.0f - 20 * c : c <= 5 ? 1.0f : 20.0f * c - 100;
    dc->rectangle(plat::ui::Rect{px(a), py(b), px(a) + int(15 * _scaleX), py(b) + int(8 * _scaleY)});
    return true;
}
