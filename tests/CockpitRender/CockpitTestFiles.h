#pragma once
// A temporary folder of cockpit files for one test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini.h"
#include "platform/video/gfx2d.h"

class CockpitFiles {
public:
    CockpitFiles() {
        char tmpl[] = "/tmp/vexa_cockpit_cfg_XXXXXX";
        _root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        plat::ini::clearCache();
    }
    ~CockpitFiles() {
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
        plat::ini::clearCache();
    }
    // Writes the lines (joined with CRLF) to the relative path.
    void write(const std::string& relative, const std::string& text) {
        const std::filesystem::path p = std::filesystem::path(_root) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        plat::ini::clearCache();
    }
    // A 24-bit .bmp of the bitmap.
    void writeBitmap(const std::string& relative, const plat::gfx2d::Bitmap& bitmap) {
        const std::vector<uint8_t> dib = plat::gfx2d::getDIBits24(bitmap);
        std::string file = "BM";
        for (uint32_t v : {uint32_t(14 + dib.size()), 0u, 54u})
            for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
        file.append(reinterpret_cast<const char*>(dib.data()), dib.size());
        write(relative, file);
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(std::filesystem::path(_root) / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The cockpits folder as the loader takes it.
    std::string folder() const { return _root + "/"; }
    const std::string& root() const { return _root; }

private:
    std::string _root;
};
