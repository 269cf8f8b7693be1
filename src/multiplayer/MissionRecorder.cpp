/*
 * Records a flight into a single file and replays it forward, backward or from a chosen moment.
 * One track holds game messages and another camera views; stop() closes both, and finishRecording
 * joins them as header, entity track, events index, optional user mission and camera track.
 * openRecording checks those sections and enters Playing, after which play() starts the tracks
 * that playReverse() depends on. drainPlayback then applies the records that are due, and seek
 * does so along a frozen clock. A camera segment filmed during a replay reaches a file only
 * through saveAs.
 */
#include "multiplayer/MissionRecorder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimulationClock.h"
#include "SoundUnit/SpeechManager.h"
#include "camera/CameraManager.h"
#include "debrief/MissionDebrief.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/FileHelpers.h"
#include "kernel/GameplayOptions.h"
#include "kernel/TempFile.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/InverseRecord.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/PlaybackClock.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/log.h"

namespace {
constexpr int kCameraPlayer = 6;
constexpr int kCameraCockpit = 11;
constexpr int kCameraExternal = 13;
constexpr int kLookForward = 21;
constexpr int kControlledAircraft = 28;
// A marker record: L, the time, 6 message bytes, L.
constexpr int kMarkerRecordBytes = 16;

double clockTime() { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Null when the running clock is not a PlaybackClock, so play() and playReverse() test it before
// they turn the clock around.
PlaybackClock* playbackClock() { return dynamic_cast<PlaybackClock*>(theSimulationClock); }

ScenarioManager* scenario() { return theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr; }

// Leaves the file positioned at its end. finishRecording depends on this: it takes a section's
// offset here and writes the section straight after, without another seek.
int64_t fileLength(std::FILE* f) {
    std::fseek(f, 0, SEEK_END);
    return int64_t(std::ftell(f));
}

// Appends the whole source in 16 KB blocks; false when it cannot be read.
bool appendFile(std::FILE* out, const std::string& source, int64_t dropTail = 0) {
    std::FILE* in = plat::fs::open(source, "rb");
    if (!in) return false;
    // A dropTail as long as the source or longer leaves nothing to copy, and the call still
    // succeeds.
    int64_t left = fileLength(in) - dropTail;
    std::fseek(in, 0, SEEK_SET);
    char block[16384];
    bool ok = true;
    while (left > 0) {
        const size_t want = size_t(left < int64_t(sizeof block) ? left : int64_t(sizeof block));
        const size_t got = std::fread(block, 1, want, in);
        if (got == 0 || std::fwrite(block, 1, got, out) != got) {
            ok = false;
            break;
        }
        left -= int64_t(got);
    }
    std::fclose(in);
    return ok;
}

// The finished working file takes the target's place in one step; an earlier file stays
// whole until then.
bool replaceWith(const std::string& working, const std::string& target) {
    // The bytes must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file whose contents never arrived.
    if (!plat::fs::syncFile(working)) return false;
    std::error_code ec;
    std::filesystem::rename(plat::fs::resolve(working), plat::fs::resolve(target), ec);
    return !ec;
}

std::string tempPath(const char* name) { return getScenarioFilePath(name); }

// Accepts both separators and returns an empty text for a bare file name, which callers take to
// mean that there is no folder to make.
std::string folderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A trailing end marker of a camera segment, so the spliced track plays on past it.
int64_t trailingMarkerBytes(const std::string& path) {
    RecordFile f;
    if (!f.openRead(path) || f.fileSize() < kMarkerRecordBytes) return 0;
    f.seek(f.fileSize());
    if (!f.stepBack()) return 0;
    uint8_t record[RecordTrack::kPendingBytes];
    // readRecord leaves out the two framing length bytes, so a 16-byte marker record reads as 14.
    const int length = f.readRecord(record);
    if (length != kMarkerRecordBytes - 2) return 0;
    // The six-bit message identifier follows the 8-byte time: its low two bits are the top of byte
    // 8, its high four the bottom of byte 9. With 0x40 and 0x05 this gives 1 | (5 << 2) = 21.
    const int id = (record[8] >> 6) | ((record[9] & 0x0F) << 2);
    return id == RecordTrack::kMarkerId ? kMarkerRecordBytes : 0;
}
}  // namespace

// The fields fill 40 bytes in little-endian order: the length at 0, three offsets at 8, 12 and 16,
// two flag bytes at 20 and 21, two bytes of padding, three settings from 24 and the version at 36.
// read() uses the same fixed positions, so a change here must be made there too.
void RecordingHeader::write(uint8_t* out) const {
    std::string s;
    plat::le::putF64(s, length);
    plat::le::put32(s, indexOffset);
    plat::le::put32(s, cameraOffset);
    plat::le::put32(s, userMissionOffset);
    s.push_back(char(userMission));
    s.push_back(char(allOutWar));
    plat::le::put16(s, 0);
    for (uint32_t v : settings) plat::le::put32(s, v);
    plat::le::put32(s, version);
    std::memcpy(out, s.data(), kBytes);
}

void RecordingHeader::read(const uint8_t* in) {
    length = plat::le::getF64(in);
    indexOffset = plat::le::get32(in + 8);
    cameraOffset = plat::le::get32(in + 12);
    userMissionOffset = plat::le::get32(in + 16);
    userMission = in[20];
    allOutWar = in[21];
    for (int i = 0; i < 3; ++i) settings[i] = plat::le::get32(in + 24 + 4 * i);
    version = plat::le::get32(in + 36);
}

// The sections must lie in file order, each offset at or after the one before, and none may start
// inside the header. Equal offsets are accepted, so a recording without a user mission has
// userMissionOffset equal to cameraOffset.
bool RecordingHeader::fits(int64_t fileSize) const {
    return std::isfinite(length) && indexOffset >= uint32_t(kBytes) && indexOffset <= userMissionOffset &&
           userMissionOffset <= cameraOffset && int64_t(cameraOffset) <= fileSize;
}

MissionRecorder::MissionRecorder() { reset(); }
MissionRecorder::~MissionRecorder() = default;

// The header, the events and the reason for a refused open are left as they are. The camera times
// become -1 because the code tests them with >= 0 to see whether a segment was started or ended.
void MissionRecorder::reset() {
    _state = Idle;
    _reverse = false;
    _tracksNotOpened = true;
    _path.clear();
    _cameraRecordStart = _cameraRecordEnd = -1.0;
    _paused = false;
    _seeking = false;
    _recordNextMission = false;
}

bool MissionRecorder::startRecording(const std::string& name) {
    _missionRecorded = _recordNextMission;
    // onMissionLoad collects load events for every mission, so they are dropped here when this one
    // is not going to be recorded.
    if (_state == Playing || !_recordNextMission) {
        _missionTrack.clearLoadEvents();
        return false;
    }
    // A run killed while recording leaves its working files behind.
    if (_state != Recording)
        for (const char* stale : {kDirectorFile, kIndexFile, kDirectorTailFile}) deleteFile(tempPath(stale));
    _path = getScenarioFilePath(name);
    const std::string folder = folderOf(_path);
    if (!folder.empty()) makeDirectories(folder);
    // The entity track grows under the target's name with "~" added, in the same folder, so
    // finishRecording can complete it in place and then rename it over the target.
    _missionTrack.startRecording(_path + "~");
    _directorTrack.startRecording(tempPath(kDirectorFile));
    _state = Recording;
    return true;
}

bool MissionRecorder::setFileName(const std::string& name) {
    if (_state != Recording) return false;
    _fileName = name;
    return true;
}

void MissionRecorder::writeMarker(int kind) {
    _markers.push_back(kind);
    _missionTrack.writeMarker(kind);
    _directorTrack.writeMarker(kind);
}

bool MissionRecorder::stop() {
    // Returning before reset() keeps _recordNextMission set, so a request to record survives a
    // stop() made while nothing runs.
    if (_state == Idle) return true;
    const bool wasRecording = _state == Recording;
    _state = Idle;
    // Both tracks must be shut down before finishRecording, which opens their files again by name.
    // reset() has to come after it, because it clears the _path that finishRecording builds those
    // names from.
    _missionTrack.shutDown();
    _directorTrack.shutDown();
    if (wasRecording)
        finishRecording();
    else if (theMultiplayerGameManager)
        theMultiplayerGameManager->setAllOutWar(false);
    reset();
    return true;
}

void MissionRecorder::finishRecording() {
    const std::string working = _path + "~";
    const std::string director = tempPath(kDirectorFile);
    std::FILE* out = plat::fs::open(working, "r+b");
    if (!out) {
        plat::log::warning("recording %s cannot be completed: %s does not open", _path.c_str(), working.c_str());
        deleteFile(director);
        return;
    }
    // The events index: the count record, then one record per debrief entry.
    std::vector<std::pair<int, std::string>> results;
    if (theMissionLoader && theMissionLoader->debriefManager()) results = theMissionLoader->debriefManager()->getResultList();
    const double offset = theSimulationClock ? theSimulationClock->getTimeOffset() : 0.0;
    std::string index;
    // Each index record carries its length in a byte at both ends. The count record is 4, the four
    // count bytes, 4: six bytes in all, which readEvents expects at the head of the index.
    index.push_back(char(4));
    plat::le::put32(index, uint32_t(results.size()));
    index.push_back(char(4));
    for (const auto& [time, text] : results) {
        const std::string cut = text.substr(0, size_t(kMaxEventText));
        // The length covers the 8-byte time, the text and its closing zero, so "Kill" gives 13 and
        // takes 15 bytes in the file. It must fit in one byte, which limits kMaxEventText to 246.
        const int length = int(cut.size()) + 9;
        index.push_back(char(length));
        // Debrief times are moved by the clock's time offset before they are stored.
        plat::le::putF64(index, double(time) - offset);
        index += cut;
        index.push_back('\0');
        index.push_back(char(length));
    }

    RecordingHeader h;
    h.version = RecordingHeader::kVersion;
    h.length = simNow();
    const ScenarioManager* s = scenario();
    h.userMission = s && s->isUserCreatedMission() ? 1 : 0;
    if (theMultiplayerGameManager) {
        h.allOutWar = theMultiplayerGameManager->allOutWar() ? 1 : 0;
        uint32_t settings[4];
        theMultiplayerGameManager->getGameSettings(settings);
        for (int i = 0; i < 3; ++i) h.settings[i] = settings[i];
    }
    h.indexOffset = uint32_t(fileLength(out));
    std::fwrite(index.data(), 1, index.size(), out);
    h.userMissionOffset = uint32_t(fileLength(out));
    if (h.userMission) {
        std::string bytes;
        const std::string file = s->resolveMissionPath(s->selectedMissionFile());
        const bool read = plat::fs::readFile(file, bytes) && int64_t(bytes.size()) <= kMaxUserMission;
        std::string length;
        // The length 0xFFFFFFFF stands for a mission that could not be read or exceeds
        // kMaxUserMission; no bytes follow it, and openRecording refuses a recording that carries
        // it.
        plat::le::put32(length, read ? uint32_t(bytes.size()) : 0xFFFFFFFFu);
        std::fwrite(length.data(), 1, 4, out);
        if (read) std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    h.cameraOffset = uint32_t(fileLength(out));
    appendFile(out, director);
    deleteFile(director);
    deleteFile(tempPath(kIndexFile));
    uint8_t header[RecordingHeader::kBytes];
    h.write(header);
    // The header is written last because its offsets are known only once the sections are in
    // place. It overwrites the first kBytes of the file, which the entity track must therefore not
    // use for records.
    std::fseek(out, 0, SEEK_SET);
    const bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    const bool closed = std::fclose(out) == 0;
    // Only a complete recording replaces the last one.
    if (!written || !closed || !replaceWith(working, _path))
        plat::log::warning("recording %s cannot be completed; the earlier file stays", _path.c_str());
    _header = h;
}

bool MissionRecorder::readEvents(RecordFile& file) {
    _events.clear();
    const int64_t end = _header.userMissionOffset;
    // The window keeps a damaged record length from carrying the reading past the index into the
    // user mission.
    file.setWindow(_header.indexOffset, end);
    file.seek(_header.indexOffset);
    uint8_t head[6];
    const bool framed = file.read(head, 6) && head[0] == 4 && head[5] == 4;
    const int64_t count = framed ? int32_t(plat::le::get32(head + 1)) : -1;
    // The smallest entry is 11 bytes: an empty text and its zero.
    const int64_t room = (end - _header.indexOffset - 6) / 11;
    // The count is held against the space before any entry is read. An index of 28 bytes has room
    // for (28 - 6) / 11 = 2 entries, so a count of 3 is refused; a broken frame arrives here as
    // -1.
    if (count < 0 || count > room) {
        plat::log::warning("recording %s: its events index does not fit the file", file.name().c_str());
        return false;
    }
    uint8_t record[RecordTrack::kPendingBytes];
    for (int64_t i = 0; i < count; ++i) {
        const int length = file.readRecord(record);
        const double time = length ? plat::le::getF64(record) : 0.0;
        // The last byte must be zero, because the text below is built from a plain pointer and
        // would otherwise run on beyond the record.
        if (length == 0 || record[length - 1] != 0 || !std::isfinite(time)) {
            plat::log::warning("recording %s: event %lld of its index is malformed", file.name().c_str(),
                               static_cast<long long>(i));
            return false;
        }
        _events.push_back({time, std::string(reinterpret_cast<const char*>(record + 8))});
    }
    return true;
}

// Always returns false, so that openRecording can log the problem, keep it in _openProblem and
// leave in one statement.
bool MissionRecorder::refuseOpen(const std::string& path, const std::string& reason) {
    _openProblem = reason;
    plat::log::warning("recording %s: %s; not opened", path.c_str(), reason.c_str());
    return false;
}

// Ends whatever is running first, which completes a recording still in progress. The checks then
// go from the file to the header, the user mission, the events and the entity track, and the state
// becomes Playing only when all have passed. On success missionName tells the caller which mission
// to load.
bool MissionRecorder::openRecording(const std::string& name, std::string& missionName) {
    stop();
    _openProblem.clear();
    const std::string path = getScenarioFilePath(name);
    // Only a regular file is opened: a folder reads as nothing and a pipe would hang the open.
    plat::fs::FileInfo info;
    plat::fs::resolve(path, info);
    if (!info.exists) return refuseOpen(path, "it does not exist");
    if (!info.regular) return refuseOpen(path, "it is not a regular file");
    if (info.size == 0) return refuseOpen(path, "it is empty");
    if (info.size < RecordingHeader::kBytes) return refuseOpen(path, "it is shorter than a recording's header");
    RecordFile file;
    if (!file.openRead(path)) return refuseOpen(path, "it cannot be read");
    std::FILE* f = plat::fs::open(path, "rb");
    uint8_t bytes[RecordingHeader::kBytes];
    const bool haveHeader = f && std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
    RecordingHeader h;
    if (haveHeader) h.read(bytes);
    uint32_t userLength = 0;
    bool userOk = true;
    // The embedded mission is taken from this one reading: offsets checked against the header are
    // held to the bytes actually read, not used again on a second reading of a file that may
    // have changed since.
    std::string userBytes;
    // The version and the order of the offsets are checked before any offset is used for a seek.
    if (haveHeader && h.version == RecordingHeader::kVersion && h.fits(file.fileSize()) && h.userMission) {
        uint8_t n[4];
        std::fseek(f, long(h.userMissionOffset), SEEK_SET);
        userOk = int64_t(h.userMissionOffset) + 4 <= int64_t(h.cameraOffset) && std::fread(n, 1, 4, f) == 4;
        userLength = userOk ? plat::le::get32(n) : 0;
        // The length word and the mission must both end before the camera track. With the mission
        // section at 5000 and the camera track at 6004, the longest mission accepted is 1000
        // bytes. The buffer is sized only after this check.
        userOk = userOk && userLength != 0xFFFFFFFFu && int64_t(userLength) <= kMaxUserMission &&
                 int64_t(h.userMissionOffset) + 4 + int64_t(userLength) <= int64_t(h.cameraOffset);
        if (userOk) {
            userBytes.resize(userLength);
            userOk = userLength == 0 || std::fread(userBytes.data(), 1, userLength, f) == userLength;
        }
    }
    if (f) std::fclose(f);
    if (!haveHeader) return refuseOpen(path, "its header cannot be read");
    if (h.version != RecordingHeader::kVersion)
        return refuseOpen(path, "it is of version " + std::to_string(h.version) + ", not " +
                                    std::to_string(RecordingHeader::kVersion));
    if (!h.fits(file.fileSize()) || !userOk) return refuseOpen(path, "its header's sections do not fit the file");
    // readEvents takes its offsets from _header, so the header is stored before the file is fully
    // accepted, and each later refusal puts an empty one back along with an empty event list.
    _header = h;
    if (!readEvents(file)) {
        _header = RecordingHeader();
        _events.clear();
        return refuseOpen(path, "its events index is damaged");
    }
    file.close();
    // The entity track ends where the events index begins, hence the second argument.
    if (!_missionTrack.openPlaybackFile(path, h.indexOffset)) {
        _header = RecordingHeader();
        _events.clear();
        return refuseOpen(path, "its entity track does not read");
    }
    // Only an opened recording takes over the game's settings.
    if (theMultiplayerGameManager) {
        theMultiplayerGameManager->setAllOutWar(h.allOutWar != 0);
        // The header stores only three of the four game settings, so the last is given a fixed
        // value here.
        theMultiplayerGameManager->setGameSettings(h.settings[0], h.settings[1], h.settings[2], 11);
    }
    _path = path;
    _state = Playing;
    ScenarioManager* s = scenario();
    if (s && !_missionTrack.playerAircraft().empty()) s->setPlayerAircraft(_missionTrack.playerAircraft());
    // When the embedded mission cannot be written out, the replay falls back to the mission name
    // stored in the entity track.
    if (h.userMission && extractUserMission(userBytes)) {
        missionName = ScenarioManager::kUserMission;
    } else {
        missionName = _missionTrack.missionName();
    }
    return true;
}

bool MissionRecorder::extractUserMission(const std::string& mission) {
    if (!theMissionLoader) return false;
    const std::string target = theMissionLoader->missionsDirectory() + ScenarioManager::kReceivedMissionFile;
    // An earlier received mission may have been left read-only, so the flag is cleared before the
    // file is replaced.
    setFileWritable(target, true);
    if (theMultiplayerGameManager) theMultiplayerGameManager->setAllOutWar(_header.allOutWar != 0);
    return plat::fs::writeFileAtomic(target, mission);
}

void MissionRecorder::notifyPlayState(int value) {
    // During a seek's jump a marker can pause the tracks; the shell is not told of that, since
    // seek sets the final state itself and reports it through play(), playReverse() or pause().
    if (_seeking) return;
    SimGlobals::instance().shellNotifier().notify(6, &value);
}

void MissionRecorder::resumeTracks() {
    if (!_paused) return;
    _missionTrack.resume();
    _directorTrack.resume();
    _paused = false;
}

bool MissionRecorder::play() {
    if (_state != Playing) {
        stop();
        return false;
    }
    // The first call starts both tracks. The entity track was already opened by openRecording and
    // gets an empty name, while the camera track opens the same file and is confined to the part
    // from cameraOffset to the end. Its records up to the first marker are applied at once.
    if (_tracksNotOpened) {
        _missionTrack.startPlayback(std::string());
        _tracksNotOpened = false;
        _directorTrack.startPlayback(_path);
        _directorTrack.file().setWindow(_header.cameraOffset, -1);
        _directorTrack.file().seek(_header.cameraOffset);
        _directorTrack.applyUntilMarker();
    }
    // The clock and both tracks must change direction together, or records would fall due on the
    // wrong side of the current time.
    if (_reverse) {
        if (PlaybackClock* clock = playbackClock()) clock->stopReverse();
        _missionTrack.setDirection(RecordTrack::Forward);
        _directorTrack.setDirection(RecordTrack::Forward);
        _reverse = false;
        if (theCameraManager) theCameraManager->setLookDirection(kLookForward, true);
    }
    resumeTracks();
    _state = Playing;
    notifyPlayState(PlayingForward);
    return true;
}

bool MissionRecorder::playReverse() {
    // Refused until play() has started the tracks. A call while already in reverse only lifts a
    // pause and notifies the shell.
    if (_tracksNotOpened || _state != Playing) return false;
    if (!_reverse) {
        if (PlaybackClock* clock = playbackClock()) clock->startReverse();
        _missionTrack.setDirection(RecordTrack::Backward);
        _directorTrack.setDirection(RecordTrack::Backward);
        _reverse = true;
        if (theCameraManager) theCameraManager->setLookDirection(kLookForward, true);
    }
    resumeTracks();
    notifyPlayState(PlayingBackward);
    return true;
}

bool MissionRecorder::pause() {
    if (_paused) return false;
    _missionTrack.suspend();
    _directorTrack.suspend();
    _paused = true;
    notifyPlayState(PlayPaused);
    return true;
}

void MissionRecorder::holdState(NetMessage& message) {
    // Three samples give the track's speed and its change where the aircraft is put down.
    constexpr size_t kHeld = 3;
    BitPackBuffer b;
    message.write(b);
    if (b.isBad()) return;
    // The cast holds only because drainTracks passes nothing but messages of the kind
    // EntityStateMessage::kKind.
    auto& held = _heldStates[static_cast<NetEntityEventMessage&>(message).entityId()];
    held.push_back({_missionTrack.deliveredTime(), std::vector<uint8_t>(b.data(), b.data() + b.byteLength())});
    // The oldest sample goes first: states read at 10.0, 10.1, 10.2 and 10.3 leave the last three.
    if (held.size() > kHeld) held.pop_front();
}

void MissionRecorder::applyHeldStates(const std::deque<HeldState>& records) {
    // The track's own delivered time is kept and put back at the end, because every held state
    // sets it to its own time while it is applied.
    const double delivered = _missionTrack.deliveredTime();
    for (const HeldState& held : records) {
        BitPackBuffer b;
        b.loadBytes(held.bytes.data(), int(held.bytes.size()));
        b.rewind();
        NetMessage* m = NetMessageRegistry::instance().decodeCopy(b);
        if (!m) continue;
        m->setSender(0);
        // Applied as if just read: a state takes its record's time.
        _missionTrack.setDeliveredTime(held.time);
        InverseRecordMap::applyMessage(*m);
    }
    _missionTrack.setDeliveredTime(delivered);
}

void MissionRecorder::applyHeldStates() {
    // The map is emptied before anything is applied, so each state is used once and the loop runs
    // over a container that no other call can change.
    auto held = std::move(_heldStates);
    _heldStates.clear();
    for (auto& [entity, records] : held) applyHeldStates(records);
}

void MissionRecorder::drainTracks(double now) {
    // While this is set, onMarker passes markers to the entity track; at other times they belong
    // to the camera track. That makes it essential to clear it before the camera records are read.
    _drainingMissionTrack = true;
    while (NetMessage* m = _missionTrack.readDue(now)) {
        // During a jump, states are held back instead of applied, as only the last few for each
        // entity matter where it ends.
        if (_seeking && m->messageId() == EntityStateMessage::kKind) {
            holdState(*m);
            continue;
        }
        // What else the jump meets of an aircraft (a kill, a hit) finds it where its last
        // states put it, as in play. The held states decode into the state message's own copy,
        // not this one's.
        if (auto* about = _seeking ? dynamic_cast<NetEntityEventMessage*>(m) : nullptr) {
            auto held = _heldStates.find(about->entityId());
            if (held != _heldStates.end()) {
                // The records leave the map before they are applied, so the end of the jump does
                // not apply them a second time.
                const auto records = std::move(held->second);
                _heldStates.erase(held);
                // Put down as at the jump's end, where states are taken again.
                _seeking = false;
                applyHeldStates(records);
                _seeking = true;
            }
        }
        _missionTrack.applyRead(*m);
    }
    _drainingMissionTrack = false;
    while (NetMessage* m = _directorTrack.readDue(now)) _directorTrack.applyRead(*m);
}

void MissionRecorder::drainPlayback(double now) {
    if (!_missionTrack.isPlaying()) return;
    drainTracks(now);
}

void MissionRecorder::muteSpeech(bool mute) {
    if (!theSpeechManager) return;
    for (int g = 0; g <= 3; ++g) mute ? theSpeechManager->muteGroup(g) : theSpeechManager->unmuteGroup(g);
}

// Runs in up to two stretches: a jump with speech muted and entity states held back, ending
// kSeekStep short of the target, then the rest with every record applied. Refused while a camera
// segment is being recorded, inside another seek, or without an open recording. The earlier
// direction and pause are restored at the end.
bool MissionRecorder::seek(double time, bool backOff) {
    if (_directorTrack.isRecording() || _seeking || _state != Playing) return false;
    const bool wasReverse = _reverse;
    const bool wasPaused = _paused;
    if (backOff) time -= kSeekStep;
    if (time < 2.0) time = 2.0;
    // Starts the tracks if this is their first use, lifts a pause and turns to forward, so the
    // direction chosen below begins from a known state.
    play();
    const double now = clockTime();
    const double target = time;
    if (target < now) {
        // Were kSeekStep 5, a seek from 100 back to 10 would jump to 15 and replay down to 10, and
        // one from 10 to 100 would jump to 95. Backward the distance counts in whole seconds, so
        // 5.9 is still a single stretch. If no jump is needed, time stays equal to target.
        if (std::trunc(std::fabs(target - now)) > kSeekStep) time = target + kSeekStep;
        playReverse();
    } else {
        if (target - now > kSeekStep) time = target - kSeekStep;
        play();
    }
    // The clock jumps, then stands while the records between are applied at once and the
    // frame steps at the new time; the real time that takes is not the replay's.
    auto drainAt = [this](double t) {
        SimulationClock* clock = theSimulationClock;
        if (clock) clock->freeze();
        // Each record at the time it was recorded, as playing puts it down: a kill leaves the
        // wreck where the aircraft was at that moment, not where it would be at the seek's end.
        auto ahead = [this](double a, double b) { return _reverse ? a < b : a > b; };
        double at = 0.0;
        while (_missionTrack.nextTime(at) && !ahead(at, t)) {
            // The clock moves only onward: a record already behind it is applied at the clock's
            // present time.
            if (clock && ahead(at, clockTime())) clock->advance(at);
            drainTracks(ahead(at, clockTime()) ? at : clockTime());
        }
        if (clock && ahead(t, clockTime())) clock->advance(t);
        drainTracks(ahead(t, clockTime()) ? t : clockTime());
        if (theSimGameEventHandler) {
            theSimGameEventHandler->stepFrame();
            // The frame step may have brought more records due, or ended the track, so the track
            // is asked again before it is drained.
            if (_missionTrack.isPlaying()) drainTracks(clockTime());
        }
        if (theSimulationClock) theSimulationClock->unfreeze();
    };
    if (time != target) {
        _seeking = true;
        muteSpeech(true);
        drainAt(time);
        muteSpeech(false);
        _seeking = false;
        // Comes after _seeking is cleared and before the last stretch, so the entities stand at
        // the jump's end when normal reading of states resumes.
        applyHeldStates();
    }
    drainAt(target);
    if (wasReverse)
        playReverse();
    else
        play();
    if (wasPaused) pause();
    if (theCameraManager) theCameraManager->setLookDirection(kLookForward, true);
    return true;
}

// With no buffer, or one too small, only the needed number is returned in count, so a caller can
// ask first and call again with enough room.
bool MissionRecorder::getEvents(RecordingEvent* buffer, int& count) const {
    const int n = int(_events.size());
    if (!buffer || count < n) {
        count = n;
        return false;
    }
    for (int i = 0; i < n; ++i) buffer[i] = _events[size_t(i)];
    count = n;
    return true;
}

void MissionRecorder::onMissionLoad() {
    // Load events are gathered before it is known whether the flight will be recorded;
    // startRecording discards them if it will not.
    _missionTrack.collectLoadEvents();
    _missionRecorded = false;
    // The player's own switch asks for every flight to be recorded, whichever way it starts.
    if (_state != Playing && GameplayOptions::instance().isOn(GameplayOptions::MissionRecording))
        _recordNextMission = true;
}

void MissionRecorder::onMissionStart() {
    if (_state == Playing) {
        _missionTrack.prepareReplay();
        visitPlayer();
        return;
    }
    // A single mission starts without the player switching aircraft: its recording starts here
    // (in a session the game manager starts it).
    const bool inSession = theMultiplayerGameManager && theMultiplayerGameManager->isInSession();
    if (_state == Idle && _recordNextMission && !inSession && startRecording(kLastMission)) writeMarker(0);
}

void MissionRecorder::onMarker(int kind) {
    if (_drainingMissionTrack) {
        _missionTrack.onMarker(kind);
        // A marker can suspend the entity track by itself; pause() then brings the camera track
        // and _paused into line with it.
        if (_missionTrack.suspended()) pause();
    } else {
        _directorTrack.onMarker(kind);
    }
}

void MissionRecorder::stopCameraPlayback() {
    // Only a playing track is shut down. startCameraRecording calls visitPlayer after the track
    // has begun to record, and the new segment must survive that.
    if (_directorTrack.isPlaying()) _directorTrack.shutDown();
}

void MissionRecorder::visitPlayer() {
    stopCameraPlayback();
    if (theCameraManager) theCameraManager->switchCamera(kCameraPlayer, playerEntity, clockTime(), 0, 0, true);
}

bool MissionRecorder::visitEntity(CEntity* entity) {
    if (!entity) return false;
    stopCameraPlayback();
    if (theCameraManager) theCameraManager->switchCamera(kCameraExternal, entity, clockTime(), 0, 0, true);
    return true;
}

bool MissionRecorder::visitEntityCockpit(CEntity* entity) {
    if (!entity) return false;
    if (entity == playerEntity) {
        visitPlayer();
        return true;
    }
    // Other entities offer a cockpit view only when their object type is kControlledAircraft; a
    // refusal leaves the camera and the recorded views as they were.
    if (!entity->descriptor() || entity->descriptor()->getIdentity().objectType != kControlledAircraft) return false;
    if (theCameraManager) theCameraManager->switchCamera(kCameraCockpit, entity, clockTime(), 0, 0, true);
    stopCameraPlayback();
    if (playerEntity && playerEntity->cockpit()) playerEntity->cockpit()->setDesignatedEntity(entity);
    return true;
}

bool MissionRecorder::startCameraRecording() {
    // The start time stays set until reset(), so an opened recording takes one camera segment.
    if (_cameraRecordStart >= 0.0 || _state != Playing) return false;
    _cameraRecordStart = clockTime();
    _cameraRecordEnd = -1.0;  // a view held before the segment is not its end
    if (theSimulationClock && theSimulationClock->getScale() != 1.0) {
        theSimulationClock->resetScale();
        muteSpeech(false);
    }
    // The segment goes to a working file of its own; the opened recording is not touched.
    _directorTrack.startRecording(tempPath(kDirectorFile));
    visitPlayer();
    return true;
}

// Ends a running segment, or otherwise the recorded camera views, and notes the time. Further
// calls are refused until startCameraRecording clears that time.
bool MissionRecorder::holdView() {
    if (_cameraRecordEnd >= 0.0) return false;
    if (theCameraManager) theCameraManager->switchCamera(kCameraCockpit, playerEntity, clockTime(), 0, 0, true);
    if (_cameraRecordStart >= 0.0) _directorTrack.shutDown();
    else stopCameraPlayback();
    _cameraRecordEnd = clockTime();
    return true;
}

bool MissionRecorder::stopCameraRecording() {
    if (_cameraRecordStart < 0.0) return false;
    return holdView();
}

// Replaces the stretch of camera records that the segment covers. The camera track is the last
// section of the file, so its change of length moves no other section and the header stays valid.
bool MissionRecorder::spliceCameraTrack(const std::string& name) {
    // The positions of the first camera records after the segment's start and end.
    RecordFile file;
    if (!file.openRead(name)) return false;
    file.setWindow(_header.cameraOffset, -1);
    file.seek(_header.cameraOffset);
    uint8_t record[RecordTrack::kPendingBytes];
    int64_t p1 = -1, p2 = -1;
    bool started = false;
    for (;;) {
        const int64_t at = file.tell();
        const int length = file.readRecord(record);
        // At the end of the track, a position not yet found becomes the end itself, so a segment
        // reaching past the last record replaces everything up to there.
        if (length == 0) {
            if (p1 < 0) p1 = at;
            if (p2 < 0) p2 = at;
            break;
        }
        const int id = (record[8] >> 6) | ((record[9] & 0x0F) << 2);
        // Records up to and including the first marker are the opening ones that play() applies at
        // once, so they are never replaced.
        if (!started) {
            started = id == RecordTrack::kMarkerId;
            continue;
        }
        const double t = plat::le::getF64(record);
        // With records at 9, 11, 14 and 16 and a segment from 10 to 15, p1 is the record at 11 and
        // p2 the one at 16, so 11 and 14 give way. A later marker ends the search for both.
        if (p1 < 0 && (t > _cameraRecordStart || id == RecordTrack::kMarkerId)) p1 = at;
        if (p2 < 0 && (t > _cameraRecordEnd || id == RecordTrack::kMarkerId)) {
            p2 = at;
            break;
        }
    }
    file.close();
    if (p1 < 0 || p2 < p1) return false;
    const std::string segment = tempPath(kDirectorFile);
    const std::string tail = tempPath(kDirectorTailFile);
    TempFile target(name, false);
    // The tail must be copied out before the file is cut at p1, since the cut removes it.
    bool ok = target.copyRange(tail, p2, -1) && target.truncate(p1);
    std::FILE* out = ok ? plat::fs::open(name, "ab") : nullptr;
    // The segment goes in without the end marker its track's shut-down wrote: appended whole,
    // as a plain splice would, that marker would sit before the tail, and a camera track playing
    // forward stops at an end marker, so the views recorded after the segment would never play.
    ok = out && appendFile(out, segment, trailingMarkerBytes(segment)) && appendFile(out, tail);
    // The close stands first in the condition so that the file is closed even after a failed
    // append.
    if (out) ok = std::fclose(out) == 0 && ok;
    deleteFile(segment);
    deleteFile(tail);
    return ok;
}

bool MissionRecorder::saveAs(const std::string& name, bool overwrite) {
    if (_state != Playing) return false;
    const std::string target = getScenarioFilePath(name);
    if (target == _path) return true;
    if (plat::fs::exists(target) && !overwrite) return false;
    const std::string folder = folderOf(target);
    if (!folder.empty()) makeDirectories(folder);
    // Built beside the target and renamed over it, so a failure keeps any earlier file.
    const std::string working = target + "~";
    bool ok = plat::fs::copyFile(_path, working);
    // A segment is included only once it has both a start and an end; one still being recorded is
    // left out.
    if (ok && _cameraRecordStart >= 0.0 && _cameraRecordEnd >= 0.0) ok = spliceCameraTrack(working);
    ok = ok && replaceWith(working, target);
    if (!ok) deleteFile(working);
    return ok;
}
