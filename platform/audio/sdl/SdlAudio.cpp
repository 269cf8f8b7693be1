// The desktop backend: SDL2's audio callback pulls S16 stereo from the mixer.
#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/audio.h"
#include "platform/audio/backend.h"
#include "platform/log.h"

namespace plat::audio::backend {

namespace {
void callback(void* user, Uint8* stream, int len) {
    auto* d = static_cast<Device*>(user);
    d->mix(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4u);
}
SDL_AudioDeviceID gId = 0;
}  // namespace

namespace {
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}
// A machine without a sound card or sound server gets the null sink at once: probing the
// drivers there only fills the log with their complaints and leaves their threads behind.
bool anyOutput() {
    if (std::getenv("SDL_AUDIODRIVER")) return true;
    if (exists("/dev/snd")) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (std::getenv("PULSE_SERVER")) return true;
    return run && (exists(std::string(run) + "/pulse/native") || exists(std::string(run) + "/pipewire-0"));
}
}  // namespace

bool sdlOpen(Device* device, uint32_t* rate) {
    if (!anyOutput()) {
        plat::log::info("sound: no sound card or sound server; using the null sink");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        plat::log::info("sound: no audio subsystem (%s); using the null sink", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = callback;
    want.userdata = device;
    gId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (gId == 0) {
        plat::log::info("sound: no audio device (%s); using the null sink", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    *rate = uint32_t(have.freq);
    plat::log::info("sound: SDL device \"%s\", %d Hz", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?",
                    have.freq);
    SDL_PauseAudioDevice(gId, 0);
    return true;
}

void sdlClose(Device*) {
    if (gId) {
        SDL_CloseAudioDevice(gId);
        gId = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace plat::audio::backend
