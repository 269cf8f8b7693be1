// The preference pages' costs: building the keyboard page's rows for a full store of mappings,
// one binding (the keyboard scan, the search for the key elsewhere and the row's texts),
// painting the rows shown, and one score recompute of the gameplay page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/GameplayWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"

namespace ui = plat::ui;

namespace {

class PrefServices : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    // Fills as many mappings as the caller asks for, so the size of the store is decided by the
    // page. There is no sizing call with a null buffer here.
    bool getKeyMappings(KeyMapping* out, int& count, int) override {
        for (int i = 0; i < count; ++i) {
            out[i] = KeyMapping{};
            out[i].actionId = i;
            out[i].description = "Action number " + std::to_string(i);
            // The low part runs from 0 to 199 and the number of completed rounds goes into the
            // bits from 16 up, so no two mappings share an event. Mapping 450 gives 50 | 2 << 16,
            // which is 131122.
            out[i].keyboardEvent = (i % 200) | (i / 200) << 16;
            out[i].firstExpression = "say " + std::to_string(i);
        }
        return true;
    }
    bool getKeyboardState(uint8_t* state) override {
        // Index 29 is held down in every scan together with the chosen key; 0x80 marks a key as
        // down and the other entries are cleared.
        for (int i = 0; i < 256; ++i) state[i] = i == 29 || i == key ? 0x80 : 0;
        return true;
    }
    int key = 30;
};

// The pages are set up under a plain dialog window, without a shell around them. The steps build
// on each other: the layout and strings files, then the services and the shared cache, then the
// dialog, and last the pages that use all of these.
struct World {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/dlgPref.ui Menu >/dev/null";
        // The layout is generated from the source tree on each run. Without it there is nothing to
        // load, so a failure ends the program.
        if (std::system(cmd.c_str()) != 0) std::abort();
        std::string strings;
        if (!plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", strings)) std::abort();
        plat::fs::writeFileAtomic("Menu/DAT/strings.ini", strings);
        setShellServices(&services);
        BitmapCache::setShared(&cache);  // as the shell has it: rows share the atlas
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 600, 420};
        if (!dialog.createWindow(p)) std::abort();
        if (!keys.load(&dialog, "Menu/DAT/dlgPref.ini") || !keys.create(&dialog, {10, 50, 590, 370}, "Menu/DAT/dlgPref.ini"))
            std::abort();
        // The gameplay page is loaded but gets no window; its benchmark needs only the preferences
        // and the static score function.
        game.load(&dialog, "Menu/DAT/dlgPref.ini");
    }
    ~World() {
        // The global pointers are cleared before the members they point to are destroyed.
        setShellServices(nullptr);
        BitmapCache::setShared(nullptr);
    }
    // Members are destroyed in reverse order, so the pages go first, then the dialog, and the
    // cache they share goes last.
    BitmapCache cache;
    PrefServices services;
    AppWindow dialog;
    KeyboardWnd keys;
    GameplayWnd game;
};

World& world() {
    static World w;
    return w;
}

void BM_KeyboardRowsBuild(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Redrawing is off while the rows are replaced, so the list does not repaint for each
        // change.
        w.keys.list().setRedraw(false);
        w.keys.refresh();
        w.keys.list().setRedraw(true);
        ++n;
    }
    // The row count is reported beside the time, because the time means little without the number
    // of rows behind it.
    state.counters["rows"] = w.keys.rowCount();
    BenchGoals(state).atMost("ms_per_build", double(plat::time::highResNs() - t0) / 1e6 / double(n), 5.0, "ms");
}
BENCHMARK(BM_KeyboardRowsBuild);

void BM_KeyBinding(benchmark::State& state) {
    World& w = world();
    // The last row is selected, and it receives each binding.
    w.keys.list().setCurSel(w.keys.rowCount() - 1);
    // Without the page's window: the list's repaint is the painting benchmark's figure.
    w.keys.destroy();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // A key no other row holds: the search runs over every row.
        w.services.key = n % 2 ? 0xC7 : 0xCF;
        w.keys.bindPressedKey();
        ++n;
    }
    // The time is taken before the page's window is made again, so that cost is not charged to the
    // bindings.
    const double us = double(plat::time::highResNs() - t0) / 1e3 / double(n);
    // The window destroyed above is restored with the same rectangle and layout, because the
    // painting benchmark and later runs use the same World.
    w.keys.create(&w.dialog, {10, 50, 590, 370}, "Menu/DAT/dlgPref.ini");
    BenchGoals(state).atMost("us_per_binding", us, 20.0, "us");
}
BENCHMARK(BM_KeyBinding);

void BM_KeyRowsPaint(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Calls the paint directly instead of waiting for a paint message, so each pass is exactly
        // one painting.
        w.keys.list().paint();
        ++n;
    }
    BenchGoals(state).atMost("ms_per_paint", double(plat::time::highResNs() - t0) / 1e6 / double(n), 2.0, "ms");
}
BENCHMARK(BM_KeyRowsPaint);

void BM_ScoreRecompute(benchmark::State& state) {
    World& w = world();
    ScoreAdjustments a;
    // The adjustments repeat from -3 to 3: entry 0 is -3, entry 6 is 3 and entry 7 is -3 again, so
    // the score mixes negative, zero and positive values.
    for (int i = 0; i < ScoreAdjustments::kCount; ++i) a.entries[i] = float(i % 7) - 3.0f;
    GameplayPrefs p = w.game.preview();
    int64_t n = 0;
    const long before = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // One preference flips on every pass, so the input is not constant and the compiler cannot
        // compute the score once for the whole loop.
        p.noWind = (n & 1) != 0;
        // The result is otherwise unused; DoNotOptimize keeps the call from being removed.
        benchmark::DoNotOptimize(GameplayWnd::scoreOf(p, a.entries));
        ++n;
    }
    const double us = double(plat::time::highResNs() - t0) / 1e3 / double(n);
    const double allocations = double(allocationCount() - before) / double(n);
    BenchGoals(state).atMost("us_per_score", us, 1.0, "us").atMost("allocations_per_score", allocations, 0.0, "");
}
BENCHMARK(BM_ScoreRecompute);

}  // namespace

BENCHMARK_MAIN();
