/*
 * Loads a list box's look from one section of a layout file and notes where its tip texts are
 * found. Values are applied key by key, so a repeated key ends with its last value, and the scroll
 * bar comes from the section its key names.
 */
#include "ui/ListBoxStyle.h"

#include "ui/SkinValues.h"

void ListBoxStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                        const std::string& section) {
    // Only the stored copy is cut to 259 characters; the reads below use the full path.
    iniFile = file.substr(0, 259);
    for (const std::string& key : skin::readKeyList(file, section)) {
        const std::string v = skin::readValue(file, section, key);
        if (skin::keyIs(key, "rect")) readIniRect(rect, file, section, key);
        else if (skin::keyIs(key, "rectItems")) readIniRect(rectItems, file, section, key);
        else if (skin::keyIs(key, "style")) {
            // An empty value keeps the present mode, while a value other than "drop" turns it off.
            if (!v.empty()) dropDown = skin::keyIs(v, "drop");
        } else if (skin::keyIs(key, "bmpBack") || skin::keyIs(key, "bmpBackDis")) {
            SkinBitmap& b = skin::keyIs(key, "bmpBack") ? bmpBack : bmpBackDis;
            if (v.empty()) b.release();
            else b.load(cache, prefix + v);
        } else if (skin::keyIs(key, "wavDown")) wavDown = v.empty() ? -1 : skin::parseInt(v.c_str());
        else if (skin::keyIs(key, "wavHili")) wavHili = v.empty() ? -1 : skin::parseInt(v.c_str());
        else if (skin::keyIs(key, "ShadowText")) shadowText = !v.empty() && skin::parseInt(v.c_str()) != 0;
        else if (skin::keyIs(key, "ScrollBar")) {
            auto s = std::make_unique<ScrollBarStyle>();
            s->load(cache, prefix, file, v);
            scrollBar = std::move(s);
        }
    }
    // Read outside the loop, so it is assigned on every load, even if the section has no such key.
    tipSection = skin::readValue(file, section, "tip", 260);
}
