// The skins' costs: an edit field's paint and a key's way to the repaint, a framed window's
// non-client paint, a scroll hook's redraw and a message through a window's hook chain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchFiles.h"
#include "BenchGoal.h"
#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "ui/FrameHook.h"
#include "ui/ScrollHook.h"
#include "ui/SkinEdit.h"
#include "ui/SkinFrameUser.h"
#include "ui/SkinScrollUser.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Times the painting and message paths of the skinned controls on the recording device. The first
// benchmark to run writes a small skin under the working directory, opens a top window and creates
// the bitmap cache; the others reuse all three, so that set-up must come before an edit or painter
// is made. Each benchmark then builds its own control, runs the loop between two readings of the
// high-resolution clock and divides by its own count n. Three of them also set a goal of no heap
// allocations per paint or redraw.
struct SkinWorld {
    SkinWorld() {
        plat::profile::set(plat::profile::Profile::Test);
        plat::fs::makeDirs("bskin/DAT");
        benchfiles::writeFile("bskin/a.bmp", benchfiles::bmp24(800, 600, '\x50'));
        std::string ini = "[Frame]\r\n";
        // The numbers are edges, not sizes: LeftActive is the strip from x 0 to 4 and RightActive
        // the one beside it from 4 to 8. CloseActiveDown, 16,40,32,56, is a 16 by 16 square.
        for (const char* k : {"CaptionActive=/a.bmp,0,0,800,24", "LeftActive=/a.bmp,0,0,4,600",
                              "RightActive=/a.bmp,4,0,8,600", "TopActive=/a.bmp,0,24,800,28",
                              "BottomActive=/a.bmp,0,28,800,32", "LeftTopActive=/a.bmp,0,0,4,4",
                              "RightTopActive=/a.bmp,0,0,4,4", "LeftBottomActive=/a.bmp,0,0,4,4",
                              "RightBottomActive=/a.bmp,0,0,4,4", "CloseActiveUp=/a.bmp,0,40,16,56",
                              "CloseActiveDown=/a.bmp,16,40,32,56"})
            ini += std::string(k) + "\r\n";
        // Only vertical parts are given, since the scroll benchmark shows only the vertical bar.
        ini += "[Scroll]\r\nvertShaft=/a.bmp,0,0,16,600\r\nvertThumb=/a.bmp,16,0,32,600\r\n"
               "vertThumb1=/a.bmp,32,0,48,4\r\nupUp=/a.bmp,48,0,64,16\r\ndownUp=/a.bmp,64,0,80,16\r\n";
        benchfiles::writeFile("bskin/DAT/Menu.ini", ini);
        benchfiles::writeFile("bskin/edit.ini",
                  "[Notes]\r\nrect=0,0,420,340\r\nrectEdit=4,4,404,336\r\nbmpBack=bskin/a.bmp,0,0,420,340\r\n"
                  "bmpEditHighlightBack=bskin/a.bmp,0,0,420,340\r\nMultiline=1\r\n");
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 800, 600};
        top = ui::createWindow(p);
    }
    // The window goes in this body, before the cache member is destroyed.
    ~SkinWorld() { ui::destroyWindow(top); }
    ui::Handle top;
    BitmapCache cache;
};

SkinWorld& world() {
    static SkinWorld w;
    return w;
}

// The procedure passes every message to the default one, so no handling of the benchmark's own
// adds to the figures. The caller must destroy the window.
ui::Handle childWindow(ui::Handle parent, const ui::Rect& r) {
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = r;
    p.parent = parent;
    p.proc = [](ui::Handle h, uint32_t msg, uintptr_t wp, intptr_t lp) { return ui::defWindowProc(h, msg, wp, lp); };
    return ui::createWindow(p);
}

// Twenty lines of text, three of them partly selected.
std::string twentyLines() {
    std::string t;
    for (int i = 0; i < 20; ++i) t += "Line " + std::to_string(i) + ": climb to angels twenty\r\n";
    return t;
}

void BM_EditPaint20Lines(benchmark::State& state) {
    SkinWorld& w = world();
    SkinEdit edit;
    edit.setFont(g2::Font::create(16, 400, false, "Arial"), false);
    edit.create(w.top, 40, &w.cache, "", "bskin/edit.ini", "Notes");
    ui::setWindowText(edit.window(), twentyLines());
    edit.setSel(40, 130);
    // One paint ahead of the readings keeps first-use work out of both the time and the allocation
    // count.
    edit.paint();
    const long before = allocationCount();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        edit.paint();
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    BenchGoals(state)
        .atMost("ms_per_paint", ms, 0.3, "ms")
        .atMost("allocs_per_paint", double(allocationCount() - before) / double(n), 0.0, "allocations");
}
BENCHMARK(BM_EditPaint20Lines);

void BM_EditKeyToRepaint(benchmark::State& state) {
    SkinWorld& w = world();
    SkinEdit edit;
    edit.setFont(g2::Font::create(16, 400, false, "Arial"), false);
    edit.create(w.top, 41, &w.cache, "", "bskin/edit.ini", "Notes");
    ui::setWindowText(edit.window(), twentyLines());
    ui::setFocus(edit.edit());
    // An empty selection is just a caret. The backspace takes back the typed letter, so the text
    // does not grow from round to round.
    edit.setSel(200, 200);
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // A character typed and taken back, each through the hook, the edit and a paint.
        for (uintptr_t c : {uintptr_t('a'), uintptr_t(8)}) {
            // A key-down carries the key's code, which for a letter is its capital, while WM_CHAR
            // carries the character itself; backspace is 8 in both.
            ui::Message down{w.top, ui::WM_KEYDOWN, c == 8 ? uintptr_t(8) : uintptr_t('A'), 0, 0, {}};
            ui::dispatch(down);
            ui::Message ch{w.top, ui::WM_CHAR, c, 0, 0, {}};
            ui::dispatch(ch);
            // The paint is called directly below, so a queued one is dropped; otherwise such
            // messages could pile up over the rounds.
            ui::removeMessages(edit.window(), ui::WM_PAINT);
            edit.paint();
            // Counts keys, two to a round, so the figure is for one key with its paint.
            ++n;
        }
    }
    BenchGoals(state).atMost("ms_per_key", double(plat::time::highResNs() - t0) / 1e6 / double(n), 1.0, "ms");
    // The focus is taken away while the edit still exists; it is destroyed on return.
    ui::setFocus(nullptr);
}
BENCHMARK(BM_EditKeyToRepaint);

void BM_NonClientPaint400x300(benchmark::State& state) {
    SkinWorld& w = world();
    ui::Handle win = childWindow(w.top, {10, 10, 410, 310});
    // Declared before the frame that keeps a pointer to it, so it is destroyed after the frame.
    SkinFrameUser painter("bskin", &w.cache);
    CFrame frame;
    frame.init(win, &painter);
    // The cast is unchecked. It relies on the frame's hook being the only one attached to this
    // window, so do not attach another before this line.
    auto* hook = static_cast<FrameHook*>(ui::getProp(win, WindowHook::kProperty));
    // An untimed first repaint, for the same reason as in the edit's paint benchmark.
    hook->repaint(kFrameNoButton, 1);
    const long before = allocationCount();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        hook->repaint(kFrameNoButton, 1);
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    BenchGoals(state)
        .atMost("ms_per_paint", ms, 0.2, "ms")
        .atMost("allocs_per_paint", double(allocationCount() - before) / double(n), 0.0, "allocations");
    // The library may call this function several times, and without this the shared top window
    // would gather children.
    ui::destroyWindow(win);
}
BENCHMARK(BM_NonClientPaint400x300);

void BM_ScrollHookRedraw(benchmark::State& state) {
    SkinWorld& w = world();
    ui::Handle win = childWindow(w.top, {420, 10, 636, 210});
    SkinScrollUser painter("bskin", &w.cache);
    CScroll scroll;
    scroll.init(win, &painter);
    scroll.showBar(ui::SB_VERT, 1);
    // Range 0 to 100, page 10 and position 50, which puts the thumb between the two ends.
    ui::ScrollInfo si{ui::SIF_ALL, 0, 100, 10, 50, 0};
    scroll.setInfo(ui::SB_VERT, &si, 1);
    const long before = allocationCount();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        scroll.hook()->redraw(1, ScrollHook::NoPart, 1);
        ++n;
    }
    BenchGoals(state)
        .atMost("us_per_redraw", double(plat::time::highResNs() - t0) / 1000.0 / double(n), 50.0, "us")
        .atMost("allocs_per_redraw", double(allocationCount() - before) / double(n), 0.0, "allocations");
    ui::destroyWindow(win);
}
BENCHMARK(BM_ScrollHookRedraw);

void BM_HookChain(benchmark::State& state) {
    SkinWorld& w = world();
    ui::Handle win = childWindow(w.top, {10, 320, 310, 520});
    SkinFrameUser frames("bskin", &w.cache);
    SkinScrollUser bars("bskin", &w.cache);
    CFrame frame;
    CScroll scroll;
    frame.init(win, &frames);
    scroll.init(win, &bars);
    // Down the frame hook and the scroll hook to the window's own procedure.
    const ui::WindowProc proc = ui::getProc(win);
    int64_t n = 0;
    intptr_t sink = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Called directly rather than dispatched, so the figure is the chain's alone. Messages
        // from WM_USER up have no system meaning, and summing the results keeps the calls from
        // being optimised away.
        sink += proc(win, ui::WM_USER + 5, uintptr_t(n), 0);
        ++n;
    }
    benchmark::DoNotOptimize(sink);
    BenchGoals(state).atMost("ns_per_message", double(plat::time::highResNs() - t0) / double(n), 100.0, "ns");
    ui::destroyWindow(win);
}
BENCHMARK(BM_HookChain);

}  // namespace
