// Fuzz target: bytes as a rich-text file. The document keeps one format per character, every
// format index names a format, and the text stays within its bound; the control lays it out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtf/RichTextView.h"
#include "platform/rtf/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::rtf::Document d;
    std::string why;
    const bool ok = plat::rtf::parse(std::string_view(reinterpret_cast<const char*>(data), size), d, &why);
    if (!ok && (!d.text.empty() || why.empty())) std::abort();
    if (d.charFormat.size() != d.text.size() || d.text.size() > plat::rtf::kMaxText || d.formats.empty()) std::abort();
    for (uint16_t f : d.charFormat)
        if (f >= d.formats.size()) std::abort();
    // Positions of every character, without a window.
    plat::rtf::RichTextView v;
    v.setFormatRect({10, 0, 200, 100});
    v.setDocument(d);
    for (int i = 0; i <= v.textLength(); i += 1 + v.textLength() / 64) {
        const int line = v.lineFromChar(i);
        if (line < 0 || line >= v.lineCount()) std::abort();
        if (i < v.textLength() && (i < v.lineIndex(line) || i > v.lineIndex(line) + v.lineLength(line))) std::abort();
        (void)v.posFromChar(i);
    }
    return 0;
}
