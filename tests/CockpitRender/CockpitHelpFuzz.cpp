// Bytes as the cockpit help file: every id found begins "IDHelp" and holds no blank, no text
// holds a line end, and showing every id answers its text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CockpitRender/CockpitHelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CockpitHelp help;
    if (!help.loadBytes(bytes)) std::abort();
    for (const auto& [id, text] : help.texts()) {
        if (id.compare(0, 6, "IDHelp") != 0 || id.find_first_of(" \t\r\n") != std::string::npos) std::abort();
        if (text.find_first_of("\r\n") != std::string::npos || text.size() > CockpitHelp::kLinePiece) std::abort();
        help.show(id);
        if (!help.shown() || help.currentText() != text) std::abort();
    }
    help.show("IDHelp");
    help.unload();
    return 0;
}
