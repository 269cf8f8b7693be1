// The modal file chooser driven by keys, as a player drives it: folders entered and left, and the
// file taken by Enter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/video/filechooser.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {

constexpr uintptr_t kEnter = 0x0D, kEscape = 0x1B, kUp = 0x26, kDown = 0x28;

// The answer and the path of one chooser over the folder, with the keys typed one by one.
std::pair<int, std::string> choose(const std::string& folder, const std::vector<uintptr_t>& keys) {
    size_t next = 0;
    const uintptr_t timer = ui::setThreadTimer(10, [&](uintptr_t) {
        const ui::Handle c = ui::getActiveWindow();
        if (c && ui::inModal(c) && next < keys.size()) ui::post(c, ui::WM_KEYDOWN, keys[next++], 0);
    });
    ui::FileChooserParams p;
    p.filter = "Recorded Files (*.rec)|*.rec||";
    p.defaultExtension = "rec";
    p.folder = folder;
    p.flags = ui::OFN_FILEMUSTEXIST;
    std::string path;
    const int answer = ui::chooseFile(p, path);
    ui::killTimer(nullptr, timer);
    return {answer, path};
}

TEST(FileChooser, EntersSubfoldersAndComesBackNoHigherThanItOpened) {
    plat::profile::set(plat::profile::Profile::Test);
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vexa_chooser_" + std::to_string(::getpid()));
    fs::create_directories(root / "Sub" / "Deeper");
    std::ofstream(root / "a.rec") << "a";
    std::ofstream(root / "Sub" / "b.rec") << "b";
    std::ofstream(root / "Sub" / "note.txt") << "not listed";
    const std::string r = root.string();
    // The rows: "[Sub]", "a.rec" at the top; "..", "[Deeper]", "b.rec" in Sub (its file selected).
    const struct {
        const char* what;
        std::vector<uintptr_t> keys;
        int answer;
        std::string path;
    } cases[] = {
        {"the file of a subfolder", {kEnter, kEnter}, ui::IDOK, r + "/Sub/b.rec"},
        {"back up, then the top's file", {kEnter, kUp, kUp, kEnter, kEnter}, ui::IDOK, r + "/a.rec"},
        {"no row above the folder opened on", {kUp, kUp, kEnter, kEnter}, ui::IDOK, r + "/Sub/b.rec"},
        {"out of an empty folder by its \"..\"", {kEnter, kUp, kEnter, kEnter, kEnter}, ui::IDOK, r + "/Sub/b.rec"},
        {"Escape cancels", {kEnter, kUp, kEnter, kEscape}, ui::IDCANCEL, ""},
        {"the top's file straight away", {kDown, kEnter}, ui::IDOK, r + "/a.rec"},
    };
    for (const auto& c : cases) {
        const auto [answer, path] = choose(r, c.keys);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(path, c.path) << c.what;
    }
    fs::remove_all(root);
}

}  // namespace
