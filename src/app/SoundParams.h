#pragma once
// The front end's two play-parameter records (button clicks, menu effects) and the menu music.
#include "SoundUnit/SoundUnit.h"

PlaybackParams& buttonPlayParams();
PlaybackParams& menuSfxPlayParams();
// The same two records by their own names: the button clicks of boxes and bitmap buttons, and
// the navigation bar's menu sounds.
extern PlaybackParams& BackgroundMusicParams;
extern PlaybackParams& MenuSfxParams;
// Both records at their volumes (the post-create sequence).
void setFrontEndVolumes(float background, float menuSfx);
// Switches the background theme (0..4; 5 resumes the last, 6 stops) with a fade out of the one
// playing: the new stream's handle, the playing one's when the theme already plays, the stop's
// result for 6 (or when no theme was chosen yet), -1 when the theme's file is missing.
int playMenuMusic(int theme, int fadeMs);
int lastMenuTheme();
// The playing theme's handle, -1 when none.
int menuMusicHandle();
