#include "app/SoundParams.h"

namespace {
SoundPlayParams makeParams() {
    SoundPlayParams p;
    p.flags = 1, p.second = 0, p.sixth = 0, p.nearDistance = 50.0f, p.farDistance = 500.0f, p.last = 1;
    return p;
}
SoundPlayParams button = makeParams();
SoundPlayParams menuSfx = makeParams();
int theme = -1;
}  // namespace

SoundPlayParams& buttonPlayParams() { return button; }
SoundPlayParams& menuSfxPlayParams() { return menuSfx; }

void setFrontEndVolumes(float background, float sfx) {
    for (SoundPlayParams* p : {&button, &menuSfx}) p->rate = 1.0f, p->flags = 1, p->sixth = 0, p->last = 1;
    button.volume = background;
    menuSfx.volume = sfx;
}

int playMenuMusic(int t, int) {
    theme = t;
    return -1;
}

int lastMenuTheme() { return theme; }

void playIntroMovies(void*) {}
