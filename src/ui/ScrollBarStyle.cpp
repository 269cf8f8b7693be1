/*
 * Reads a scroll bar's look from one section of a skin file, with the keys present there
 * overwriting their members. Absent keys change nothing, so in a fresh object a length or margin
 * of -1 means not given, while a key with an empty value sets 0. A key that matches no setting is
 * tried against the table of pictures and otherwise ignored.
 */
#include "ui/ScrollBarStyle.h"

#include "ui/SkinValues.h"

void ScrollBarStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                          const std::string& section) {
    // The table points at this object's own members and lives only for this call.
    struct Pic {
        const char* key;
        SkinBitmap* bmp;
    } pics[] = {{"bmpBack", &bmpBack},
                {"bmpHiliBack", &bmpHiliBack},
                {"bmpSliderLeft", &bmpSliderLeft},
                {"bmpSliderCenter", &bmpSliderCenter},
                {"bmpSliderRight", &bmpSliderRight},
                {"bmpSliderLeftMask", &bmpSliderLeftMask},
                {"bmpSliderCenterMask", &bmpSliderCenterMask},
                {"bmpSliderRightMask", &bmpSliderRightMask}};
    for (const std::string& key : skin::readKeyList(file, section)) {
        const std::string v = skin::readValue(file, section, key);
        if (skin::keyIs(key, "point")) {
            // A coordinate is set only if its token is there: "12,40" sets both, "12" sets x and
            // keeps y.
            const auto t = skin::splitTokens(v, skin::kNarrowSeparators);
            if (t.size() >= 1) point.x = skin::parseInt(t[0].c_str());
            if (t.size() >= 2) point.y = skin::parseInt(t[1].c_str());
        } else if (skin::keyIs(key, "length")) length = v.empty() ? 0 : skin::parseInt(v.c_str());
        else if (skin::keyIs(key, "style")) {
            if (skin::keyIs(v, "left")) placement = Left;
            else if (skin::keyIs(v, "right")) placement = Right;
            else if (skin::keyIs(v, "top")) placement = Top;
            else if (skin::keyIs(v, "bottom")) placement = Bottom;
        } else if (skin::keyIs(key, "owntype")) {
            if (skin::keyIs(v, "child")) popup = false;
            else if (skin::keyIs(v, "popup")) popup = true;
        } else if (skin::keyIs(key, "marginLT")) marginLT = v.empty() ? 0 : skin::parseInt(v.c_str());
        else if (skin::keyIs(key, "marginRB")) marginRB = v.empty() ? 0 : skin::parseInt(v.c_str());
        else if (skin::keyIs(key, "LeftTopButton") || skin::keyIs(key, "RightBottomButton")) {
            // A section naming itself would only load its own keys as a button: harmless.
            auto b = std::make_unique<ButtonStyle>();
            // The value names another section of the same file. The new style is loaded in full
            // before it replaces the one held, which is then freed.
            b->load(cache, prefix, file, v);
            (skin::keyIs(key, "LeftTopButton") ? leftTopButton : rightBottomButton) = std::move(b);
        } else {
            for (const Pic& p : pics)
                if (skin::keyIs(key, p.key)) {
                    if (v.empty()) p.bmp->release();
                    else p.bmp->load(cache, prefix + v);
                }
        }
    }
}
