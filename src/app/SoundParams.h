#pragma once
// The front end's two play-parameter records (button clicks, menu effects), the menu music and
// the intro movies. Without the movie player the intro movies do nothing.
#include "SoundUnit/SoundUnit.h"

PlaybackParams& buttonPlayParams();
PlaybackParams& menuSfxPlayParams();
// Both records at their volumes (the post-create sequence).
void setFrontEndVolumes(float background, float menuSfx);
// Switches the background theme (0..4; 5 resumes the last, 6 stops) with a fade out of the one
// playing: the new stream's handle, the playing one's when the theme already plays, the stop's
// result for 6 (or when no theme was chosen yet), -1 when the theme's file is missing.
int playMenuMusic(int theme, int fadeMs);
int lastMenuTheme();
// The playing theme's handle, -1 when none.
int menuMusicHandle();
// Plays the intro movies in the caller's thread.
void playIntroMovies(void* window);
