#pragma once
// The video-memory texture pool the image channels share in low-video-memory mode. It records
// the pool the texture budget asks for; the textures themselves come with the image decoding.
class VMemCache {
public:
    static constexpr int kSystemTextures = 70;  // a pool asked for with no texture

    VMemCache(void* directDraw, const void* surfaceDesc) : directDraw_(directDraw), surfaceDesc_(surfaceDesc) {}

    void init(int count, float scale, int d, bool mipmaps);
    void release();
    void setFrame(int frame) { frame_ = frame; }

    bool initialised() const { return initialised_; }
    int entryCount() const { return count_; }
    bool systemMemory() const { return systemMemory_; }
    float scale() const { return scale_; }
    int d() const { return d_; }
    bool mipmaps() const { return mipmaps_; }
    int frame() const { return frame_; }
    void* directDraw() const { return directDraw_; }
    const void* surfaceDesc() const { return surfaceDesc_; }

private:
    void* directDraw_;
    const void* surfaceDesc_;
    bool initialised_ = false;
    int count_ = 0;
    bool systemMemory_ = false;
    float scale_ = 0.0f;
    int d_ = 128;
    bool mipmaps_ = false;
    int frame_ = 0;
};
