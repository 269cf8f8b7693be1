#pragma once
// Backends of the sound device and the worker accounting of the null sink.
#include <cstdint>

namespace plat::audio {
class Device;
// The creating thread counts a worker before starting it; the worker marks itself once it runs.
void beginWorker();
void enterWorker();
namespace backend {
// Opens the SDL2 output and mixes the device into it; false when SDL has no audio device.
bool sdlOpen(Device* device, uint32_t* rate);
void sdlClose(Device* device);
}  // namespace backend
}  // namespace plat::audio
