// vexa_uidemo: the toolkit's controls from "Resource\Menu\Dat\Toolkit.ini" in an 800 x 600
// window, one printed line per notification ("notify 1325 id=4 code=7 value=0").
//   vexa_uidemo [data root]      (default Resource/Menu, under the working folder)
#include <cstdio>
#include <string>

#include "ToolkitScreen.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "Resource/Menu";
    ToolkitScreen screen;
    const bool built = screen.build(root, [](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        // 1379 carries the sender's id itself; the others its window.
        const int id = msg == skin::kRadioGroupClear ? int(lParam) : ui::getId(ui::Handle(lParam));
        std::printf("notify %u id=%d code=%d value=%d\n", msg, id, int(wParam & 0xFFFF),
                    int(int16_t((wParam >> 16) & 0xFFFF)));
        std::fflush(stdout);
    });
    if (!built) return 1;
    std::printf("ready %zu controls\n", screen.count());
    std::fflush(stdout);
    return ui::run(nullptr);
}
