#include "kernel/PlayerNotice.h"

#include <cstdio>

#include "platform/dbg.h"

namespace {
std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> l;
    return l;
}
}  // namespace

void playerNotice(const std::string& text) {
    std::fprintf(stderr, "vexa: %s\n", text.c_str());
    std::fflush(stderr);
    plat::dbg::debugOut("vexa: " + text + "\n");
    if (listener()) listener()(text);
}

void setPlayerNoticeListener(std::function<void(const std::string&)> l) { listener() = std::move(l); }
