/*
 * Reads and writes the links of a rich-text briefing, stored in a ".brl" file beside it. readFor
 * finds the file, checks its size and passes its bytes to parse, which cuts them into fixed-size
 * records; encode lays out the same records.
 */
#include "shell/BriefingLink.h"

#include <cstring>

#include "platform/fs.h"
#include <algorithm>
#include "platform/log.h"

namespace {

// The text ends at the first zero byte, or after kMaxText bytes when there is none.
std::string field(const char* p) {
    const void* z = std::memchr(p, 0, BriefingLink::kMaxText);
    return std::string(p, z ? size_t(static_cast<const char*>(z) - p) : BriefingLink::kMaxText);
}

}  // namespace

std::vector<BriefingLink> BriefingLink::parse(const std::string& bytes) {
    std::vector<BriefingLink> out;
    // The division drops an incomplete record at the end.
    const size_t count = bytes.size() / kRecordSize;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char* r = bytes.data() + i * kRecordSize;
        BriefingLink l;
        l.text = field(r);
        uint32_t k = 0;
        // The lowest byte is stored first: 5, 0, 0, 0 reads as 5. The unsigned cast keeps bytes
        // above 127 from spreading their sign.
        for (int b = 3; b >= 0; --b) k = k << 8 | static_cast<unsigned char>(r[kTextSize + size_t(b)]);
        l.kind = int32_t(k);
        l.target = field(r + kTextSize + 4);
        out.push_back(std::move(l));
    }
    return out;
}

std::string BriefingLink::encode(const std::vector<BriefingLink>& links) {
    // Filled with zeros, so shorter texts end in a zero byte; longer ones are cut at kMaxText.
    std::string out(links.size() * kRecordSize, '\0');
    for (size_t i = 0; i < links.size(); ++i) {
        char* r = out.data() + i * kRecordSize;
        std::memcpy(r, links[i].text.data(), std::min(links[i].text.size(), kMaxText));
        const auto k = uint32_t(links[i].kind);
        for (int b = 0; b < 4; ++b) r[kTextSize + size_t(b)] = char(k >> (8 * b) & 0xFF);
        std::memcpy(r + kTextSize + 4, links[i].target.data(), std::min(links[i].target.size(), kMaxText));
    }
    return out;
}

std::string BriefingLink::linkFilePath(const std::string& richTextPath) {
    const size_t slash = richTextPath.find_last_of("/\\"), dot = richTextPath.rfind('.');
    // A dot in a folder name is no extension: "a.b/note" gives "a.b/note.brl", while
    // "docs/note.rtf" gives "docs/note.brl".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? richTextPath.substr(0, dot) : richTextPath) + ".brl";
}

std::vector<BriefingLink> BriefingLink::readFor(const std::string& richTextPath) {
    const std::string path = linkFilePath(richTextPath);
    const int64_t size = plat::fs::fileLength(path);
    // Tested before the cast below, which would turn a negative length into a huge size and log a
    // misleading warning.
    if (size < 0) return {};
    if (size_t(size) > kMaxFileSize) {
        plat::log::warning("briefing links: \"%s\" is larger than %zu bytes; no links", path.c_str(), kMaxFileSize);
        return {};
    }
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return {};
    return parse(bytes);
}
