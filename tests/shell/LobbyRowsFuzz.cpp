// Fuzz target: session and player rows as the network gives them, through the connection
// screen's and the lobby's refreshes and the item painters. Each row is a name length byte, the
// name, a players byte (signed) and a flags byte (bit 0 open, bits 1-2 the side, bit 3 an
// aircraft of the name's reverse). Whatever the rows, every text stays inside its item.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "shell/LobbyServices.h"
#include "shell/ScreenAOW.h"
#include "shell/ScreenMPConn.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace g2 = plat::gfx2d;

namespace {
constexpr int kItemWidth = 64, kItemHeight = 16;

void put(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A dark 24-bit picture of one item.
std::string picture() {
    const int stride = kItemWidth * 3;
    std::string f(size_t(54 + stride * kItemHeight), '\x10');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f.replace(0, 54, 54, '\0');
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, kItemWidth), put32(22, kItemHeight);
    f[26] = 1, f[28] = 24;
    return f;
}

class Services : public ShellServices {
public:
    std::string dataRoot() override { return "fuzz_lobby"; }
    bool isNetProtocolAvailable(int) override { return true; }
    bool isMultiplayer() override { return true; }
};

class Lobby : public LobbyServices {
public:
    LobbyResult selectNetProtocol(int) override { return {}; }
    LobbyResult getSessions(int, LobbySessionRow* rows, int& count) override {
        if (!rows) return count = int(sessions.size()), LobbyResult{};
        count = std::min(count, int(sessions.size()));
        for (int i = 0; i < count; ++i) rows[i] = sessions[size_t(i)];
        return {};
    }
    bool getSessionPlayers(LobbyPlayerRow* rows, int& count) override {
        if (!rows) return count = int(players.size()), true;
        count = std::min(count, int(players.size()));
        for (int i = 0; i < count; ++i) rows[i] = players[size_t(i)];
        return true;
    }
    std::vector<LobbySessionRow> sessions;
    std::vector<LobbyPlayerRow> players;
};

// Any drawing right of or below the item is a text that left its rectangle.
void checkInside(SkinListBox& list, const SkinItem& item) {
    auto dc = g2::createMemoryDC(kItemWidth * 3, kItemHeight * 2);
    list.drawItem(*dc, 0, 0, kItemWidth, kItemHeight, item, false, false);
    const g2::Bitmap* b = dc->bitmap();
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x)
            if ((x >= kItemWidth || y >= kItemHeight) && b->colourAt(x, y) != 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Services services;
    static Lobby lobby;
    static const bool once = [] {
        plat::profile::set(plat::profile::Profile::Test);
        plat::fs::makeDirs("fuzz_lobby/DAT");
        put("fuzz_lobby/item.bmp", picture());
        // The text rectangles lie inside the item; the names run far past them.
        put("fuzz_lobby/DAT/screenMPConn.ini",
            "[SessionItem]\r\nbmpNormal=/item.bmp\r\nbmpSelected=/item.bmp\r\nbmpHighlighted=/item.bmp\r\n"
            "marginL=2\r\nrectPlayersText=30 0 44 16\r\nrectStatusText=46 0 64 16\r\n");
        put("fuzz_lobby/DAT/ScreenAOW.ini",
            "[PlayerItem]\r\nbmpNormal=/item.bmp\r\nbmpSelected=/item.bmp\r\nbmpHighlighted=/item.bmp\r\n"
            "marginL=2\r\ncolorText=255,255,255\r\nrectJetText=32 0 64 16\r\n");
        setShellServices(&services);
        setLobbyServices(&lobby);
        return true;
    }();
    (void)once;
    plat::ini::clearCache();
    CachedProfile::instance().clear();
    lobby.sessions.clear();
    lobby.players.clear();
    size_t at = 0;
    // Bounded as the session layer is: at most 64 rows of each.
    while (at < size && lobby.sessions.size() < 64) {
        const size_t n = data[at++];
        const std::string name(reinterpret_cast<const char*>(data + at), std::min(n, size - at));
        at += name.size();
        const int players = at < size ? int(int8_t(data[at++])) : 0;
        const int flags = at < size ? data[at++] : 0;
        lobby.sessions.push_back({name, players, (flags & 1) != 0});
        LobbyPlayerRow p;
        p.name = name;
        p.side = (flags >> 1) & 3;
        if (flags & 8) p.seatName.assign(name.rbegin(), name.rend());
        if (flags & 16) p.aircraftChoice = name;
        lobby.players.push_back(p);
    }
    {
        ShellWnd shell;
        ScreenMPConn conn(shell, 26);
        ScreenAOW aow(shell);
        for (int pass = 0; pass < 2; ++pass) {
            conn.refreshSessions();
            conn.refreshPlayers();
            aow.refreshPlayers();
        }
        if (conn.sessionList().getCount() != int(lobby.sessions.size())) __builtin_trap();
        for (int i = 0; i < conn.sessionList().getCount(); ++i) checkInside(conn.sessionList(), *conn.sessionList().getItem(i));
        for (int i = 0; i < aow.playersList().getCount(); ++i) checkInside(aow.playersList(), *aow.playersList().getItem(i));
    }
    return 0;
}
