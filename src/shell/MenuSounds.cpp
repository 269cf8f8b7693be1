/*
 * Loads the numbered menu sounds, keeps their ids in number order and plays them by number, so
 * load has to come before playSound.
 */
#include "shell/MenuSounds.h"

#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"

void MenuSounds::load(const std::string& dataRoot) {
    release();
    for (int n = 1; n <= kCount; ++n)
        _ids[size_t(n - 1)] = shellServices().loadSound(dataRoot + "\\Wav\\Sfx\\" + std::to_string(n) + ".wav");
}

void MenuSounds::release() {
    for (int& id : _ids) {
        // An id of 0 marks an empty slot, so release can be called repeatedly.
        if (id) shellServices().unloadSound(id);
        id = 0;
    }
}

int MenuSounds::playSound(int n) {
    if (n < 1 || n > kCount) return 0;
    const int id = _ids[size_t(n - 1)];
    shellServices().playSound(id);
    const double seconds = shellServices().soundDuration(id);
    // 0.25 seconds gives 250; a negative length is returned as 0.
    const int ms = int(seconds * 1000.0);
    return ms > 0 ? ms : 0;
}

plat::gfx2d::FontPtr MenuSounds::getToolTipFont() { return ShellFontCache::get(8); }
