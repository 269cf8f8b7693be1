/*
 * Reads an item's look from an ini section, copies or releases it, and draws the progress variety.
 * Loading walks the keys the section holds and hands each to loadKey; ProgressItem tries its own
 * keys only on those loadKey turns down, and an unknown key is passed over. What a section leaves
 * out stays as it was, so a second load adds to the first.
 */
#include "ui/SkinItem.h"

#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// True means the key was recognised, even when its picture could not be loaded, so
// ProgressItem::load does not go on to test it.
bool SkinItem::loadKey(BitmapCache* cache, const std::string& prefix, const std::string& file,
                       const std::string& section, const std::string& key) {
    struct Pic {
        const char* key;
        SkinBitmap* bmp;
    } pics[] = {{"bmpNormal", &bmpNormal},
                {"bmpSelected", &bmpSelected},
                {"bmpHighlighted", &bmpHighlighted},
                {"bmpDisabled", &bmpDisabled},
                {"bmpMask", &bmpMask}};
    for (const Pic& p : pics)
        if (skin::keyIs(key, p.key)) {
            const std::string v = skin::readValue(file, section, key);
            if (v.empty()) p.bmp->release();
            else p.bmp->load(cache, prefix + v);
            return true;
        }
    struct Col {
        const char* key;
        skin::Colour* c;
    } cols[] = {{"colorText", &colorText},
                {"colorHighlightedText", &colorHighlightedText},
                {"colorDisabledText", &colorDisabledText}};
    for (const Col& c : cols)
        if (skin::keyIs(key, c.key)) {
            readIniColor(*c.c, file, section, key);
            return true;
        }
    if (skin::keyIs(key, "marginL")) marginL = skin::readInt(file, section, key, 0);
    else if (skin::keyIs(key, "marginR")) marginR = skin::readInt(file, section, key, 0);
    else if (skin::keyIs(key, "marginT")) marginT = skin::readInt(file, section, key, 0);
    else return false;
    return true;
}

bool SkinItem::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                    const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) loadKey(cache, prefix, file, section, key);
    return true;
}

// Copies the tip pointer, not its characters, so the string must outlive both items.
void SkinItem::assign(const SkinItem& o) {
    text = o.text;
    tip = o.tip;
    font = o.font;
    colorText = o.colorText, colorHighlightedText = o.colorHighlightedText, colorDisabledText = o.colorDisabledText;
    marginL = o.marginL, marginR = o.marginR, marginT = o.marginT;
    bmpNormal.assign(o.bmpNormal);
    bmpHighlighted.assign(o.bmpHighlighted);
    bmpSelected.assign(o.bmpSelected);
    bmpDisabled.assign(o.bmpDisabled);
    bmpMask.assign(o.bmpMask);
}

// Only the pictures go; text, font, colours and margins stay.
void SkinItem::clear() {
    bmpNormal.release(), bmpHighlighted.release(), bmpSelected.release(), bmpDisabled.release(), bmpMask.release();
}

bool ProgressItem::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                        const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (loadKey(cache, prefix, file, section, key)) continue;
        if (skin::keyIs(key, "bmpPercentRed") || skin::keyIs(key, "bmpPercentGreen")) {
            SkinBitmap& b = skin::keyIs(key, "bmpPercentRed") ? bmpPercentRed : bmpPercentGreen;
            const std::string v = skin::readValue(file, section, key);
            if (v.empty()) b.release();
            else b.load(cache, prefix + v);
        } else if (skin::keyIs(key, "rectPercent")) readIniRect(rectPercent, file, section, key);
        else if (skin::keyIs(key, "rectCount")) readIniRect(rectCount, file, section, key);
        else if (skin::keyIs(key, "rectText")) readIniRect(rectText, file, section, key);
        else if (skin::keyIs(key, "rectSubtext")) readIniRect(rectSubtext, file, section, key);
    }
    return true;
}

// Hides the base assign rather than overriding it: called through a SkinItem, only the base look
// is copied.
void ProgressItem::assign(const ProgressItem& o) {
    SkinItem::assign(o);
    bmpPercentRed.assign(o.bmpPercentRed);
    bmpPercentGreen.assign(o.bmpPercentGreen);
    rectPercent = o.rectPercent, rectCount = o.rectCount, rectSubtext = o.rectSubtext, rectText = o.rectText;
}

void ProgressItem::clear() {
    SkinItem::clear();
    bmpPercentRed.release(), bmpPercentGreen.release();
}

int ProgressItem::draw(g2::DC& dc, int x, int y, const g2::FontPtr& f) const {
    // The mask keeps the background where it is white and blackens it where it is black; the OR
    // then adds the picture, which must be black wherever the mask is white.
    drawSlice(dc, bmpMask, x, y, bmpNormal.width(), bmpNormal.height(), g2::SRCAND);
    drawSlice(dc, bmpNormal, x, y, bmpNormal.width(), bmpNormal.height(), g2::SRCPAINT);
    const SkinBitmap& bar = percent >= kGreenFrom ? bmpPercentGreen : bmpPercentRed;
    // The width is truncated: 33 percent of 50 is 16.5 and gives 16.
    drawSlice(dc, bar, x + rectPercent.left, y + rectPercent.top, int(rectPercent.width() * percent * 0.01),
              rectPercent.height());
    dc.setBkMode(g2::TRANSPARENT);
    if (f) dc.selectFont(f);
    dc.setTextColour(colorText);
    // The item's rectangles count from its own corner, so each moves by (x, y) before drawing.
    const auto put = [&](const std::string& s, const ui::Rect& r) {
        ui::Rect t{r.left + x, r.top + y, r.right + x, r.bottom + y};
        dc.drawText(s, t, g2::DT_SINGLELINE | g2::DT_VCENTER);
    };
    if (!text.empty()) put(text, rectText);
    if (!subtext.empty()) put(subtext, rectSubtext);
    // Unlike the texts, the count is drawn even when it is 0.
    put(std::to_string(count), rectCount);
    // Taken from bmpNormal, so a caller can stack items by passing this on as the next y.
    return y + bmpNormal.height();
}
