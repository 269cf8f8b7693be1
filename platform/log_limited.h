#pragma once
// Warnings a peer can cause at will: the refusals of its messages, which a hostile peer can
// send by the thousand a second. Each kind is said at most once a second; the lines held back
// are counted into the next one of the kind ("... (12 more like it held back)").
#include <string>
#include <string_view>

namespace plat::log {

// kind: the caller's fixed text (and small numbers) naming what is refused.
void warningLimited(std::string_view kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Forgets every kind said (a new log capture starts with none held back).
void forgetLimitedKinds();

}  // namespace plat::log
