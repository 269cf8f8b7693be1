/*
 * Converts between vectors of 0x00RRGGBB pixels and PNG files through libpng's simplified API.
 * Both directions go through a packed buffer of three bytes per pixel, and the whole PNG is held
 * in memory, so file access is left to plat::fs. Failures return false, and read() assigns its
 * outputs only once decoding has succeeded.
 */
#include "platform/video/png.h"

#include <png.h>

#include <cstdio>

#include "platform/fs.h"

namespace plat::png {

bool write(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * height) return false;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = uint32_t(width);
    img.height = uint32_t(height);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(size_t(width) * height * 3);
    // Red goes first: 0x00123456 becomes the bytes 0x12, 0x34, 0x56, and the top byte is dropped.
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        bytes[i * 3] = uint8_t(rgb[i] >> 16);
        bytes[i * 3 + 1] = uint8_t(rgb[i] >> 8);
        bytes[i * 3 + 2] = uint8_t(rgb[i]);
    }
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, bytes.data(), 0, nullptr)) return false;
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, bytes.data(), 0, nullptr)) return false;
    out.resize(size);
    return plat::fs::writeFileAtomic(path, out);
}

bool read(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb) {
    std::string data;
    if (!plat::fs::readFile(path, data)) return false;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) return false;
    img.format = PNG_FORMAT_RGB;
    // Checked before the pixel buffer is allocated. This early return must free the image itself,
    // since png_image_finish_read, which otherwise does so, is never reached.
    if (img.width > 8192 || img.height > 8192) {
        png_image_free(&img);
        return false;
    }
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) return false;
    width = int(img.width);
    height = int(img.height);
    rgb.resize(size_t(width) * height);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint32_t(bytes[i * 3]) << 16) | (uint32_t(bytes[i * 3 + 1]) << 8) | bytes[i * 3 + 2];
    return true;
}

}  // namespace plat::png
