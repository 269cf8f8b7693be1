#pragma once
// A link of a rich-text briefing, as its link file (".brl") lists them: 516-byte records with
// no header, little-endian: the clicked words (256 bytes, zero-terminated), the request kind
// (signed 32-bit) and the target (256 bytes, zero-terminated).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BriefingLink {
    static constexpr size_t kRecordSize = 516, kTextSize = 256, kMaxText = kTextSize - 1;
    // Larger link files are refused: no briefing has thousands of links.
    static constexpr size_t kMaxFileSize = 1u << 20;

    std::string text;  // at most kMaxText characters
    int32_t kind = 0;
    std::string target;  // at most kMaxText characters

    // The records of a file's bytes: size / 516 of them (a shorter tail ignored); each string
    // is cut at its first zero or at 255 characters.
    static std::vector<BriefingLink> parse(const std::string& bytes);
    static std::string encode(const std::vector<BriefingLink>& links);
    // The records of the link file beside a rich-text file (its extension replaced by "brl");
    // none when it does not open or is too large (logged).
    static std::vector<BriefingLink> readFor(const std::string& richTextPath);
    static std::string linkFilePath(const std::string& richTextPath);
};
