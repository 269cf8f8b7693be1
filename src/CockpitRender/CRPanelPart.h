#pragma once
// One 256 x 256 texture page of the cockpit panel: up to 64 blocks of 32 x 32 px of the
// picture, each with its rectangle on the page and its rectangle in the scaled picture.
#include <memory>

#include "platform/video/surf.h"

struct TextureCacheEntry;

class CRPanelPart {
public:
    static constexpr int kPageSize = 256;
    static constexpr int kBlockSize = 32;
    static constexpr int kMaxBlocks = 64;
    static constexpr int kReservedBlocks = 128;

    struct Block {
        float page[4];     // left, top, right, bottom on the page, px
        float picture[4];  // in the picture, left and right times the x scale, top and bottom times the y scale
    };

    CRPanelPart(std::shared_ptr<plat::surf::Surface> surface, TextureCacheEntry* texture, const Block* blocks, int count,
                float scaleX, float scaleY);
    ~CRPanelPart();
    CRPanelPart(const CRPanelPart&) = delete;
    CRPanelPart& operator=(const CRPanelPart&) = delete;

    TextureCacheEntry* texture() const { return _texture; }
    plat::surf::Surface* surface() const { return _surface.get(); }
    int blockCount() const { return _count; }
    const Block& block(int i) const { return _blocks[i]; }
    float scaleX() const { return _scaleX; }
    float scaleY() const { return _scaleY; }

private:
    std::shared_ptr<plat::surf::Surface> _surface;
    TextureCacheEntry* _texture = nullptr;
    int _count = 0;
    Block _blocks[kReservedBlocks];
    float _scaleX = 1, _scaleY = 1;
};
