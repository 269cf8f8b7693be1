// The command line over arbitrary bytes: no crash, a known launch code, the mission text and
// the switch values drawn only from the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/LaunchOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    LaunchOptions o;
    std::string mission;
    const int code = parseLaunchCommandLine(line, o, mission);
    if (code > 0 || code < -5) std::abort();
    if (mission.size() > line.size() || o.joinAddress.size() > line.size()) std::abort();
    if (o.host && o.join) std::abort();
    return 0;
}
