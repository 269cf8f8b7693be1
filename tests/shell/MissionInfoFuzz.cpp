// Fuzz target: the mission pane's outside input. The bytes up to the first zero are its layout
// section ("MissionInfo" values), up to the second the mission's briefing text, the rest its
// text-field file. The pane reads them as it does on a screen: the extensions keep to four
// characters, the text to 4095 bytes, and drawing keeps inside the picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/CachedProfile.h"
#include "platform/ini.h"
#include "platform/video/profile.h"
#include "shell/MissionInfoWnd.h"

namespace {
void put(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A 24-bit 64 x 48 picture.
std::string picture() {
    const int w = 64, h = 48, stride = w * 3;
    std::string f(size_t(54 + stride * h), '\x40');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f.replace(0, 54, 54, '\0');
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
    f[26] = 1, f[28] = 24;
    return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        plat::profile::set(plat::profile::Profile::Test);
        put("fuzz_pane.bmp", picture());
        return true;
    }();
    (void)once;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t a = in.find('\0');
    const size_t b = a == std::string::npos ? std::string::npos : in.find('\0', a + 1);
    const std::string layout = in.substr(0, a);
    const std::string text = a == std::string::npos ? std::string() : in.substr(a + 1, b - (a + 1));
    const std::string field = b == std::string::npos ? std::string() : in.substr(b + 1);
    put("fuzz_pane.ini", "[MissionInfo]\r\npictExt=bmp\r\ntextExt=txt\r\neditExt=edt\r\n" + layout);
    // Drawn text costs glyph rendering per byte: a short text covers the drawing, the field
    // file the reader's bound.
    put("fuzz_pane.txt", text.substr(0, 256));
    put("fuzz_pane.edt", field);
    plat::ini::clearCache();
    CachedProfile::instance().clear();

    MissionInfoWnd pane;
    // No window: the pane still reads its look and draws the text onto its own picture.
    if (pane.create(nullptr, 0, 0, 0, 0, 211, "fuzz_pane.ini", "MissionInfo") && pane.window()) pane.destroy();
    pane.loadStyle();
    if (pane.pictExt().size() > 4 || pane.textExt().size() > 4 || pane.editExt().size() > 4) std::abort();
    pane.showInfo("fuzz_pane.xyz");
    if (pane.text().size() > MissionInfoWnd::kMaxText) std::abort();
    if (pane.picture() && (pane.picture()->width() > 64 || pane.picture()->height() > 48)) std::abort();
    if (MissionInfoWnd::readText("fuzz_pane.edt").size() > MissionInfoWnd::kMaxText) std::abort();
    return 0;
}
