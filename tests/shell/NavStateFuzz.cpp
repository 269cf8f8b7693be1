// Fuzz target: bytes as the navigation state file. The record parses without reading past the
// bytes, and what it keeps writes back as the 57 bytes it reads again unchanged.
#include <cstdint>
#include <cstdlib>

#include "shell/NavigationState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NavigationState s;
    s.parse(data, size);
    const std::vector<uint8_t> bytes = s.serialize();
    if (bytes.size() != NavigationState::kFileSize) std::abort();
    NavigationState again;
    again.parse(bytes.data(), bytes.size());
    if (again.showMainScreen != s.showMainScreen || again.lastCommand != s.lastCommand) std::abort();
    return 0;
}
