// Fuzz target: the preference pages' outside input. The bytes up to the first zero are the
// dialog's layout file, the rest the strings file. Every page loads, is created, refilled,
// committed and painted as in the dialog; the texts it takes keep to their bounds. Each input
// builds four pages with their windows: the driver runs fewer of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/DeviceWnd.h"
#include "shell/GameplayWnd.h"
#include "shell/GraphWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/ShellServices.h"

namespace {
// Mode "wb" truncates, so a short input leaves no tail of a longer one written to the same path
// before it.
void put(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Fixed answers keep a run dependent on the input bytes alone, apart from the files on disk.
class FuzzServices : public ShellServices {
public:
    std::string dataRoot() override { return "fuzz_pref"; }
    bool getKeyMappings(KeyMapping* out, int& count, int) override {
        // count comes in as the room in out and goes back as the rows written, at most 3.
        const int n = count < 3 ? count : 3;
        // The rows share the low half 0x1E and differ in the upper half: 0x1E, 0x1001E, 0x2001E.
        for (int i = 0; i < n; ++i) out[i].actionId = 16 + i, out[i].keyboardEvent = 0x1E + (i << 16), out[i].description = "row";
        count = n;
        return true;
    }
    int getDisplayModes(DisplayMode* out) override {
        // Fills 20 entries, from 640x480 up to 1856x1392, so the caller's array must hold that
        // many.
        for (int i = 0; i < 20; ++i) out[i] = {int16_t(640 + 64 * i), int16_t(480 + 48 * i), 16, 0};
        return 20;
    }
    bool getKeyboardState(uint8_t* state) override {
        // Bit 0x80 marks a key as down: left Ctrl (29) and the Up arrow (0xC8), so
        // bindPressedKey() below finds a modifier with a key.
        for (int i = 0; i < 256; ++i) state[i] = i == 29 || i == 0xC8 ? 0x80 : 0;
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzServices services;
    // The static initializer runs once per process, on the first input; later inputs reuse the
    // services and the parent window.
    static plat::ui::Handle parentWindow = [] {
        plat::profile::set(plat::profile::Profile::Test);
        setShellServices(&services);
        plat::ui::CreateParams p;
        p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
        p.rect = {0, 0, 640, 480};
        return plat::ui::createWindow(p);
    }();
    (void)parentWindow;
    const std::string in(reinterpret_cast<const char*>(data), size);
    // Without a zero, substr(0, npos) makes the whole input the layout and the strings file is
    // empty. Further zeros stay inside the strings.
    const size_t zero = in.find('\0');
    plat::fs::makeDirs("fuzz_pref/DAT");
    put("fuzz_pref/DAT/dlgPref.ini", in.substr(0, zero));
    put("fuzz_pref/DAT/strings.ini", zero == std::string::npos ? std::string() : in.substr(zero + 1));
    // The paths are the same for each input, so cached values would otherwise outlive the files
    // just rewritten.
    plat::ini::clearCache();
    CachedProfile::instance().clear();

    const std::string ini = "fuzz_pref/DAT/dlgPref.ini";
    AppWindow dialog;
    plat::ui::CreateParams p;
    p.style = plat::ui::WS_CHILD | plat::ui::WS_VISIBLE;
    p.rect = {0, 0, 600, 420};
    p.parent = parentWindow;
    if (!dialog.createWindow(p)) return 0;
    GraphWnd graph;
    DeviceWnd device;
    KeyboardWnd keys;
    GameplayWnd gameplay;
    PrefPageWnd* pages[] = {&graph, &device, &keys, &gameplay};
    for (PrefPageWnd* page : pages) {
        page->load(&dialog, ini);
        page->create(&dialog, {10, 50, 590, 370}, ini);
        page->refresh();
        page->commit();
        plat::ui::updateNow(page->window(), true);
    }
    // Runs while the pages still have their windows, after commit, so the label built here is
    // covered by the bounds below.
    keys.bindPressedKey();
    // Room for four modifier labels, each followed by " + " (3 characters), and the key's own
    // label.
    for (int i = 0; i < keys.rowCount(); ++i)
        if (keys.row(i).keyText.size() > 4 * (KeyboardWnd::kMaxLabel + 3) + KeyboardWnd::kMaxLabel) std::abort();
    if (gameplay.scoreText().size() > GameplayWnd::kMaxScoreText + 8) std::abort();
    if (graph.display().rowCount() > GraphDisplayWnd::kMaxModes) std::abort();
    gameplay.restoreDefaults();
    for (PrefPageWnd* page : pages) page->destroy();
    return 0;
}
