/*
 * Adds an aircraft text and its rectangle to the skin item; load reads only the rectangle, so the
 * text must be set separately, and assign copies both after the base part.
 */
#include "shell/PlayerItem.h"

#include "ui/SkinValues.h"

bool PlayerItem::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                      const std::string& section) {
    SkinItem::load(cache, prefix, file, section);
    for (const std::string& key : skin::readKeyList(file, section))
        if (skin::keyIs(key, "rectJetText")) readIniRect(rectJetText, file, section, key);
    return true;
}

void PlayerItem::assign(const PlayerItem& o) {
    SkinItem::assign(o);
    aircraftText = o.aircraftText;
    rectJetText = o.rectJetText;
}
