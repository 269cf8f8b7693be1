// The credits text over arbitrary bytes: no crash, and the reader stays inside its tables.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/RtfTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RtfTextReader r;
    const int ok = r.readText(std::string(reinterpret_cast<const char*>(data), size));
    if (!ok && (!r.runs().empty() || r.fontCount() != 0)) std::abort();
    if (r.fontCount() > RtfTextReader::kMaxFonts || r.runs().size() > RtfTextReader::kMaxRuns ||
        r.styles().size() > RtfTextReader::kMaxStyles)
        std::abort();
    for (const RtfTextReader::Run& run : r.runs())
        if (run.font < 0 || run.font >= RtfTextReader::kMaxFonts || run.style < 0 ||
            size_t(run.style) >= r.styles().size())
            std::abort();
    return 0;
}
