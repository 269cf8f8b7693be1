#pragma once
// Rich text: the subset briefings, descriptions and objectives are written in. The reader makes
// a document of single-byte characters (code page 1252, as the fonts draw them) with one format
// index per character; groups, the font and colour tables, bold, italic, underline, colour, font
// and size, paragraphs, line breaks, tabs, "\'hh" and "\uN". Pictures, "\*" destinations and
// unknown control words are skipped. The reader is bounded: nesting, text length and numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::rtf {

// Colours are 0x00BBGGRR.
struct CharFormat {
    uint16_t font = 0;       // index into the document's font faces
    uint16_t halfPoints = 24;
    bool bold = false, italic = false, underline = false;
    uint32_t colour = 0;
    bool operator==(const CharFormat&) const = default;
};

struct Document {
    std::string text;                  // "\n" ends a paragraph or a line
    std::vector<uint16_t> charFormat;  // one per character of text
    std::vector<CharFormat> formats{CharFormat{}};  // never empty
    std::vector<std::string> fonts;    // face by font number order of the table

    const CharFormat& formatAt(size_t pos) const;
    // Replaces [start, end) with text in the format of the first replaced character (the one
    // before when nothing is replaced).
    void replace(size_t start, size_t end, std::string_view text);
    size_t formatIndex(const CharFormat& f);  // adds it when new
    void clear();
};

constexpr size_t kMaxSource = 16u << 20;  // bytes of one rich-text file
constexpr size_t kMaxText = 4u << 20;     // characters of one document
constexpr int kMaxDepth = 200;            // nesting of groups
constexpr size_t kMaxFormats = 4096;      // distinct character formats

// Reads rich text into the document; text that does not start with "{\rtf" is taken as plain
// text. False, with the reason in why and the document empty, for what breaks a bound.
bool parse(std::string_view source, Document& out, std::string* why = nullptr);

// A source read in blocks: the reader fills buffer with up to capacity bytes and sets got (0 at
// the end); a nonzero answer is a read error, which stops the stream.
using BlockReader = int (*)(void* cookie, char* buffer, int capacity, int& got);
// Streams a source in blocks of up to 4096 bytes into the document. Answers 0, the reader's
// error code, or kParseError for a source that breaks a bound (why says which).
constexpr int kParseError = -1;
int streamIn(BlockReader read, void* cookie, Document& out, std::string* why = nullptr);

}  // namespace plat::rtf
