#pragma once
// The debugger-output sink: the one log (plat::log) at level info; also stderr when
// PLAT_DEBUG_OUT is set or enabled; tests install a capture in place of both.
#include <functional>
#include <string>

#include "platform/log.h"

namespace plat::dbg {

void debugOut(const char* text);
inline void debugOut(const std::string& text) { debugOut(text.c_str()); }
// The same line graded for the log (a failure the caller knows as one).
void debugOut(const char* text, log::Level level);
inline void debugOut(const std::string& text, log::Level level) { debugOut(text.c_str(), level); }
void enableStderr(bool on);
// Replaces the sink; an empty function restores the default.
void setSink(std::function<void(const char*)> sink);

}  // namespace plat::dbg
