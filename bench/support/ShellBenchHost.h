#pragma once
// The shell benchmarks' shared set-up: the screens' layouts generated into Menu, and the shell
// on an 800 x 600 popup. The bench target defines VEXA_UIGEN and VEXA_SOURCE_DIR.
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/video/ui.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace benchshell {

// Aborts when the generator fails: the screens would open without their layouts.
inline void makeLayouts(std::initializer_list<const char*> layouts) {
    for (const char* layout : layouts) {
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Menu >/dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
}

// A fixture opens the host once its files and other services are set, and closes it before it
// clears them.
struct ShellHost {
    void open(ShellServices& services, int screen) {
        setShellServices(&services);
        plat::ui::CreateParams p;
        p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
        p.rect = {0, 0, 800, 600};
        main = plat::ui::createWindow(p);
        shell.create(screen, main, nullptr);
        drain();
    }
    void close() {
        shell.destroy();
        plat::ui::destroyWindow(main);
        setShellServices(nullptr);
    }
    static void drain() {
        plat::ui::Message m;
        while (plat::ui::peek(m)) plat::ui::dispatch(m);
    }
    plat::ui::Handle main = nullptr;
    ShellWnd shell;
};

}  // namespace benchshell
