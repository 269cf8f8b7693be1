#pragma once
// Texture files into system-memory texture surfaces of the device's texture formats:
// 8-bit palettised .bmp, 32-bit .tga and the renderer's raw 16-bit .pal (which holds no
// palette). The loader's state is shared by all its users: the first to start fixes the
// texture directory and reads the device's texture formats, the last to stop empties the
// texture cache. Textures are looked for under the current texture directory, prefixed to
// the name exactly as given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

struct TextureFormatEntry {
    plat::surf::SurfaceDesc surfaceTemplate;  // only the pixel format is set
    bool palettised = false;
    int redBits = 0, blueBits = 0, greenBits = 0;
    int paletteBits = 0;  // 8 or 4 for palette-indexed formats
};

class CLTextureLoader : public CLDevice {
public:
    static constexpr int kMaxFormats = 20;
    static constexpr size_t kMaxDirectory = 259;

    // Starts one user of the loader; the first sets both texture directories and reads the
    // device's texture formats.
    explicit CLTextureLoader(const std::string& directory);
    // Stops one user; the last destroys every cached texture.
    ~CLTextureLoader() override;

    static int users() { return userCount; }
    static void setTextureDirectory(const std::string& path);
    static void restoreTextureDirectory();
    static const std::string& textureDirectory() { return currentDirectory; }

    // 1 ".bmp", 2 ".tga", 3 ".pal" (first four characters, any case), else 0.
    static int classifyTextureExtension(const char* extension);
    // Loads the texture into the cache, or adds a user to the cached one. An alpha texture
    // comes from the .pal file when a valid one exists, else from the .tga; name then holds
    // the name actually used.
    static void loadTexture(std::string& name);
    static void loadModelTexture(std::string& name, TextureList& list);
    static bool loadAlphaTexture(std::string& name, TextureListItem* item);
    static bool loadCachedTexture(const std::string& name, TextureListItem* item);
    static std::shared_ptr<plat::surf::Surface> loadTextureSurface(std::string path, int& width, int& height,
                                                                   bool& alpha, bool prefer1555);
    static std::shared_ptr<plat::surf::Surface> createTextureSurface(int width, int height, int formatIndex);
    static bool setupSurfacePalette(plat::surf::Surface& surface, bool keyRules, plat::gfx2d::DC* dc);
    static bool copyBitmapToSurface(plat::surf::Surface& surface, plat::gfx2d::DC& bitmapDC, int formatIndex);
    static bool copyPaletteAndColorKey(plat::surf::Surface* source, plat::surf::Surface* target);
    static bool sysCopy(plat::surf::Surface* source, plat::surf::Surface* target);
    static bool sysBlt(plat::surf::Surface* source, plat::surf::Surface* target);
    static void chooseTextureShrink();
    static void enumerateTextureFormats();

    static bool readTgaHeader(const std::string& path, int depth, int& width, int& height);
    static bool readTgaImage(plat::surf::Surface& surface, const std::string& path, int width, int height);
    static bool readPalHeader(const std::string& path, int& width, int& height);
    static bool readPalImage(plat::surf::Surface& surface, const std::string& path, int width, int height);
    // The same checks over bytes in memory (the file readers and the fuzz targets use them).
    // A refusal gives its message in why.
    static bool parseTgaHeader(const uint8_t* data, size_t size, int depth, int& width, int& height,
                               std::string* why);
    static bool parsePalHeader(const uint8_t* data, size_t size, int& width, int& height, std::string* why);
    // Converts the TGA pixels into 4-4-4-4 words, first surface row first.
    static bool decodeTgaPixels(const uint8_t* data, size_t size, uint8_t* out, int pitch, int width, int height);

    static inline TextureFormatEntry formats[kMaxFormats];
    static inline int formatCount = 0;
    static inline int defaultFormat = -1, alphaFormat = -1, format1555 = -1, format555 = -1, format565 = -1;
    static inline bool alphaSupported = false;
    static inline bool shrinkTextures = false;

private:
    static inline int userCount = 0;
    static inline std::string currentDirectory, savedDirectory;
};
