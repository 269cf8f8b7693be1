// Fuzz target: bytes as a briefing's link file. size / 516 records, every string at most 255
// characters with no zero inside, and what is written reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/BriefingLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto links = BriefingLink::parse(bytes);
    if (links.size() != size / BriefingLink::kRecordSize) std::abort();
    for (const BriefingLink& l : links)
        for (const std::string* s : {&l.text, &l.target})
            if (s->size() > BriefingLink::kMaxText || s->find('\0') != std::string::npos) std::abort();
    const auto again = BriefingLink::parse(BriefingLink::encode(links));
    if (again.size() != links.size()) std::abort();
    for (size_t i = 0; i < links.size(); ++i)
        if (again[i].text != links[i].text || again[i].kind != links[i].kind || again[i].target != links[i].target)
            std::abort();
    return 0;
}
