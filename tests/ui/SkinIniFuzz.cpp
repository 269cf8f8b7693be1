// Fuzz target: bytes as a layout file read through every style loader (the combo and edit ones
// with their part styles) and the three readers.
// No count may pass its limit and every slice must lie inside its bitmap.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "ui/ButtonStyle.h"
#include "ui/ComboBoxStyle.h"
#include "ui/EditStyle.h"
#include "ui/ListBoxStyle.h"
#include "ui/PropertyTabStyle.h"
#include "ui/SkinItem.h"
#include "ui/SkinScrollUser.h"
#include "ui/SkinStatic.h"
#include "ui/SliderStyle.h"

namespace {

// An empty picture must report no size at all. A loaded one may have an empty slice, as right may
// equal left, but no edge may leave the bitmap: on the 8 x 8 picture a right edge of 9 aborts.
void check(const SkinBitmap& b) {
    if (!b) {
        if (b.width() != 0 || b.height() != 0) std::abort();
        return;
    }
    const plat::ui::Rect r = b.getRect();
    if (r.left < 0 || r.top < 0 || r.right < r.left || r.bottom < r.top || r.right > b.bitmap()->width() ||
        r.bottom > b.bitmap()->height())
        std::abort();
}

void checkButton(const ButtonStyle& s) {
    for (const SkinBitmap& b : s.looks) check(b);
    if (s.animPushTotal > ButtonStyle::kMaxFrames || s.animDisTotal > ButtonStyle::kMaxFrames) std::abort();
    // The totals are what drawing code would count by, so they must agree with the frames held.
    // The cast also catches a total below zero, which turns into a huge number and matches no
    // vector.
    if (s.pushFrames.size() != size_t(s.animPushTotal) || s.disFrames.size() != size_t(s.animDisTotal)) std::abort();
    for (const SkinBitmap& b : s.pushFrames) check(b);
    for (const SkinBitmap& b : s.disFrames) check(b);
}

void checkBar(const ScrollBarStyle& s) {
    for (const SkinBitmap* b : {&s.bmpBack, &s.bmpHiliBack, &s.bmpSliderLeft, &s.bmpSliderCenter, &s.bmpSliderRight,
                                &s.bmpSliderLeftMask, &s.bmpSliderCenterMask, &s.bmpSliderRightMask})
        check(*b);
    // Either arrow button may be absent from a layout, so a null pointer is a valid result here.
    if (s.leftTopButton) checkButton(*s.leftTopButton);
    if (s.rightBottomButton) checkButton(*s.rightBottomButton);
}

void checkEdit(const EditStyle& s) {
    check(s.bmpBack), check(s.bmpEditBack), check(s.bmpEditHighlightBack);
    if (s.scrollBar) checkBar(*s.scrollBar);
}

// Names arrive one after another, each ended by a zero, with an empty name as the end: Foo, Bar
// gives A, B, Foo, Bar, stepping from 0 to 4 to 8. A and B are there in any case, so the loaders
// run even when the input has no section. The limit of 16 keeps one input from taking too long.
std::vector<std::string> sections(const std::string& file) {
    char buf[1024] = {};
    const uint32_t n = plat::ini::getSectionNames(buf, sizeof buf, file.c_str());
    std::vector<std::string> out{"A", "B"};
    for (size_t i = 0; i < n && i < sizeof buf - 1 && buf[i] && out.size() < 16;) {
        const std::string s(buf + i);
        out.push_back(s);
        i += s.size() + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser of a static runs on the first input alone, so the picture is written once
    // and serves the whole run.
    static bool ready = [] {
        // A small picture the layouts may name: "a.bmp" 8 x 8, 8-bit.
        std::string bmp(54 + 256 * 4 + 64, '\0');
        // Writes the number lowest byte first, as the bitmap format wants it.
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = char(v >> (8 * i));
        };
        bmp[0] = 'B', bmp[1] = 'M';
        // Pixels start after the 54 header bytes and the 256 palette entries of 4 bytes, at 1078.
        // A row of 8 one-byte pixels is already a multiple of four and needs no padding, so 64
        // bytes hold them all.
        put32(2, uint32_t(bmp.size())), put32(10, 54 + 1024), put32(14, 40), put32(18, 8), put32(22, 8);
        bmp[26] = 1, bmp[28] = 8;
        for (size_t i = 0; i < 64; ++i) bmp[54 + 1024 + i] = char(i % 2 ? 0 : 255);
        plat::fs::makeDirs("fz/DAT");
        // The section loaders look in the working folder and the scroll painter looks under fz, so
        // both get a copy.
        return plat::fs::writeFileAtomic("a.bmp", bmp) && plat::fs::writeFileAtomic("fz/a.bmp", bmp);
    }();
    (void)ready;
    const std::string file = "fuzz_skin.ini";
    // A failed write says nothing about the loaders, so the input is skipped and not reported.
    if (!plat::fs::writeFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    // The same bytes as the menu layout of a data folder, for the scroll-bar painter.
    if (!plat::fs::writeFileAtomic("fz/DAT/Menu.ini", std::string(reinterpret_cast<const char*>(data), size))) return 0;
    // The cached reader keeps a file it has read: every input is read afresh.
    CachedProfile::instance().clear();
    // Made anew for each input, so pictures held for one input do not answer for the next.
    BitmapCache cache;
    {
        SkinScrollUser painter("fz", &cache);
        // Walks the pictures by number, so a picture added before PicCount is checked without a
        // change here.
        for (int i = 0; i < SkinScrollUser::PicCount; ++i) check(painter.picture(SkinScrollUser::Pic(i)));
    }
    for (const std::string& sec : sections(file)) {
        ButtonStyle button;
        button.load(&cache, "", file, sec);
        checkButton(button);
        SliderStyle slider;
        slider.load(&cache, "", file, sec);
        // The part of the range that can be reached may not end beyond the range itself.
        if (slider.highAvailableBound > slider.highBound) std::abort();
        for (const SkinBitmap* b : {&slider.bmpBack, &slider.bmpBackFill, &slider.bmpSlider, &slider.bmpPressedSlider,
                                    &slider.bmpSliderMask})
            check(*b);
        ListBoxStyle list;
        list.load(&cache, "", file, sec);
        check(list.bmpBack), check(list.bmpBackDis);
        if (list.scrollBar) checkBar(*list.scrollBar);
        ComboBoxStyle combo;
        combo.load(&cache, "", file, sec);
        check(combo.bmpBack), check(combo.bmpBackDis);
        // The list style is tested before its bar, since a combo may come without either.
        if (combo.listStyle && combo.listStyle->scrollBar) checkBar(*combo.listStyle->scrollBar);
        if (combo.buttonStyle) checkButton(*combo.buttonStyle);
        if (combo.editStyle) checkEdit(*combo.editStyle);
        EditStyle edit;
        edit.load(&cache, "", file, sec);
        checkEdit(edit);
        PropertyTabStyle tabs;
        tabs.load(&cache, "", file, sec);
        // The sign is tested before the casts, and the three vectors must have one entry per tab
        // because they are used with the same index.
        if (tabs.total < 0 || tabs.total > PropertyTabStyle::kMaxTabs || tabs.images.size() != size_t(tabs.total) ||
            tabs.masks.size() != size_t(tabs.total) || tabs.tipTexts.size() != size_t(tabs.total))
            std::abort();
        for (const SkinBitmap& b : tabs.images) check(b);
        for (const SkinBitmap& b : tabs.masks) check(b);
        ProgressItem item;
        item.load(&cache, "", file, sec);
        for (const SkinBitmap* b : {&item.bmpNormal, &item.bmpHighlighted, &item.bmpSelected, &item.bmpDisabled,
                                    &item.bmpMask, &item.bmpPercentRed, &item.bmpPercentGreen})
            check(*b);
        StaticStyle pic;
        pic.load(&cache, "", file, sec);
        check(pic.bmpBack);
        ToolTipWnd tip;
        // The tooltip and the three readers after it have no result to compare; they must just get
        // through the input without a crash.
        tip.loadStyle(file, sec);
        plat::ui::Rect r;
        plat::ui::Point p;
        skin::Colour c;
        readIniRect(r, file, sec, "rect");
        readIniPoint(p, file, sec, "point");
        readIniColor(c, file, sec, "color");
    }
    return 0;
}
