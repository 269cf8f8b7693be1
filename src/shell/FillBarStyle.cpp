/*
 * Fills a bar's look from one ini section, matching keys by name and passing over those it does
 * not know. A field whose key is absent keeps the value it had before.
 */
#include "shell/FillBarStyle.h"

#include "ui/SkinValues.h"

bool FillBarStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                        const std::string& section) {
    const std::vector<std::string> keys = skin::readKeyList(file, section);
    if (keys.empty()) return false;
    iniFile = file;
    for (const std::string& key : keys) {
        const std::string v = skin::readValue(file, section, key);
        if (skin::keyIs(key, "rect")) {
            rect = plat::ui::Rect{};
            if (!v.empty()) parseRectInto(rect, v, skin::kFullSeparators);
        } else if (skin::keyIs(key, "bmpBack")) {
            bmpBack.load(cache, prefix + v);
        } else if (skin::keyIs(key, "bmpBackFill")) {
            bmpBackFill.load(cache, prefix + v);
        } else if (skin::keyIs(key, "lowBound")) {
            lowBound = v.empty() ? 0 : skin::parseInt(v.c_str());
        } else if (skin::keyIs(key, "highBound")) {
            // A key without a value falls back to 100 here and to 0 for the lower bound. Reversed
            // bounds are accepted and put in order by FillBar::createWindow.
            highBound = v.empty() ? 100 : skin::parseInt(v.c_str());
        } else if (skin::keyIs(key, "tip")) {
            tipSection = v;
        }
    }
    return true;
}
