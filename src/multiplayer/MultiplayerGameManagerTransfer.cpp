// The host's mission to every player: its name, or its file in chunks paced over the main
// loop's passes (nothing waits); the host's own mission list; and the version and data checks
// that make sure everyone flies the same program and tables.
#include <cstring>

#include "gamedb/ScenarioManager.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {
// A list item whose text is exactly this string carries the number of missions in its index
// instead of naming one, so both ends must spell it alike.
constexpr const char* kMissionCountText = "NUMBER_OF_HOST_CREATED_MISSIONS";

// Mission names are shown in the lobby: control characters become blanks, at most 28 kept.
std::string shownName(const char* text) {
    // A null text becomes an empty name, since building a std::string from a null pointer is
    // undefined.
    std::string s(text ? text : "");
    if (s.size() > size_t(MultiplayerGameManager::kNameLength)) s.resize(size_t(MultiplayerGameManager::kNameLength));
    // The cast to unsigned keeps bytes from 0x80 up out of the control range where char is signed;
    // as negative values they would be blanked too.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

// Files here resolve as every data file does: either separator, names without regard to case.
std::string missionsFolder() {
    // With no loader the folder stays empty and gets no separator; a lone "/" would turn the file
    // names appended to it into root paths.
    std::string dir = theMissionLoader ? theMissionLoader->missionsDirectory() : std::string();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir;
}
}  // namespace

std::string MultiplayerGameManager::ownVersion() { return readSimSettingString("Misc", "Version", ""); }

// The pause between two chunks grows with the number of other players: 2 players give 1000 / (3500
// / 128), cut to 36 ms, and 4 give 1000 / (3500 / 384), cut to 109 ms. The guard also keeps a
// count of 0 from producing a negative pause.
int MultiplayerGameManager::chunkPauseMs(int players) {
    if (players <= 1) return 0;
    return int(1000.0 / (3500.0 / double(players * 128 - 128)));
}

bool MultiplayerGameManager::sendSelectedMission(const std::string& missionName, int destination) {
    // The list keeps the latest 16 missions sent; the oldest entry drops out first.
    _sentMissions.push_back({std::string(), missionName, destination});
    if (_sentMissions.size() > 16) _sentMissions.erase(_sentMissions.begin());
    if (_allOutWar) sendGameSettings(destination);
    sendGameplayPrefs(destination);
    // An empty path means there is no file to transfer, and the mission goes out by name alone.
    const std::string file = _missionFileOf ? _missionFileOf(missionName) : std::string();
    if (!file.empty()) {
        sendMissionFile(file, destination);
    } else {
        GameTextMessage m(GameTextMessage::kMissionName, destination, missionName, 0);
        send(m);
    }
    return true;
}

// Opens the file, announces it with chunk 0, which carries the bare file name, and leaves the
// contents to pumpTransfer. An open _outFile marks a transfer in progress, so a second request is
// logged and dropped, not queued.
void MultiplayerGameManager::sendMissionFile(const std::string& path, int destination) {
    if (_outFile) {
        plat::log::warning("multiplayer: a mission file is being sent already; \"%s\" waits for nothing", path.c_str());
        return;
    }
    _outFile = plat::fs::open(path, "rb");
    if (!_outFile) {
        plat::log::warning("multiplayer: the mission file \"%s\" cannot be read: nothing sent", path.c_str());
        return;
    }
    const size_t slash = path.find_last_of("/\\");
    _outName = slash == std::string::npos ? path : path.substr(slash + 1);
    _outDestination = destination;
    // Index 0 belongs to the name message below, so the data starts at 1; the receiver insists on
    // an unbroken sequence.
    _outIndex = 1;
    _outTotal = 0;
    GameTextMessage first(GameTextMessage::kMissionChunk, destination, _outName, 0);
    send(first);
    // Times are in milliseconds. Setting the due time to now lets the pumpTransfer call below send
    // the first data chunk at once.
    _outDue = _clock ? _clock() : (plat::time::highResNs() / 1000000);
    pumpTransfer();
}

void MultiplayerGameManager::pumpTransfer() {
    if (!_outFile) return;
    const int64_t now = _clock ? _clock() : (plat::time::highResNs() / 1000000);
    // One pass may send several chunks to catch up: with a 36 ms pause and a pass 80 ms late, the
    // chunks due at 0, 36 and 72 all go out. With a pause of 0 the loop runs to the end of the
    // file.
    while (_outFile && now >= _outDue) {
        char chunk[GameTextMessage::kMaxChars];
        const size_t n = std::fread(chunk, 1, sizeof chunk, _outFile);
        if (n == 0) {
            // Only the low 16 bits of the byte total fit here: 70000 bytes are reported as 4464.
            GameTextMessage end(GameTextMessage::kMissionEnd, _outDestination, _outName, int(_outTotal & 0xFFFF));
            send(end);
            std::fclose(_outFile);
            _outFile = nullptr;
            return;
        }
        GameTextMessage m(GameTextMessage::kMissionChunk, _outDestination, std::string_view(chunk, n), _outIndex++);
        send(m);
        _outTotal += long(n);
        // The next due time is counted from the previous one, not from now, so a late pass does
        // not slow the overall rate.
        _outDue += chunkPauseMs(_playerCount);
    }
}

void MultiplayerGameManager::onMissionNameText(const std::string& name) {
    onHostMission(shownName(name.c_str()));
    // The name only ever selects a mission of the list.
    selectMissionNamed(_hostMissionName);
}

// Leaves _receiveCount and _receiveTotal alone on purpose: onMissionFileChunk calls this after
// counting chunk 0, and a reset here would make chunk 1 look out of order.
void MultiplayerGameManager::closeReceiveFile() {
    _receiving = false;
    _received.clear();
    _receiveTarget.clear();
}

// Drops the partial data and resets both counters so that a later transfer can start at chunk 0,
// then leaves the session before notifying.
void MultiplayerGameManager::failTransfer(const char* why) {
    plat::log::warning("multiplayer: the mission transfer failed: %s", why);
    closeReceiveFile();
    _receiveCount = 0;
    _receiveTotal = 0;
    sendLeave();
    notify(kTransferFailed);
}

// _receiveCount is the index expected next. Chunk 0 starts a transfer and the later ones append to
// _received in memory; nothing reaches the disk until onMissionFileEnd.
void MultiplayerGameManager::onMissionFileChunk(const GameTextMessage& m) {
    if (m.index() != _receiveCount) {
        failTransfer("a chunk out of order");
        return;
    }
    ++_receiveCount;
    if (m.index() == 0) {
        // The host's file name is not used: the received mission always has the same file.
        showChatText(predefinedText(32));
        closeReceiveFile();
        _receiveTarget = _receivedPath.empty() ? missionsFolder() + ScenarioManager::kReceivedMissionFile : _receivedPath;
        _receiving = true;
        return;
    }
    if (!_receiving) return;
    const size_t n = std::strlen(m.text());
    // Tested before appending, so the buffer never grows past the limit; a file of exactly
    // kReceiveLimit bytes still passes.
    if (_receiveTotal + long(n) > kReceiveLimit) {
        failTransfer("the mission file is larger than 1 MB");
        return;
    }
    _received.append(m.text(), n);
    _receiveTotal += long(n);
}

void MultiplayerGameManager::onMissionFileEnd() {
    if (!_receiving) {
        plat::log::warning("multiplayer: the end of a mission transfer that did not begin: ignored");
        return;
    }
    // The write must come before closeReceiveFile, which clears both the target path and the
    // bytes. The mission is selected last, once its file is complete on disk.
    if (!plat::fs::writeFileAtomic(_receiveTarget, _received)) {
        failTransfer("the received mission file cannot be written");
        return;
    }
    closeReceiveFile();
    _receiveCount = 0;
    _receiveTotal = 0;
    showChatText(predefinedText(33));
    selectMissionNamed(ScenarioManager::kUserMission);
}

void MultiplayerGameManager::onHostMissionListItem(const GameTextMessage& m) {
    if (std::strcmp(m.text(), kMissionCountText) == 0) {
        // The count is capped at kHostMissionLimit, and the list is rebuilt with that many empty
        // names, which discards earlier ones. Later items fill the slots by index, in whatever
        // order they arrive.
        _hostMissionCount = m.index() < kHostMissionLimit ? m.index() : kHostMissionLimit;
        _hostMissions.assign(size_t(_hostMissionCount), std::string());
        return;
    }
    // An index at or past the count is ignored: after a count of 3, only 0 to 2 are stored.
    if (m.index() < _hostMissionCount) _hostMissions[size_t(m.index())] = shownName(m.text());
}

// Clamps n to the range from 0 to the host's count, replaces the contents of out and returns how
// many names it now holds. The iterator arithmetic relies on _hostMissions having
// _hostMissionCount entries.
int MultiplayerGameManager::copyHostMissionNames(std::vector<std::string>& out, int n) const {
    if (n > _hostMissionCount) n = _hostMissionCount;
    if (n < 0) n = 0;
    out.assign(_hostMissions.begin(), _hostMissions.begin() + n);
    return n;
}

void MultiplayerGameManager::selectHostMission(const std::string& name) {
    if (!_isHost) return;
    onHostMission(name);
    GameTextMessage m(GameTextMessage::kHostMissionChosen, kEveryPlayer, name, 0);
    send(m);
}

void MultiplayerGameManager::checkVersion(const std::string& hostVersion) {
    const std::string own = _versionSource ? _versionSource() : ownVersion();
    // The versions are compared as plain text, so any difference in spelling counts. A machine
    // with no version of its own skips the comparison.
    if (own.empty() || own == hostVersion) return;
    plat::log::warning("multiplayer: the host runs version \"%s\", this machine \"%s\": leaving", hostVersion.c_str(),
                       own.c_str());
    sendLeave();
    notify(kCheckFailed);
}

uint32_t MultiplayerGameManager::computeDataCheck() const {
    if (_dataCheckSource) return _dataCheckSource();
    return dataCheckOf(missionsFolder());
}

// The tables' structure and the simulation tables every mission loads its entities from. The
// administration tables are left out: every program rewrites them with its pilot's figures and
// saved missions, so two players who had flown anything differed there.
uint32_t MultiplayerGameManager::dataCheckOf(const std::string& folder) {
    // FNV-1a over each file's name and bytes; both sides compute it alike.
    uint32_t h = 2166136261u;
    // Works byte by byte with wrapping 32-bit arithmetic, so the size of the read buffer does not
    // affect the result.
    const auto mix = [&h](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    };
    // The order of the names is part of the result, so every machine must use the same list in the
    // same order.
    for (const char* name : {"TablesStruct.ini", "Simulation.ini"}) {
        // The + 1 mixes in the terminating zero, which separates the name from the contents.
        mix(reinterpret_cast<const unsigned char*>(name), std::strlen(name) + 1);
        std::FILE* f = plat::fs::open(folder + name, "rb");
        // A missing file has still contributed its name, and the check goes on with the next one.
        if (!f) continue;
        unsigned char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) mix(buf, n);
        std::fclose(f);
    }
    return h;
}

void MultiplayerGameManager::sendDataCheck() {
    DataCheckMessage m(computeDataCheck(), kEveryPlayer);
    send(m);
}

void MultiplayerGameManager::onDataCheck(uint32_t value) {
    _hostDataCheck = value;
    _hostDataCheckReceived = true;
    // The host only records the value; the comparison and the leaving are for clients.
    if (_isHost) return;
    const uint32_t own = computeDataCheck();
    if (own == value) return;
    plat::log::warning("multiplayer: the host's data check %08x differs from this machine's %08x: leaving", value, own);
    sendLeave();
    notify(kCheckFailed);
}
