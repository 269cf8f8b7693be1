#pragma once
// The process profile picks the backend of every device module: the real desktop (SDL2 window,
// OpenGL), headless (no window; EGL surfaceless on Mesa's software rasteriser) or test
// (recording devices, no GL, virtual clock). Chosen once from VEXA_PROFILE, else from the
// presence of a display; tests set it before the first device opens.
namespace plat::profile {

enum class Profile { Desktop, Headless, Test };

Profile current();
void set(Profile p);
const char* name(Profile p);

}  // namespace plat::profile
