#pragma once
// One row of the keyboard page: the action's name and, in three boxes of its own, the key bound
// to it, its joystick button and its voice commands.
#include <string>

#include "platform/video/ui.h"
#include "ui/SkinItem.h"

class KeyItem : public SkinItem {
public:
    // The item keys, then "rectKeyText", "rectJoystickText" and "rectVoiceText" (any case).
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    // The look and the texts; the bitmaps held before are released first.
    void assign(const KeyItem& other);

    int action = 0;
    std::string keyText;
    plat::ui::Rect rectKeyText;
    std::string joystickText;
    plat::ui::Rect rectJoystickText;
    std::string voiceText;
    plat::ui::Rect rectVoiceText;
};
