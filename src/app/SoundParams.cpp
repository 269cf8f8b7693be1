/*
 * Holds the front end's two shared play-parameter records and switches the looping menu music. The
 * records are file-level objects, reached through functions and through references, so a change
 * made by either way is seen by both. playMenuMusic keeps the current stream and the last chosen
 * theme between calls, which is how a theme can be resumed or left playing undisturbed.
 */
#include "app/SoundParams.h"

#include "app/CSimApp.h"
#include "platform/fs.h"
#include "platform/log.h"

namespace {
PlaybackParams makeParams() {
    PlaybackParams p;
    p.once = 1, p.loopStart = 0.0f, p.threeD = 0, p.minDistance = 50.0f, p.maxDistance = 500.0f, p.bufferMode = 1;
    return p;
}
PlaybackParams button = makeParams();
PlaybackParams menuSfx = makeParams();
// The theme files and the point each loops back to (seconds); 5 resumes the last, 6 only stops.
struct Theme {
    const char* file;
    float loopStart;
};
constexpr Theme kThemes[5] = {{"\\Wav\\Gen.wav", 19.759f}, {"\\Wav\\Germ.wav", 14.883f}, {"\\Wav\\GC.wav", 9.577f},
                              {"\\Wav\\Viet.wav", 10.545f}, {"\\Wav\\DS.wav", 7.921f}};
int currentStream = -1;
// The starting value 6 means that no theme was chosen yet; it lies outside the table, so a resume
// finds nothing to play.
int lastTheme = 6;
}  // namespace

PlaybackParams& BackgroundMusicParams = button;
PlaybackParams& MenuSfxParams = menuSfx;

PlaybackParams& buttonPlayParams() { return button; }
PlaybackParams& menuSfxPlayParams() { return menuSfx; }

void setFrontEndVolumes(float background, float sfx) {
    for (PlaybackParams* p : {&button, &menuSfx}) p->frequencyFactor = 1.0f, p->once = 1, p->threeD = 0, p->bufferMode = 1;
    button.volume = background;
    menuSfx.volume = sfx;
}

int playMenuMusic(int t, int fadeMs) {
    SoundUnit* unit = theSoundUnit;
    // A theme that is still playing is left alone, so asking for it again does not restart it from
    // the beginning.
    if ((t < 5 && t == lastTheme) || t == 5)
        if (unit && currentStream > 0 && unit->isPlaying(currentStream)) return currentStream;
    const int stopped = unit && currentStream > 0 ? int(unit->stop(currentStream, fadeMs)) : 0;
    currentStream = -1;
    if (t == 6) return stopped;
    // A resume (5) leaves lastTheme as it was. The choice is recorded before the file is looked
    // for, so it is remembered even when nothing can be played.
    if (t < 5) lastTheme = t;
    if (lastTheme > 4) return stopped;
    const Theme& theme = kThemes[lastTheme];
    const std::string file = appPaths().dataPath + theme.file;
    // The old stream has been stopped by now, so a missing file or sound unit leaves silence.
    if (!unit || !plat::fs::exists(file)) return -1;
    PlaybackParams p;
    // Played with once at 0, the stream repeats from loopStart: theme 0 goes back to 19.759 s,
    // which skips its opening.
    p.once = 0, p.loopStart = theme.loopStart, p.volume = appVolumes().background, p.frequencyFactor = 1.0f;
    p.threeD = 0, p.minDistance = 50.0f, p.maxDistance = 500.0f, p.bufferMode = 0;
    const int handle = unit->playFile(file, &p, nullptr);
    currentStream = handle > 0 ? handle : -1;
    // The 5 skips the leading "\Wav\" of the table entry, so theme 0 is logged as Gen.wav.
    if (currentStream > 0)
        plat::log::write(plat::log::Level::Info, "music: theme " + std::to_string(lastTheme) + " " +
                                                     std::string(theme.file + 5));
    return currentStream;
}

int lastMenuTheme() { return lastTheme; }
int menuMusicHandle() { return currentStream; }

