// Fuzz target: bytes as operations on a multi-line skinned edit field with a scroll bar — keys,
// characters, clicks, drags, window texts and selections — each followed by a paint. The edit
// control's answers must stay inside its text, and no read may pass it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "ui/SkinEdit.h"

namespace ui = plat::ui;

namespace {

// Dispatching a message can post another, so the cap of 64 keeps a self-feeding queue from hanging
// the run; whatever is left waits for the next call.
void drain() {
    ui::Message m;
    for (int i = 0; i < 64 && ui::peek(m); ++i) ui::dispatch(m);
}

// Puts x in the low 16 bits and y in the high 16, the layout of a mouse message's position:
// pack(30, 20) gives 0x0014001E. The uint16_t casts stop a negative x from spilling into y.
intptr_t pack(int x, int y) { return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// Aborts, which the fuzzer reports as a crash, when an answer contradicts the text length n. Empty
// text still counts as one line, and n characters can make at most n + 1 lines.
void checkAnswers(ui::Handle e) {
    const size_t n = ui::getEditText(e).size();
    uint32_t a = 0, b = 0;
    ui::send(e, ui::EM_GETSEL, uintptr_t(&a), intptr_t(&b));
    if (a > b || b > n) std::abort();
    const intptr_t lines = ui::send(e, ui::EM_GETLINECOUNT, 0, 0);
    if (lines < 1 || lines > intptr_t(n) + 1) std::abort();
    const intptr_t first = ui::send(e, ui::EM_GETFIRSTVISIBLELINE, 0, 0);
    if (first < 0 || first >= lines) std::abort();
    for (intptr_t l = 0; l < lines; ++l) {
        const intptr_t at = ui::send(e, ui::EM_LINEINDEX, uintptr_t(l), 0);
        if (at < 0 || at > intptr_t(n)) std::abort();
    }
    // One past the last line must be refused with -1, not answered with an offset.
    if (ui::send(e, ui::EM_LINEINDEX, uintptr_t(lines), 0) != -1) std::abort();
    const intptr_t c = ui::send(e, ui::EM_CHARFROMPOS, 0, pack(30, 20));
    if ((c & 0xFFFF) > intptr_t(n)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process: the window and the ini file serve every later input, while the field
    // is built anew each time.
    static ui::Handle top = [] {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        plat::fs::makeDirs("fz");
        FILE* f = std::fopen("fz/edit.ini", "wb");
        if (f) {
            const char text[] = "[Notes]\r\nrect=10,10,210,74\r\nrectEdit=4,0,184,64\r\nMultiline=1\r\nScrollBar=Bar\r\n"
                                "[Bar]\r\nstyle=right\r\n";
            std::fwrite(text, 1, sizeof text - 1, f);
            std::fclose(f);
        }
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 320, 200};
        return ui::createWindow(p);
    }();
    static BitmapCache cache;
    SkinEdit field;
    if (!field.create(top, 5, &cache, "", "fz/edit.ini", "Notes")) std::abort();
    ui::setFocus(field.edit());
    size_t i = 0;
    // Past the end it yields 0, so an operation cut short still runs, with zero arguments.
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    int ops = 0;
    while (i < size && ops++ < 512) {
        const uint8_t op = next();
        switch (op % 7) {
            case 0: {
                ui::Message m{top, ui::WM_KEYDOWN, uintptr_t(next()), 0, 0, {}};
                ui::dispatch(m);
                break;
            }
            case 1: {
                ui::Message m{top, ui::WM_CHAR, uintptr_t(next()), 0, 0, {}};
                ui::dispatch(m);
                break;
            }
            case 2:
            case 3: {
                // A click, or a press, a move and a release: a drag.
                const int x = next(), y = next() % 100;
                ui::Message d{top, ui::WM_LBUTTONDOWN, 1, pack(x, y), 0, {}};
                ui::dispatch(d);
                if (op % 7 == 3) {
                    ui::Message mv{top, ui::WM_MOUSEMOVE, 1, pack(next(), next() % 100), 0, {}};
                    ui::dispatch(mv);
                }
                ui::Message u{top, ui::WM_LBUTTONUP, 0, pack(x, y), 0, {}};
                ui::dispatch(u);
                break;
            }
            case 4: {
                const size_t len = next();
                // Clamped to the bytes left: a length of 200 with 50 remaining takes 50.
                std::string s(reinterpret_cast<const char*>(data) + i, std::min(len, size - i));
                i += s.size();
                ui::setWindowText(field.window(), s);
                break;
            }
            case 5: {
                // Spans -384 to 381, so negative, reversed and past-the-end selections all occur.
                const int a = int(int8_t(next())) * 3, b = int(int8_t(next())) * 3;
                field.setSel(a, b);
                break;
            }
            default:
                field.onScroll(next() % 16);
                break;
        }
        // Queued messages are handled first, so the checks see the state they leave behind.
        drain();
        if (!field.edit()) std::abort();
        checkAnswers(field.edit());
        field.paint();
    }
    // Destroyed before the last drain, so that messages this posts are less likely to reach the
    // next input through the shared window.
    field.destroy();
    drain();
    return 0;
}
