/*
 * Extends a skin item with the rectangles and texts of a key, a joystick and a voice entry, read
 * from a layout section or copied from another item.
 */
#include "shell/KeyItem.h"

#include "ui/SkinValues.h"

bool KeyItem::load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
                   const std::string& section) {
    SkinItem::load(cache, prefix, iniFile, section);
    for (const std::string& key : skin::readKeyList(iniFile, section)) {
        // Keys that match none of the three names are skipped here, and a rectangle whose key is
        // absent keeps its value.
        plat::ui::Rect* r = skin::keyIs(key, "rectKeyText")        ? &rectKeyText
                            : skin::keyIs(key, "rectJoystickText") ? &rectJoystickText
                            : skin::keyIs(key, "rectVoiceText")    ? &rectVoiceText
                                                                   : nullptr;
        if (r) readIniRect(*r, iniFile, section, key);
    }
    return true;
}

void KeyItem::assign(const KeyItem& o) {
    clear();
    SkinItem::assign(o);
    action = o.action;
    keyText = o.keyText, joystickText = o.joystickText, voiceText = o.voiceText;
    rectKeyText = o.rectKeyText, rectJoystickText = o.rectJoystickText, rectVoiceText = o.rectVoiceText;
}
