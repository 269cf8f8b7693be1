/*
 * Beeps with the sound id as beep type; reports no length.
 */
#include "ui/SkinFeedback.h"

#include "platform/video/ui.h"

int DefaultSkinFeedback::playSound(int soundId) {
    plat::ui::messageBeep(soundId);
    return 0;
}
