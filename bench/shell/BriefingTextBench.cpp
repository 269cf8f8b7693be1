// The briefing text's costs on a 200 KB briefing: loading it into the view (read, parse, header,
// layout at 500 x 400) and the link hit test of one mouse move.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGoal.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/BriefingLinkView.h"

namespace ui = plat::ui;

namespace {

// About 200 KB of rich text: paragraphs of plain words with a blue underlined link in each.
const std::string& briefingFile() {
    static const std::string path = [] {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs20 <header>\\par ";
        for (int i = 0; rtf.size() < 200 * 1024; ++i)
            rtf += "Austin flight climbs to 3000 m over the range and turns north towards the radar; see "
                   "{\\cf1\\ul Hangar " + std::to_string(i) + "} before the run in.\\par ";
        rtf += "}";
        const std::string p = "briefing_bench.rtf";
        plat::fs::writeFileAtomic(p, rtf);
        return p;
    }();
    return path;
}

struct World {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 520, 420};
        main = ui::createWindow(p);
        view.create(main, {0, 0, 500, 400}, 655);
        view.loadWithLinks(briefingFile());
    }
    ui::Handle main = nullptr;
    BriefingLinkView view;
};

// Kept to the end of the process: the window tree's own statics go before a static World would.
World& world() {
    static World* w = new World;
    return *w;
}

void BM_BriefingLoad200K(benchmark::State& state) {
    World& w = world();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.view.load(briefingFile()));
        // The layout is made when first needed: the first paint or hit test pays for it.
        benchmark::DoNotOptimize(w.view.control().lineCount());
        ++n;
    }
    BenchGoals(state).atMost("ms_per_load", double(plat::time::highResNs() - t0) / 1e6 / double(n), 30.0, "ms");
}
BENCHMARK(BM_BriefingLoad200K)->Unit(benchmark::kMillisecond);

void BM_LinkHitTestMouseMove(benchmark::State& state) {
    World& w = world();
    w.view.control().scrollToLine(w.view.control().lineCount() / 2);
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Down the view's height, over links and plain words alike.
        w.view.onMouseMove(40 + int(n % 400), 5 + int(n * 7 % 390));
        ++n;
    }
    BenchGoals(state).atMost("ms_per_move", double(plat::time::highResNs() - t0) / 1e6 / double(n), 1.0, "ms");
}
BENCHMARK(BM_LinkHitTestMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
