/*
 * Fills a combo box's look from one section of a layout file, taking the section's keys in the
 * order the list gives them. Plain values go straight into the fields, while a part's key holds
 * the name of another section, from which a new part style is loaded with the same cache, prefix
 * and file. A key that matches no branch is skipped.
 */
#include "ui/ComboBoxStyle.h"

#include "ui/SkinValues.h"

void ComboBoxStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                         const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) {
        const std::string v = skin::readValue(file, section, key);
        if (skin::keyIs(key, "rect")) parseRectInto(rect, v, skin::kNarrowSeparators);
        else if (skin::keyIs(key, "rectItem")) parseRectInto(rectItem, v, skin::kNarrowSeparators);
        else if (skin::keyIs(key, "bmpBack") || skin::keyIs(key, "bmpBackDis")) {
            SkinBitmap& b = skin::keyIs(key, "bmpBack") ? bmpBack : bmpBackDis;
            // An empty value drops the picture, whereas a key missing from the section leaves the
            // present one.
            if (v.empty()) b.release();
            else b.load(cache, prefix + v);
        } else if (skin::keyIs(key, "ListBox")) {
            // The part styles never name a combo section, so a layout cannot make them recurse.
            auto s = std::make_unique<ListBoxStyle>();
            s->load(cache, prefix, file, v);
            // The finished style replaces the old one whole, so no setting of an earlier load
            // carries over.
            listStyle = std::move(s);
        } else if (skin::keyIs(key, "Button")) {
            auto s = std::make_unique<ButtonStyle>();
            s->load(cache, prefix, file, v);
            buttonStyle = std::move(s);
        } else if (skin::keyIs(key, "Edit")) {
            auto s = std::make_unique<EditStyle>();
            s->load(cache, prefix, file, v);
            editStyle = std::move(s);
        } else if (skin::keyIs(key, "ShadowText")) shadowText = skin::readInt(file, section, key, 0) != 0;
    }
}
