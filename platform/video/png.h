#pragma once
// PNG files of 0x00RRGGBB pixels (screenshots and golden images).
#include <cstdint>
#include <string>
#include <vector>

namespace plat::png {

bool write(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb);
bool read(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb);

}  // namespace plat::png
