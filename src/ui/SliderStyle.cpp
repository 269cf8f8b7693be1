/*
 * Reads a slider's rectangles, bounds and five pictures from one section, going through the keys
 * that are present and then settling the available bound against the high bound.
 */
#include "ui/SliderStyle.h"

#include "ui/SkinValues.h"

void SliderStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                       const std::string& section) {
    bool availableGiven = false;
    struct Pic {
        const char* key;
        SkinBitmap* bmp;
    } pics[] = {{"bmpBack", &bmpBack},
                {"bmpBackFill", &bmpBackFill},
                {"bmpSlider", &bmpSlider},
                {"bmpPressedSlider", &bmpPressedSlider},
                {"bmpSliderMask", &bmpSliderMask}};
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "Rect")) readIniRect(rect, file, section, key);
        else if (skin::keyIs(key, "ActiveRect")) readIniRect(activeRect, file, section, key);
        else if (skin::keyIs(key, "lowBound")) lowBound = skin::readInt(file, section, key, 0);
        else if (skin::keyIs(key, "highBound")) highBound = skin::readInt(file, section, key, 100);
        else if (skin::keyIs(key, "highAvailableBound")) {
            highAvailableBound = skin::readInt(file, section, key, 100);
            availableGiven = true;
        } else {
            for (const Pic& p : pics)
                if (skin::keyIs(key, p.key)) {
                    // Prefix and value are joined as they stand, with no separator added between
                    // them.
                    const std::string v = skin::readValue(file, section, key);
                    if (v.empty()) p.bmp->release();
                    else p.bmp->load(cache, prefix + v);
                }
        }
    }
    // This waits until after the loop because the keys may come in any order. With highBound 50,
    // an available bound of 80 becomes 50, and a missing one becomes 50 too instead of keeping an
    // older value.
    if (!availableGiven || highAvailableBound > highBound) highAvailableBound = highBound;
}
