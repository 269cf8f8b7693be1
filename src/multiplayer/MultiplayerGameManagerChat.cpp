// Chat lines to an audience, the pre-defined texts with their placeholders, the lines shown on
// the in-flight message lines, and the players' names, which the host keeps unique.
#include <cctype>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "MCockpit/MessageLines.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"

namespace {
// Lines of up to 39 characters are shown whole. From 40 on, showLines splits them.
constexpr int kWrap = 40;
constexpr size_t kShownKept = 40;
constexpr size_t kSentKept = 64;
// The position in this table is the number that travels in PredefinedChatMessage, and each machine
// looks it up in its own texts. The code below also uses 3, 20, 21, 22 and 30 directly, so an
// entry inserted or moved would change what those show.
constexpr const char* kKeys[MultiplayerGameManager::kPredefinedTexts] = {
    "PRE_DEF_CODE_F1", "PRE_DEF_CODE_F2", "PRE_DEF_CODE_F3", "PRE_DEF_CODE_F4", "PRE_DEF_CODE_F5",
    "PRE_DEF_CODE_F6", "PRE_DEF_CODE_F7", "PRE_DEF_CODE_F8", "PRE_DEF_CODE_F9", "PRE_DEF_CODE_F10",
    "PRE_DEF_CODE_F11", "PRE_DEF_CODE_F12", "PRE_DEF_JOIN_MSG", "PRE_DEF_LEAVE_MSG",
    "PRE_DEF_MISSION_LOADED_MSG", "PRE_DEF_NEXT_MISSION_MSG", "PRE_DEF_READY_TO_FLY_MSG",
    "PRE_DEF_PLANE_CHOSEN_MSG", "PRE_DEF_JOIN_RED_SIDE_MSG", "PRE_DEF_JOIN_BLUE_SIDE_MSG", "PRE_DEF_NO_TARGET_MSG",
    "PRE_DEF_ENTERED_LOBBY_MSG", "PRE_DEF_SUCCESSFULLY_JOINED_MSG", "PRE_DEF_WAS_SHOT_DOWN_BY_MSG",
    "PRE_DEF_SHOT_DOWN_BY_MSG", "PRE_DEF_WAS_CRASHED_MSG", "PRE_DEF_REJOINED_MSG", "PRE_DEF_WAITING_FOR_FLY_MSG",
    "PRE_DEF_CHOOSE_FORMATION_MSG", "PRE_DEF_CHOOSE_PLANE_MSG", "PRE_DEF_CALLSIGN_CHANGED_MSG",
    "PRE_DEF_EJECTED_MSG", "PRE_DEF_RECEIVING_MISSION_MSG", "PRE_DEF_RECEIVE_SUCCESS_MSG",
};

// Names and chat lines are shown, never interpreted: control characters become blanks.
std::string printable(const char* text, size_t limit) {
    std::string s(text ? text : "");
    if (s.size() > limit) s.resize(limit);
    // The cast keeps bytes from 0x80 up. Where char is signed they are negative and would
    // otherwise count as control characters.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

// Each "%" in turn takes the next value; once they run out the rest is kept as it is. A text
// from a file is never a format.
std::string fill(const std::string& text, const std::string* values, int count) {
    std::string out;
    int used = 0;
    // Only the source text is scanned, so a "%" inside an inserted name is copied and does not
    // take the next value.
    for (char c : text) {
        if (c == '%' && used < count) out += values[used++];
        else out += c;
    }
    return out;
}

}  // namespace

void MultiplayerGameManager::loadChatMessages() {
    // Clearing comes first, so a missing setting or file leaves the texts empty instead of keeping
    // those of an earlier load.
    for (std::string& t : _predefined) t.clear();
    const std::string file = readSimSettingString("Communication", "ChatMsgsFile", "");
    if (file.empty()) return;
    plat::ini::View view(plat::fs::resolve(file));
    if (!view.found()) return;
    for (int i = 0; i < kPredefinedTexts; ++i) _predefined[i] = printable(view.getString("pre def msgs", kKeys[i], "").c_str(), 63);
}

void MultiplayerGameManager::setPredefinedText(int i, const std::string& text) {
    if (i >= 0 && i < kPredefinedTexts) _predefined[i] = printable(text.c_str(), 63);
}

const std::string& MultiplayerGameManager::predefinedText(int i) const {
    // The function returns a reference, so the empty answer for an index out of range must outlive
    // the call.
    static const std::string none;
    return i >= 0 && i < kPredefinedTexts ? _predefined[i] : none;
}

// ---- Sending ----

void MultiplayerGameManager::sendToAudience(NetMessage& m, int audience) {
    const int own = localSide();
    // In this mode the other sides means everyone, including players with no side or the same
    // side.
    if (audience == 2 && _allOutWar) audience = 0;
    switch (audience) {
    case 0:
        m.setDestination(kEveryPlayer);
        send(m);
        return;
    case 1:
    case 2:
        // Without a side of its own this machine has neither allies nor opponents, so the message
        // is dropped without a notice.
        if (!own) return;
        for (int p = 1; p <= 16; ++p) {
            if (p == _localPlayer || !slot(p).number) continue;
            const int side = slot(p).side;
            // With own side 1, audience 1 reaches side 1 only. Audience 2 reaches side 2 and skips
            // sides 0 and 1.
            if (audience == 1 ? side != own : (side == 0 || side == own)) continue;
            // One message object is readdressed for each recipient, so on return it carries the
            // last destination used.
            m.setDestination(p);
            send(m);
        }
        return;
    case 3: {
        CEntity* target = getLockedTargetOfOwnAircraft();
        if (!target) {
            showChatText(predefinedText(20));
            return;
        }
        const int p = getPlayerOfEntity(packedIdOf(target));
        if (!validPlayer(p) || p == _localPlayer) return;  // nobody flies it: the line is lost
        m.setDestination(p);
        send(m);
        return;
    }
    default: return;
    }
}

void MultiplayerGameManager::sendChatText(const std::string& text, int audience, int plain) {
    _sentChat.push_back(text);
    if (_sentChat.size() > kSentKept) _sentChat.erase(_sentChat.begin());
    // The plain flag travels as the message's index, where onChatText tests it for 1.
    GameTextMessage m(GameTextMessage::kChat, kEveryPlayer, text, plain ? 1 : 0);
    sendToAudience(m, audience);
}

void MultiplayerGameManager::sendPredefinedChat(int number, int audience, int showLocally) {
    if (number < 0 || number >= kPredefinedTexts) return;
    _predefinedChat.push_back(number);
    if (_predefinedChat.size() > kSentKept) _predefinedChat.erase(_predefinedChat.begin());
    CEntity* target = getLockedTargetOfOwnAircraft();
    // Text 3 describes the target and audience 3 addresses its pilot, so either one needs a locked
    // target. The other texts go out without one.
    if (!target && (number == 3 || audience == 3)) {
        showChatText(predefinedText(20));
        return;
    }
    PredefinedChatMessage m(number, packedIdOf(target), 0, 0, kEveryPlayer);
    sendToAudience(m, audience);
    // The local copy takes the receivers' path and appears even when sendToAudience found nobody
    // to send to.
    if (showLocally) onPredefinedChat(m, _localPlayer);
}

// ---- Receiving and showing ----

void MultiplayerGameManager::onChatText(const GameTextMessage& m, int sender) {
    // The text is cleaned again on arrival, since it comes from another machine. The cut at 160
    // applies to the text alone; showPlayerChat then limits the line with its name to 143.
    showPlayerChat(printable(m.text(), 160), sender, m.index() == 1);
}

void MultiplayerGameManager::onPredefinedChat(const PredefinedChatMessage& m, int sender) {
    showPlayerChat(formatPredefined(m.index(), m.value1(), m.value2(), m.value3()), sender, false);
}

std::string MultiplayerGameManager::formatPredefined(int number, uint32_t value1, int value2, int value3) const {
    const std::string& text = predefinedText(number);
    if (number == 3) {
        // The target report: what it is, its clock direction from the own aircraft, its range.
        CEntity* e = value1 ? EntityRegistry::findByPackedId(value1) : nullptr;
        std::string v[3];
        // An entity this machine does not have inserts nothing where its values would stand.
        if (!e) return fill(text, v, 3);
        v[0] = e->descriptor() && e->descriptor()->name() ? e->descriptor()->name() : "";
        CEntity* own = getEntityOfPlayer(_localPlayer);
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (own && own->motion() && e->motion()) {
            // Both positions are taken at the same simulation time, so the bearing and range
            // belong to one moment.
            const Pose a = own->motion()->getLocation(SimTime(t)), b = e->motion()->getLocation(SimTime(t));
            const double dx = b.position.x - a.position.x, dy = b.position.y - a.position.y;
            // With x as the first argument the angle runs from the +y axis towards +x, and
            // subtracting the yaw makes it relative to the nose. A target at dx 100, dy 0 with yaw
            // 0 gives a quarter turn, which is 3 o'clock.
            double rel = std::atan2(dx, dy) - a.angles.yaw.value();
            while (rel < 0) rel += 2 * 3.14159265358979323846;
            // Rounding can reach 12, which the remainder turns into 0 and the next line shows as
            // 12. For example, 350 degrees is 11.67, rounds to 12 and reads 12 o'clock.
            const int clock = int(std::lround(rel / (2 * 3.14159265358979323846) * 12.0)) % 12;
            v[1] = std::to_string(clock == 0 ? 12 : clock);
            // Height is left out and the fraction is cut off: a distance of 5000 gives 2.69 and
            // shows 2.
            v[2] = std::to_string(int(std::sqrt(dx * dx + dy * dy) / 1852.0));
        }
        return fill(text, v, 3);
    }
    std::string v[3];
    // The first value can also be a packed entity id. Anything above 16 becomes 0 before the
    // conversion to int, so it inserts an empty text and not a player's name.
    const int players[3] = {value1 <= 16u ? int(value1) : 0, value2, value3};
    for (int i = 0; i < 3; ++i) v[i] = validPlayer(players[i]) ? getPlayerName(players[i]) : std::string();
    return fill(text, v, 3);
}

void MultiplayerGameManager::addShownLine(const std::string& line) {
    _shownChat.push_back(line);
    if (_shownChat.size() > kShownKept) _shownChat.erase(_shownChat.begin());
    if (theMessageLines) theMessageLines->addLine(line);
}

void MultiplayerGameManager::showLines(std::string line) {
    // While the message lines are switched off a line is dropped altogether and does not enter the
    // shownChat history either. With no message lines object it is still recorded.
    if (theMessageLines && !theMessageLines->enabled()) return;
    if (!line.empty()) line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    if (int(line.size()) < kWrap) {
        addShownLine(line);
        return;
    }
    size_t blank = 0;
    // The search stops before index 0, so a leading blank cannot produce an empty first piece.
    for (size_t i = kWrap - 1; i > 0; --i)
        if (line[i] == ' ') {
            blank = i;
            break;
        }
    std::string rest;
    if (blank) {
        addShownLine(line.substr(0, blank));
        rest = line.substr(blank + 1);
    } else {
        addShownLine(line.substr(0, kWrap - 1));
        rest = line.substr(kWrap - 1);
    }
    // Later pieces keep their trailing blank and may hold 40 characters, while the first holds at
    // most 39. A line of 100 characters without blanks becomes 39, 40 and 21. Each pass removes at
    // least two characters, so the loop ends.
    while (int(rest.size()) >= kWrap) {
        size_t cut = kWrap;
        for (size_t i = kWrap - 1; i > 0; --i)
            if (rest[i] == ' ') {
                cut = i + 1;
                break;
            }
        addShownLine(rest.substr(0, cut));
        rest.erase(0, cut);
    }
    if (!rest.empty()) addShownLine(rest);
}

void MultiplayerGameManager::showPlayerChat(const std::string& text, int sender, bool plain) {
    std::string line;
    // Lines of the local player carry no name, and neither do those of a sender whose name is
    // still empty.
    const std::string name = sender != _localPlayer ? getPlayerName(sender) : std::string();
    if (!name.empty()) line = name + (plain ? " " : " : ");
    line += text;
    if (line.size() > 143) line.resize(143);
    showLines(line);
}

void MultiplayerGameManager::showChatText(const std::string& text) { showLines(text.substr(0, 160)); }

// ---- Names ----

void MultiplayerGameManager::setPlayerName(const std::string& name) {
    _localName = printable(name.c_str(), kNameLength);
    // Before the own number and the host's slot are known the name is only stored. The host itself
    // needs no filled slot.
    if (validPlayer(_localPlayer) && (slot(kHostPlayer).number || _isHost)) announceName();
}

void MultiplayerGameManager::announceName() {
    if (_isHost) {
        onNameAnnounced(_localName, validPlayer(_localPlayer) ? _localPlayer : kHostPlayer);
        return;
    }
    GameTextMessage m(GameTextMessage::kNameAnnounced, kHostPlayer, _localName, 0);
    send(m);
}

void MultiplayerGameManager::askName(int player) {
    // Announcing the own name also serves to learn the host's, because the host answers an
    // announcement with the names it already holds.
    if (player == kHostPlayer) announceName();
    else if (validPlayer(player)) sendCommand(58, 0, 0, 0, player);
}

void MultiplayerGameManager::onNameAnnounced(const std::string& name, int p) {
    if (!validPlayer(p)) return;
    std::string t = printable(name.c_str(), kNameLength);
    bool clash = false;
    for (int q = 1; q <= 16; ++q)
        if (q != p && slot(q).number && plat::crt::stricmp(slot(q).name, t.c_str()) == 0) clash = true;
    if (clash) {
        const std::string digits = std::to_string(p);
        // Player 5 announcing "Viper" while another slot holds "viper" becomes "Viper5". If name
        // and digits together exceed 27 characters, the name is replaced and becomes "Bear_5".
        if (t.size() + digits.size() > 27) t = "Bear_";
        t += digits;
    }
    GameTextMessage m(GameTextMessage::kNameAssigned, kEveryPlayer, t, p);
    send(m);
    // The host applies the assignment to its own slots directly, by the same function that handles
    // an assigned name.
    onNameAssigned(t, p);
    if (p == _localPlayer) return;
    // The announcing player may be new and lack the others' names, so each named slot is sent to
    // that player alone.
    for (int q = 1; q <= 16; ++q) {
        if (q == p || !slot(q).number || !slot(q).name[0]) continue;
        GameTextMessage other(GameTextMessage::kNameAssigned, p, slot(q).name, q);
        send(other);
    }
}

void MultiplayerGameManager::onNameAssigned(const std::string& name, int p) {
    if (!validPlayer(p)) return;
    // 31 characters and the terminator fill the slot's 32-byte name.
    const std::string t = printable(name.c_str(), 31);
    // The host repeats names whenever someone announces, so an unchanged one must end here or its
    // chat line would appear again.
    if (t == slot(p).name) return;
    // The host may have altered the announced name, so the local copy follows the assignment and
    // the player is told the new one.
    if (p == _localPlayer && _localName != t) {
        _localName = t;
        showChatText(predefinedText(30) + t);
    }
    setPlayerName(p, t);
    if (p == _localPlayer) {
        if (!_isHost) showChatText(predefinedText(22) + _sessionName);
    } else {
        showChatText(t + predefinedText(21));
    }
}
