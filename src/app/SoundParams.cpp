#include "app/SoundParams.h"

namespace {
PlaybackParams makeParams() {
    PlaybackParams p;
    p.once = 1, p.loopStart = 0.0f, p.threeD = 0, p.minDistance = 50.0f, p.maxDistance = 500.0f, p.bufferMode = 1;
    return p;
}
PlaybackParams button = makeParams();
PlaybackParams menuSfx = makeParams();
int theme = -1;
}  // namespace

PlaybackParams& buttonPlayParams() { return button; }
PlaybackParams& menuSfxPlayParams() { return menuSfx; }

void setFrontEndVolumes(float background, float sfx) {
    for (PlaybackParams* p : {&button, &menuSfx}) p->frequencyFactor = 1.0f, p->once = 1, p->threeD = 0, p->bufferMode = 1;
    button.volume = background;
    menuSfx.volume = sfx;
}

int playMenuMusic(int t, int) {
    theme = t;
    return 0;
}

int lastMenuTheme() { return theme; }

void playIntroMovies(void*) {}
