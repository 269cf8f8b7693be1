#include "kernel/PlayerNotice.h"

#include "platform/log.h"

namespace {
std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> l;
    return l;
}
}  // namespace

void playerNotice(const std::string& text) {
    // At the error level the log also puts the line on the console, whatever the file level.
    plat::log::write(plat::log::Level::Error, text);
    if (listener()) listener()(text);
}

void setPlayerNoticeListener(std::function<void(const std::string&)> l) { listener() = std::move(l); }
