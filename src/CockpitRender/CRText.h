#pragma once
// The bitmap font of the MFD pages: four sizes, each a strip of 46 equal cells (A-Z, 0-9,
// blank, ". : + - %") read from "<base>00<ext>" to "<base>03<ext>" beside the named picture,
// blitted with a colour key. Lower case uses the upper-case cells; every other character,
// codes above 127 included, is blank.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/surf.h"

class CRText {
public:
    static constexpr int kSizes = 4;
    static constexpr int kCells = 46;
    static constexpr int kBlankCell = 36;

    CRText() = default;
    ~CRText() { release(); }
    CRText(const CRText&) = delete;
    CRText& operator=(const CRText&) = delete;

    // Splits the path and loads the four strips with the plain loader.
    void open(const std::string& path);
    void release();
    // Size n (1-based, clamped to the sizes loaded; a missing strip falls back to the next
    // smaller one). False when nothing changed.
    bool selectSize(int n);
    // Returns the cell width.
    int drawLeft(plat::surf::Surface* target, int x, int y, const char* text, int length);
    int drawRight(plat::surf::Surface* target, int x, int y, const char* text, int length);
    void reapplySize(int size);
    // Every lit pixel of the strips takes this colour (0x00BBGGRR), now and after a reload, so
    // the HUD's texts follow its colour index.
    void setColour(uint32_t colourRef);
    // Reloads the strips when they could not be blitted onto the target as they are.
    bool matchTarget(plat::surf::Surface* target);

    int sizeCount() const { return _count; }
    // The index of the current strip (0-based, -1 with none): selectSize(currentSize() + 1)
    // selects it again.
    int currentSize() const { return _current; }
    // Draws in one size and leaves the font at the size it found.
    class SizeScope {
    public:
        SizeScope(CRText& text, int size) : _text(text), _found(text.currentSize()) { _text.selectSize(size); }
        ~SizeScope() {
            if (_found >= 0) _text.selectSize(_found + 1);
        }
        SizeScope(const SizeScope&) = delete;
        SizeScope& operator=(const SizeScope&) = delete;

    private:
        CRText& _text;
        int _found;
    };
    int cellWidth() const { return _cellWidth; }
    int cellHeight() const { return _cellHeight; }
    uint16_t glyphOffset(unsigned char c) const { return _glyphs[c]; }
    bool hasStrip(int index) const { return index >= 0 && index < kSizes && _strips[index].surface != nullptr; }

private:
    struct Strip {
        std::shared_ptr<plat::surf::Surface> surface;
        int cellWidth = 0, height = 0;
    };
    void load(bool converting);
    void buildGlyphs();
    void blitGlyph(plat::surf::Surface* target, unsigned char c, int x, int y);
    void tint(plat::surf::Surface& strip) const;

    uint16_t _glyphs[256] = {};
    std::string _folder, _base, _ext;
    int _count = 0;
    Strip _strips[kSizes];
    int _current = -1;
    int _cellWidth = 0, _cellHeight = 0;
    plat::surf::Surface* _strip = nullptr;
    int _remembered = -1;
    bool _tinted = false;
    uint32_t _colourRef = 0;
};
