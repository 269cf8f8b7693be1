/*
 * Holds a player's score and the rectangles its parts are drawn in, and turns kills and losses
 * into the ratio text. The constructor reads the replacement text for a player without losses from
 * the strings file, and load takes the rectangles from the layout.
 */
#include "shell/PlayerScoreItem.h"

#include "kernel/CachedProfile.h"
#include "shell/PilotRecordPanel.h"
#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace {
// One string shared by all items; each construction reads it again and overwrites it. Being local
// to the function, it is created on first use.
std::string& maxLosses() {
    static std::string s;
    return s;
}
}  // namespace

const std::string& PlayerScoreItem::maxLossesText() { return maxLosses(); }

PlayerScoreItem::PlayerScoreItem() {
    char buf[20];
    const std::string file = shellServices().dataRoot() + "/DAT/strings.ini";
    getCachedProfileString("lbDebrSummaryAOW", "maxLosses", "", buf, sizeof buf, file.c_str());
    maxLosses() = buf;
}

bool PlayerScoreItem::load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
                           const std::string& section) {
    SkinItem::load(cache, prefix, iniFile, section);
    for (const std::string& key : skin::readKeyList(iniFile, section)) {
        plat::ui::Rect* r = skin::keyIs(key, "rectPlayerName") ? &rectPlayerName
                            : skin::keyIs(key, "rectKills")    ? &rectKills
                            : skin::keyIs(key, "rectLosses")   ? &rectLosses
                            : skin::keyIs(key, "rectRatio")    ? &rectRatio
                                                               : nullptr;
        // Keys that match none of the names are skipped, and a rectangle whose key is absent keeps
        // its value.
        if (r) readIniRect(*r, iniFile, section, key);
    }
    return true;
}

void PlayerScoreItem::assign(const PlayerScoreItem& other) {
    SkinItem::assign(other);
    player = other.player;
    kills = other.kills;
    losses = other.losses;
    rectPlayerName = other.rectPlayerName;
    rectKills = other.rectKills;
    rectLosses = other.rectLosses;
    rectRatio = other.rectRatio;
}

std::string PlayerScoreItem::ratioText() const {
    // The cast avoids integer division, and two significant digits are kept: 7 kills and 3 losses
    // give "2.3". The test for zero comes before the division.
    return losses != 0 ? formatText("%.2lg", double(kills) / losses) : maxLosses();
}
