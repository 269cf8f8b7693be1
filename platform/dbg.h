#pragma once
// The debugger-output sink. Discards by default; stderr when PLAT_DEBUG_OUT is set or
// enabled; tests install a capture.
#include <functional>
#include <string>

namespace plat::dbg {

void debugOut(const char* text);
inline void debugOut(const std::string& text) { debugOut(text.c_str()); }
void enableStderr(bool on);
// Replaces the sink; an empty function restores the default.
void setSink(std::function<void(const char*)> sink);

}  // namespace plat::dbg
