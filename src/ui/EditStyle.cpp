/*
 * Reads an edit field's look from one section of a layout file and can drop its pictures again.
 * Rectangles, the text colour and the scroll bar have branches of their own; pictures and switches
 * are matched against two small tables that point at the fields. A new picture or switch therefore
 * needs just a table row.
 */
#include "ui/EditStyle.h"

bool EditStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                     const std::string& section) {
    struct Pic {
        const char* key;
        SkinBitmap* bmp;
    } pics[] = {{"bmpBack", &bmpBack}, {"bmpEditBack", &bmpEditBack}, {"bmpEditHighlightBack", &bmpEditHighlightBack}};
    struct Flag {
        const char* key;
        bool* value;
    } flags[] = {{"Multiline", &multiline}, {"ReadOnly", &readOnly}, {"ShadowText", &shadowText},
                 {"ScrollBack", &scrollBack}};
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "rect")) readIniRect(rect, file, section, key);
        else if (skin::keyIs(key, "rectEdit")) readIniRect(rectEdit, file, section, key);
        else if (skin::keyIs(key, "colorText")) readIniColor(colorText, file, section, key);
        else if (skin::keyIs(key, "ScrollBar")) {
            auto s = std::make_unique<ScrollBarStyle>();
            s->load(cache, prefix, file, skin::readValue(file, section, key));
            // The old style is replaced whole, after the new one has been loaded from the section
            // the value names.
            scrollBar = std::move(s);
        } else {
            for (const Pic& p : pics)
                if (skin::keyIs(key, p.key)) {
                    const std::string v = skin::readValue(file, section, key);
                    // An empty value removes the picture instead of loading the bare prefix.
                    if (v.empty()) p.bmp->release();
                    else p.bmp->load(cache, prefix + v);
                }
            for (const Flag& f : flags)
                if (skin::keyIs(key, f.key)) *f.value = skin::readInt(file, section, key, 0) != 0;
        }
    }
    return true;
}

// Rectangles, colour and switches keep their values, so a later load starts from them.
void EditStyle::clear() {
    bmpBack.release();
    bmpEditBack.release();
    bmpEditHighlightBack.release();
    scrollBar.reset();
}
