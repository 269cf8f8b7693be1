#pragma once
// The front end's two play-parameter records (button clicks, menu effects), the menu music and
// the intro movies. Without the audio and movie players the music and the movies do nothing.
#include "SoundUnit/SoundUnit.h"

PlaybackParams& buttonPlayParams();
PlaybackParams& menuSfxPlayParams();
// Both records at their volumes (the post-create sequence).
void setFrontEndVolumes(float background, float menuSfx);
// Switches the background theme with a fade; the play handle, 0 when nothing plays.
int playMenuMusic(int theme, int fadeMs);
int lastMenuTheme();
// Plays the intro movies in the caller's thread.
void playIntroMovies(void* window);
